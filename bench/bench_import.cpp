// Archive import figures: a 100-page archive of 1200 x 1700 JPEG scans imported through the Open
// action as ZIP, CBR and CBT, in pages per second, with the per-page cost of decoding and of
// compressing shown apart.
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "bench/Bench.h"
#include "bench/ScannedPage.h"
#include "import/ImportController.h"
#include "import/ImportDialog.h"
#include "import/PageEncoder.h"
#include "store/PageImage.h"
#include "store/PageStore.h"
#include "tests/support/ArchiveFixtures.h"
#include "tests/support/ImportFixtures.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace {

constexpr int kPages = 100;
constexpr int kDistinctPages = 5;

// The distinct scans repeated to kPages entries, stored uncompressed: JPEG data does not shrink.
std::vector<TZipFixtureEntry> archiveEntries(const std::vector<QByteArray>& jpegs) {
    std::vector<TZipFixtureEntry> entries;
    for (int i = 0; i < kPages; ++i)
        entries.push_back({QStringLiteral("page%1.jpg").arg(i + 1, 3, 10, QLatin1Char('0')),
                           jpegs[size_t(i % kDistinctPages)], true});
    return entries;
}

} // namespace

KIVARO_BENCHMARK(zip_import_100_pages) {
    TempHome home;
    std::vector<QByteArray> jpegs;
    for (int i = 0; i < kDistinctPages; ++i)
        jpegs.push_back(scannedJpeg(i));
    const QString archive = QDir(home.path()).filePath(QStringLiteral("scans.zip"));
    writeZip(archive, archiveEntries(jpegs));

    // Where the time goes, for one page.
    const QString single = QDir(home.path()).filePath(QStringLiteral("one.jpg"));
    QFile file(single);
    file.open(QIODevice::WriteOnly);
    file.write(jpegs[0]);
    file.close();
    const TPageCosts costs = pageCosts(jpegs[0]);
    kivaro::bench::report("decode one page", costs.DecodeMs, "ms");
    kivaro::bench::report("compress one page (BMP + zlib level 9)", costs.CompressMs, "ms");
    const double floor = costs.FloorPagesPerSecond;
    QImage decoded;
    decoded.loadFromData(jpegs[0], "JPEG");
    const QByteArray stored = encodePageImage(decoded.convertToFormat(QImage::Format_RGB32));
    kivaro::bench::report("stored size of one page", double(stored.size()) / 1024.0, "KiB");

    // Encoders alone, 20 pages: each made, waited for and freed before the next (the plain
    // design), against one page decoded while the one before still compresses.
    constexpr int kEncoderPages = 20;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kEncoderPages; ++i) {
        QRect rect;
        TMyThread encoder(single, rect);
        encoder.Stream();
    }
    kivaro::bench::report("encoders one at a time",
                          kEncoderPages / (double(clock.nsecsElapsed()) / 1e9), "pages/s");
    clock.restart();
    std::unique_ptr<TMyThread> previous;
    for (int i = 0; i < kEncoderPages; ++i) {
        QRect rect;
        auto encoder = std::make_unique<TMyThread>(single, rect);
        if (previous)
            previous->Stream();
        previous = std::move(encoder);
    }
    previous->Stream();
    kivaro::bench::report("encoders overlapped by one page",
                          kEncoderPages / (double(clock.nsecsElapsed()) / 1e9), "pages/s");

    DataModule4 = std::make_unique<TDataModule4>();
    auto windows = std::make_unique<TWindows>(*DataModule4, QString());
    // Through the Open action, the dialog answered at once; timed from OK to the title listed.
    const auto importSeconds = [&clock](const QString& file, const QString& title) {
        QEventLoop ended;
        QObject::connect(Form1->findChild<TImportController*>(), &TImportController::RunningChanged,
                         &ended, [&ended](bool running) {
                             if (!running)
                                 QTimer::singleShot(0, &ended, &QEventLoop::quit);
                         });
        QTimer::singleShot(0, [&clock, &file, &title] {
            OKRightDlg->SetFileName(file);
            OKRightDlg->Edit1->setText(title);
            clock.restart();
            OKRightDlg->OKBtn->click();
        });
        Form1->Open->trigger();
        ended.exec();
        return double(clock.nsecsElapsed()) / 1e9;
    };
    const double seconds = importSeconds(archive, QStringLiteral("Scans"));
    kivaro::bench::report("ZIP import, 100 pages of 1200 x 1700 JPEG", kPages / seconds, "pages/s");
    kivaro::bench::report("decode + compress floor", floor, "pages/s");
    kivaro::bench::report("ZIP import / floor (target >= 0.90)", kPages / seconds / floor, "x");
    kivaro::bench::report("database size after the import",
                          double(QFileInfo(home.databasePath()).size()) / (1024.0 * 1024.0), "MiB");

    // The same pages from archives read through libarchive, unpacked under generated names.
    std::vector<TArchiveFixtureEntry> pages;
    for (const TZipFixtureEntry& entry : archiveEntries(jpegs))
        pages.push_back({entry.Name.toUtf8(), entry.Data});
    const QString rar = QDir(home.path()).filePath(QStringLiteral("scans.cbr"));
    writeArchive(rar, TArchiveFormat::Rar5, pages);
    const double rarRate = kPages / importSeconds(rar, QStringLiteral("Scans CBR"));
    kivaro::bench::report("CBR (RAR v5, stored) import, same 100 pages", rarRate, "pages/s");
    kivaro::bench::report("CBR import / floor", rarRate / floor, "x");
    const QString tar = QDir(home.path()).filePath(QStringLiteral("scans.cbt"));
    writeArchive(tar, TArchiveFormat::Tar, pages);
    const double tarRate = kPages / importSeconds(tar, QStringLiteral("Scans CBT"));
    kivaro::bench::report("CBT (tar) import, same 100 pages", tarRate, "pages/s");
    kivaro::bench::report("CBT import / floor", tarRate / floor, "x");
    windows.reset();
    DataModule4.reset();
}
