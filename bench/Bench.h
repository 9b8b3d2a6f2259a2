// Tiny registry for kivaro-bench: each benchmark registers itself and prints its own figures.
#pragma once

#include <QString>

namespace kivaro::bench {

using BenchFunction = void (*)();

struct Registration {
    Registration(const char* name, BenchFunction function);
};

// Prints one figure as "name: value unit" so runs can be compared line by line.
void report(const QString& name, double value, const QString& unit);

} // namespace kivaro::bench

#define KIVARO_BENCHMARK(name)                                                                     \
    static void name();                                                                            \
    static const kivaro::bench::Registration name##_registration(#name, &name);                    \
    static void name()
