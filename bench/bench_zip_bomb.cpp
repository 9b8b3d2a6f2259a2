// A 1 MB archive whose one entry "p1.png" inflates to 1 GiB of zeros: memory growth, bytes
// written and time in the import dialog's preview and in the import, with the message each gives.
#include "app/ErrorReport.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "bench/Bench.h"
#include "import/ImportController.h"
#include "import/ImportDialog.h"
#include "store/PageStore.h"
#include "tests/support/ImportFixtures.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>

#include <memory>

namespace {

// 1 << 30 is 1,073,741,824 bytes: the size of the entry's zeros once inflated.
constexpr qint64 kEntrySize = qint64(1) << 30;
constexpr double kMiB = 1024.0 * 1024.0;

// Bytes this process has handed to write() so far.
qint64 bytesWritten() {
    // Where this Linux file cannot be opened, or has no "wchar:" line, the count is 0, so every
    // "bytes written" difference reads 0 rather than failing.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n')) {
        // mid(6) skips the six characters of "wchar:" before the number.
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return 0;
}

// Runs the step and prints its peak memory growth, bytes written and time.
template <typename Step> void measure(const QString& what, Step&& step) {
    // Resetting the peak first makes VmHWM, read after the step, this step's own peak. The growth
    // is that peak minus VmRSS taken before the step, in MiB.
    kivaro::bench::resetPeakMemory();
    const double before = kivaro::bench::statusMiB("VmRSS:");
    const qint64 writtenBefore = bytesWritten();
    QElapsedTimer clock;
    clock.start();
    step();
    // nsecsElapsed() divided by 1e6 gives milliseconds.
    kivaro::bench::report(what + ": time", double(clock.nsecsElapsed()) / 1e6, "ms");
    kivaro::bench::report(what + ": peak memory growth (target <= 100)",
                          kivaro::bench::statusMiB("VmHWM:") - before, "MiB");
    // The difference of the two wchar counts in MiB: for example, 10,485,760 bytes reads 10.
    kivaro::bench::report(what + ": bytes written (target <= 10)",
                          double(bytesWritten() - writtenBefore) / kMiB, "MiB");
}

} // namespace

KIVARO_BENCHMARK(zip_entry_of_1_gib_zeros) {
    TempHome home;
    const QString archive = QDir(home.path()).filePath(QStringLiteral("bomb.zip"));
    writeZeroFilledZip(archive, QStringLiteral("p1.png"), QByteArray(), kEntrySize);
    kivaro::bench::report("archive on disk", double(QFileInfo(archive).size()) / kMiB, "MiB");

    // The data module must exist before the windows, which take it by reference. They are reset in
    // the reverse order at the end.
    DataModule4 = std::make_unique<TDataModule4>();
    auto windows = std::make_unique<TWindows>(*DataModule4, QString());
    QStringList reports;
    // The handler keeps every message in reports, which it captures by reference. It is cleared
    // below before reports goes out of scope.
    SetErrorReportHandler([&reports](const QString& message) { reports << message; });
    QTextStream out(stdout);

    // Only the dialog's preview runs here: the archive's name is set but nothing is confirmed.
    measure(QStringLiteral("import dialog"),
            [&] { Guarded([&] { OKRightDlg->SetFileName(archive); }); });
    // value(0) gives an empty string when no message was reported, so the line prints blank.
    out << "  message: " << reports.value(0) << Qt::endl;

    QEventLoop ended;
    // A quit() made before exec() starts would be lost, because exec() clears the exit request.
    // Posting it with a zero timer makes it run inside the loop whenever the import reports that
    // it stopped.
    QObject::connect(Form1->findChild<TImportController*>(), &TImportController::RunningChanged,
                     &ended, [&ended](bool running) {
                         if (!running)
                             QTimer::singleShot(0, &ended, &QEventLoop::quit);
                     });
    measure(QStringLiteral("import"), [&] {
        // Posted before the action is triggered, so it runs once an event loop spins after the
        // trigger: it fills in the name and title and presses OK.
        QTimer::singleShot(0, [&archive] {
            Guarded([&] { OKRightDlg->SetFileName(archive); });
            OKRightDlg->Edit1->setText(QStringLiteral("Bomb"));
            OKRightDlg->OKBtn->click();
        });
        Form1->Open->trigger();
        ended.exec();
    });
    // The last message; value(-1) on an empty list gives an empty string.
    out << "  message: " << reports.value(reports.size() - 1) << Qt::endl;
    SetErrorReportHandler({});
    windows.reset();
    DataModule4.reset();
}
