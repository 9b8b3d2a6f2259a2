// Batch import figures: a folder of 100 CBZ files of scanned pages imported in one go through the
// window's batch, in pages per second against the decode + compress floor and against one CBZ of
// the same pages imported in the same run, and how much the process grows from the tenth file to
// the last.
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "bench/Bench.h"
#include "bench/ScannedPage.h"
#include "import/ImportAction.h"
#include "import/ImportController.h"
#include "import/ImportDialog.h"
#include "store/PageStore.h"
#include "tests/support/ImportFixtures.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

#include <sys/resource.h>

using kivaro::bench::report;
using kivaro::bench::statusMiB;

namespace {

constexpr int kFiles = 100;
constexpr int kPagesPerFile = 8;
constexpr int kDistinctPages = 5;
// Memory is compared from this file on: by then every pool, cache and library is in place.
constexpr int kSettledFile = 10;
constexpr int kMiddleFile = 50;
// The single file the batch is compared with: the batch's first pages in one archive.
constexpr int kSinglePages = 100;

// CPU seconds this process has used so far, on all its threads.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) {
        return double(time.tv_sec) + double(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The entries of a CBZ holding `pages` scans, starting at the scan of `first`.
std::vector<TZipFixtureEntry> scanEntries(const std::vector<QByteArray>& jpegs, int first,
                                          int pages) {
    std::vector<TZipFixtureEntry> entries;
    for (int page = 0; page < pages; ++page)
        entries.push_back({QStringLiteral("%1.jpg").arg(page + 1, 3, 10, QLatin1Char('0')),
                           jpegs[size_t((first + page) % jpegs.size())], true});
    return entries;
}

struct TRun {
    double Seconds = 0;
    double Cpu = 0;
};

// Runs the import that `start` begins until the controller stops, timed from OK; `answer` fills
// the dialog in before OK is clicked.
TRun timedImport(const std::function<void()>& answer, const std::function<void()>& start) {
    auto& controller = *Form1->findChild<TImportController*>();
    QEventLoop ended;
    QObject::connect(&controller, &TImportController::RunningChanged, &ended, [&ended](bool on) {
        if (!on)
            QTimer::singleShot(0, &ended, &QEventLoop::quit);
    });
    QElapsedTimer clock;
    double cpuAtStart = 0;
    QTimer::singleShot(0, [&clock, &cpuAtStart, &answer] {
        answer();
        cpuAtStart = cpuSeconds();
        clock.start();
        OKRightDlg->OKBtn->click();
    });
    start();
    ended.exec();
    return {double(clock.nsecsElapsed()) / 1e9, cpuSeconds() - cpuAtStart};
}

} // namespace

KIVARO_BENCHMARK(batch_import_100_cbz) {
    TempHome home;
    std::vector<QByteArray> jpegs;
    for (int i = 0; i < kDistinctPages; ++i)
        jpegs.push_back(scannedJpeg(i));
    const QString folder = QDir(home.path()).filePath(QStringLiteral("comics"));
    QDir().mkpath(folder);
    for (int file = 0; file < kFiles; ++file)
        writeZip(QDir(folder).filePath(QStringLiteral("Volume %1.cbz").arg(file + 1)),
                 scanEntries(jpegs, file, kPagesPerFile));
    const QString single = QDir(home.path()).filePath(QStringLiteral("Single.cbz"));
    writeZip(single, scanEntries(jpegs, 0, kSinglePages));
    const TPageCosts costs = pageCosts(jpegs[0]);

    DataModule4 = std::make_unique<TDataModule4>();
    auto windows = std::make_unique<TWindows>(*DataModule4, QString());
    auto& controller = *Form1->findChild<TImportController*>();
    double settledMiB = 0;
    double middleMiB = 0;
    QObject::connect(&controller, &TImportController::FileStarted, &controller, [&](int number) {
        if (number == kSettledFile + 1)
            settledMiB = statusMiB("VmRSS:");
        if (number == kMiddleFile + 1)
            middleMiB = statusMiB("VmRSS:");
    });
    // The single file first, through the Open action, so both run on the same machine state.
    const TRun one = timedImport(
        [&single] {
            OKRightDlg->SetFileName(single);
            OKRightDlg->Edit1->setText(QStringLiteral("Single"));
        },
        [] { Form1->Open->trigger(); });
    const int singlePages = DataModule4->CountPages();

    // Before the window lists the new titles and makes their thumbnails.
    double lastMiB = 0;
    QObject::connect(&controller, &TImportController::RunningChanged, &controller,
                     [&lastMiB](bool running) {
                         if (!running)
                             lastMiB = statusMiB("VmRSS:");
                     });
    const TRun batch =
        timedImport([] {}, [&folder] { Form1->findChild<TImportAction*>()->OpenBatch({folder}); });
    const double seconds = batch.Seconds;
    const double cpu = batch.Cpu;
    const int pages = DataModule4->CountPages() - singlePages;
    const double singleRate = singlePages / one.Seconds;

    report(QStringLiteral("batch import, %1 CBZ files of %2 pages of 1200 x 1700 JPEG")
               .arg(kFiles)
               .arg(kPagesPerFile),
           pages / seconds, "pages/s");
    report("pages stored", pages, "pages");
    // The floor counts every core as free: on a busy machine the batch gets fewer.
    report(QStringLiteral("cores the batch kept busy (of %1)").arg(QThread::idealThreadCount()),
           cpu / seconds, "cores");
    report("decode + compress floor", costs.FloorPagesPerSecond, "pages/s");
    report("batch import / floor (target >= 0.90)", pages / seconds / costs.FloorPagesPerSecond,
           "x");
    report(QStringLiteral("single CBZ of %1 of the same pages, same run").arg(kSinglePages),
           singleRate, "pages/s");
    report("cores the single file kept busy", one.Cpu / one.Seconds, "cores");
    report("single file / floor", singleRate / costs.FloorPagesPerSecond, "x");
    report("batch import / single file", pages / seconds / singleRate, "x");
    report(QStringLiteral("resident after file %1").arg(kSettledFile), settledMiB, "MiB");
    report(QStringLiteral("resident after file %1").arg(kMiddleFile), middleMiB, "MiB");
    report(QStringLiteral("resident after file %1").arg(kFiles), lastMiB, "MiB");
    report(QStringLiteral("growth from file %1 to file %2").arg(kSettledFile).arg(kMiddleFile),
           middleMiB - settledMiB, "MiB");
    report(QStringLiteral("growth from file %1 to file %2 (target: none)")
               .arg(kMiddleFile)
               .arg(kFiles),
           lastMiB - middleMiB, "MiB");
    report("peak resident", statusMiB("VmHWM:"), "MiB");
    windows.reset();
    DataModule4.reset();
}
