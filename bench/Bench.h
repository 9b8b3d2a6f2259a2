// Tiny registry for kivaro-bench: each benchmark registers itself and prints its own figures.
#pragma once

#include <QString>

#include <vector>

namespace kivaro::bench {

using BenchFunction = void (*)();

struct Registration {
    Registration(const char* name, BenchFunction function);
};

// Prints one figure as "name: value unit" so runs can be compared line by line.
void report(const QString& name, double value, const QString& unit);

// The value below which this fraction of the values lie (0.5: the median).
double percentile(std::vector<double> values, double fraction);

// A memory figure of this process from /proc/self/status ("VmRSS:", "VmHWM:"), in MiB.
double statusMiB(const char* field);

// Starts the high-water mark over from what is resident now, so that a peak is one run's own.
void resetPeakMemory();

} // namespace kivaro::bench

#define KIVARO_BENCHMARK(name)                                                                     \
    static void name();                                                                            \
    static const kivaro::bench::Registration name##_registration(#name, &name);                    \
    static void name()
