// Archive import figures: a 100-page archive of 1200 x 1700 JPEG scans imported through the Open
// action as ZIP, CBR and CBT, in pages per second, with the per-page cost of decoding and of
// compressing shown apart.
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "bench/Bench.h"
#include "import/ImportController.h"
#include "import/ImportDialog.h"
#include "import/PageEncoder.h"
#include "store/PageImage.h"
#include "store/PageStore.h"
#include "tests/support/ArchiveFixtures.h"
#include "tests/support/ImportFixtures.h"
#include "tests/support/TempHome.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include <memory>

namespace {

constexpr int kPages = 100;
constexpr int kDistinctPages = 5;

// A scanned page: paper tone, text lines, panels and a little grain.
QByteArray scannedJpeg(int seed) {
    QRandomGenerator random{quint32(seed)};
    QImage page(1200, 1700, QImage::Format_RGB32);
    page.fill(QColor(238, 234, 222));
    QPainter painter(&page);
    painter.setPen(QPen(Qt::black, 4));
    for (int panel = 0; panel < 5; ++panel)
        painter.drawRect(60 + random.bounded(100), 60 + panel * 320, 900 + random.bounded(100),
                         280);
    painter.setFont(QFont(QStringLiteral("Sans"), 18));
    for (int line = 0; line < 40; ++line)
        painter.drawText(120, 100 + line * 38,
                         QStringLiteral("Page %1 line %2 of the scanned text").arg(seed).arg(line));
    painter.end();
    for (int i = 0; i < 200000; ++i) {
        const int x = random.bounded(page.width());
        const int y = random.bounded(page.height());
        const int grey = random.bounded(180, 255);
        page.setPixel(x, y, qRgb(grey, grey, grey));
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    page.save(&buffer, "JPEG", 85);
    return jpeg;
}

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
    QElapsedTimer clock;
    clock.start();
    QImage decoded;
    decoded.loadFromData(jpegs[0], "JPEG");
    const double decodeMs = double(clock.nsecsElapsed()) / 1e6;
    kivaro::bench::report("decode one page", decodeMs, "ms");
    clock.restart();
    const QByteArray stored = encodePageImage(decoded.convertToFormat(QImage::Format_RGB32));
    const double compressMs = double(clock.nsecsElapsed()) / 1e6;
    kivaro::bench::report("compress one page (BMP + zlib level 9)", compressMs, "ms");
    // Pages are decoded one after another and compressed on every core: the slower bounds it.
    const double floor =
        1000.0 / std::max(decodeMs, compressMs / std::max(1, QThread::idealThreadCount()));
    kivaro::bench::report("stored size of one page", double(stored.size()) / 1024.0, "KiB");

    // Encoders alone, 20 pages: each made, waited for and freed before the next (the plain
    // design), against one page decoded while the one before still compresses.
    constexpr int kEncoderPages = 20;
    clock.restart();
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
