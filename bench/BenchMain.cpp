// Entry of kivaro-bench: runs every registered benchmark, or those named on the command line.
#include "bench/Bench.h"

#include <QApplication>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <map>

namespace kivaro::bench {

// A function-local static is built on first use, so Registration objects in other files always
// find the map ready, whatever order statics start in; std::map runs benchmarks sorted by name.
static std::map<QString, BenchFunction>& registry() {
    static std::map<QString, BenchFunction> benchmarks;
    return benchmarks;
}

Registration::Registration(const char* name, BenchFunction function) {
    // emplace keeps the first function when a name is registered twice.
    registry().emplace(QString::fromLatin1(name), function);
}

void report(const QString& name, double value, const QString& unit) {
    QTextStream(stdout) << name << ": " << QString::number(value, 'f', 2) << ' ' << unit
                        << Qt::endl;
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    // The index is size times fraction, rounded down and kept at the last element: 20 values at
    // 0.5 give index 10, at 1.0 index 19.
    return values[std::min(values.size() - 1, size_t(double(values.size()) * fraction))];
}

double statusMiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toDouble() /
                   1024.0;
    }
    return 0;
}

void resetPeakMemory() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

} // namespace kivaro::bench

int main(int argc, char* argv[]) {
    // Offscreen only when no platform is set, so a run can still choose a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList wanted = app.arguments().mid(1);
    for (const auto& [name, function] : kivaro::bench::registry()) {
        // Names on the command line select benchmarks; a name with no registration runs nothing.
        if (!wanted.isEmpty() && !wanted.contains(name))
            continue;
        QTextStream(stdout) << "== " << name << Qt::endl;
        function();
    }
    return 0;
}
