// Export, check and backup figures: a title of scanned pages exported as CBZ, and the library
// checked, in pages per second beside the time to only read and decode the same pages one after
// the other (their floor), and a backup of the database file in MB/s beside a plain copy of the
// file (its floor).
#include "bench/Bench.h"
#include "bench/ScannedPage.h"
#include "export/CbzExport.h"
#include "export/PngFile.h"
#include "store/LibraryBackup.h"
#include "store/LibraryCheck.h"
#include "store/PageImage.h"
#include "store/StoredPages.h"
#include "store/TitleFetch.h"
#include "tests/support/PageRows.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRandomGenerator>

#include <unistd.h>

namespace {

constexpr int kPages = 24;
constexpr int kDistinctPages = 4;

double seconds(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e9;
}

// Every page of the title read from the file and decoded, nothing else.
void decodeTitle(const QString& databasePath, const QString& title) {
    TStoredPageReader reader(databasePath);
    for (const TPageRow& row : TTitleFetch(databasePath).Run(title)) {
        reader.Open(row.ID);
        decodePageImage(reader.All());
    }
}

void syncFile(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::ReadWrite))
        ::fsync(file.handle());
}

} // namespace

KIVARO_BENCHMARK(export_and_backup) {
    TempHome home;
    std::vector<TFixturePage> pages;
    for (int i = 0; i < kPages; ++i)
        pages.push_back({scannedPage(i % kDistinctPages), 0});
    appendTitle(home.databasePath(), QStringLiteral("Scans"), pages);
    pages.clear();
    const QString out = QDir(home.path()).filePath(QStringLiteral("out"));
    QDir().mkpath(out);

    // Where an exported page's time goes.
    const QImage one = scannedPage(0);
    const QByteArray stored = encodePageImage(one);
    QElapsedTimer clock;
    clock.start();
    const QImage decoded = decodePageImage(stored);
    kivaro::bench::report("decode one page", double(clock.nsecsElapsed()) / 1e6, "ms");
    clock.restart();
    const QByteArray png = losslessPng(decoded);
    kivaro::bench::report("PNG of one page", double(clock.nsecsElapsed()) / 1e6, "ms");
    kivaro::bench::report("PNG size of one page", double(png.size()) / 1024.0, "KiB");

    clock.restart();
    decodeTitle(home.databasePath(), QStringLiteral("Scans"));
    const double decodeFloor = kPages / seconds(clock);
    clock.restart();
    exportTitleAsCbz(home.databasePath(), QStringLiteral("Scans"), out + "/Scans.cbz");
    const double exported = kPages / seconds(clock);
    kivaro::bench::report("CBZ export, 24 pages of 1200 x 1700", exported, "pages/s");
    kivaro::bench::report("read + decode floor", decodeFloor, "pages/s");
    kivaro::bench::report("CBZ export / floor", exported / decodeFloor, "x");
    kivaro::bench::report("CBZ size", double(QFileInfo(out + "/Scans.cbz").size()) / 1048576.0,
                          "MiB");

    clock.restart();
    checkLibrary(home.databasePath());
    kivaro::bench::report("check of the library (integrity check + every page decoded)",
                          kPages / seconds(clock), "pages/s");

    const double megabytes = double(QFileInfo(home.databasePath()).size()) / 1e6;
    clock.restart();
    QFile::copy(home.databasePath(), out + "/plain.SDB");
    const double copyFloor = megabytes / seconds(clock);
    // The backup puts its copy on disk before it names it: a synced copy shows that part.
    clock.restart();
    QFile::copy(home.databasePath(), out + "/synced.SDB");
    syncFile(out + "/synced.SDB");
    const double syncedCopy = megabytes / seconds(clock);
    clock.restart();
    backupLibrary(home.databasePath(), out + "/backup.SDB");
    const double backup = megabytes / seconds(clock);
    kivaro::bench::report("backup of a 24-page library", backup, "MB/s");
    kivaro::bench::report("plain file copy floor", copyFloor, "MB/s");
    kivaro::bench::report("plain file copy synced to disk", syncedCopy, "MB/s");
    kivaro::bench::report("backup / floor", backup / copyFloor, "x");
}
