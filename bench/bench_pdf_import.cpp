// PDF import on the import's worker path, page by page into the store: pages per second of a
// 300-page text PDF and a 24-page scanned-comic PDF against their floor measured in the same run,
// peak memory growth of a 1,000-page import, and the time from Cancel to the import's end.
#include "bench/Bench.h"
#include "import/ImportJob.h"
#include "import/PageRendering.h"
#include "import/TitleWriter.h"
#include "store/PageImage.h"
#include "store/PageStore.h"
#include "tests/support/GsFixtures.h"
#include "tests/support/TempHome.h"

#include "gs/GS_Converter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <thread>

using kivaro::bench::resetPeakMemory;
using kivaro::bench::statusMiB;

namespace {

double seconds(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e9;
}

QString textPdf(const QString& folder, int pages) {
    // Builds the PDF from a PostScript loop: each page carries 61 lines ending in its page number,
    // plus a blue bar, and the file is named after the page count, so the 300- and 1,000-page
    // documents get different names.
    return gsfixtures::MakePdfFromProgram(
        folder, QStringLiteral("text%1").arg(pages),
        QStringLiteral("%!PS\n/Times-Roman findfont 11 scalefont setfont\n"
                       "1 1 %1 { /n exch def 0 1 60 { 72 exch 12 mul 40 add moveto "
                       "(The quick brown fox jumps over the lazy dog, page ) show n 4 string "
                       "cvs show } for 0.2 0.4 0.8 setrgbcolor 72 720 200 40 rectfill "
                       "0 setgray showpage } for\n")
            .arg(pages)
            .toLatin1());
}

// A scanned comic page: paper tone, panels of photo-like noise and gradients, speech balloons.
QImage comicPage(int seed) {
    // Seeded by its argument, so the comic document comes out the same in every run.
    QRandomGenerator random{quint32(seed)};
    QImage page(1200, 1700, QImage::Format_RGB32);
    page.fill(QColor(236, 232, 220));
    QPainter painter(&page);
    for (int panel = 0; panel < 4; ++panel) {
        const QRect box(60, 60 + panel * 400, 1080, 360);
        QLinearGradient shade(box.topLeft(), box.bottomRight());
        shade.setColorAt(0, QColor::fromHsv(random.bounded(360), 90, 200));
        shade.setColorAt(1, QColor::fromHsv(random.bounded(360), 60, 90));
        painter.fillRect(box, shade);
        painter.setPen(QPen(Qt::black, 5));
        painter.drawRect(box);
        painter.setBrush(Qt::white);
        painter.drawEllipse(box.left() + 40 + random.bounded(600), box.top() + 30, 300, 120);
    }
    painter.end();
    // 400,000 grain pixels, each shifted by -40 to 39 on every channel and then clamped: a channel
    // of 230 hit by +39 gives 269, which is stored as 255.
    for (int i = 0; i < 400000; ++i) {
        const int x = random.bounded(page.width());
        const int y = random.bounded(page.height());
        const QRgb old = page.pixel(x, y);
        const int grain = random.bounded(-40, 40);
        page.setPixel(x, y,
                      qRgb(std::clamp(qRed(old) + grain, 0, 255),
                           std::clamp(qGreen(old) + grain, 0, 255),
                           std::clamp(qBlue(old) + grain, 0, 255)));
    }
    return page;
}

QString comicPdf(const QString& folder, int pages) {
    // A fixed file name, so each folder holds one comic PDF.
    const QString path = folder + QStringLiteral("/comic.pdf");
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::B5));
    writer.setResolution(150);
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        // The writer starts on its first page, so newPage is only needed from the second page on.
        if (i > 0)
            writer.newPage();
        const QImage page = comicPage(i);
        // Drawn at the top left, scaled to fit the B5 viewport at 150 dpi with its aspect ratio
        // kept.
        painter.drawImage(
            QRect(QPoint(0, 0), page.size().scaled(painter.viewport().size(), Qt::KeepAspectRatio)),
            page);
    }
    return path;
}

struct TConverter {
    TGS_PdfConverter Converter;
    // Both the render-only floor and the import build their converter here, so the two render with
    // the same parameters.
    TConverter() {
        setStoredPageRendering(*Converter.Params, nullptr);
        Converter.UserParams().clear();
    }
};

// Ghostscript alone: every page rendered and dropped; some are kept for the compression floor.
double renderOnly(const QString& pdf, std::vector<QImage>& kept, int keepEvery) {
    TConverter gs;
    int index = 0;
    gs.Converter.GSDisplay->OnPage = [&](void*, int, int) {
        // Each page is taken as soon as it is rendered, the newest being at PageCount() - 1; with
        // keepEvery 10, only pages 0, 10, 20 and so on are kept.
        const auto page = gs.Converter.GSDisplay->TakePage(gs.Converter.GSDisplay->PageCount() - 1);
        if (index++ % keepEvery == 0)
            kept.push_back(page->Bitmap());
        return 0;
    };
    QElapsedTimer clock;
    clock.start();
    gs.Converter.ToPdf(QStringList{pdf}, QString(), false);
    return seconds(clock);
}

// Level-9 compression of the kept pages spread over all cores, scaled to the whole document.
double compressOnly(const std::vector<QImage>& pages, int keepEvery) {
    // There is at least one worker even when idealThreadCount reports 0 or less; each worker
    // claims the next page index from the shared atomic counter until the index passes the end.
    const int cores = std::max(1, QThread::idealThreadCount());
    std::atomic<size_t> next{0};
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> workers;
    for (int i = 0; i < cores; ++i)
        workers.emplace_back([&] {
            for (size_t page = next++; page < pages.size(); page = next++)
                encodePageImage(pages[page]);
        });
    for (std::thread& worker : workers)
        worker.join();
    // Only every keepEvery-th page was compressed, so the time is multiplied back up: 30 pages
    // kept out of 300 at keepEvery 10 count ten times.
    return seconds(clock) * keepEvery;
}

TImportResult runImport(const TempHome& home, const QString& pdf, const QString& title,
                        const std::atomic<bool>& cancel, TImportEvents events = {}) {
    TConverter gs;
    // events is a copy, so setting Cancelled here leaves the caller's struct unchanged; each call
    // to Cancelled reads the shared flag.
    events.Cancelled = [&cancel] { return cancel.load(); };
    TTitleWriter writer(home.databasePath(), title, false, events.Stored);
    const TImportResult result = importPdfPages(gs.Converter, pdf, writer, events);
    // An exception thrown out of importPdfPages skips Commit and reaches the caller;
    // pdf_import_cancel_to_end catches EImportCancelled there.
    writer.Commit();
    return result;
}

void importAgainstFloor(const QString& name, const QString& pdf, int pages, int keepEvery) {
    TempHome home;
    const TDataModule4 store;
    std::vector<QImage> kept;
    const double render = renderOnly(pdf, kept, keepEvery);
    const double compress = compressOnly(kept, keepEvery);
    // The kept images are freed before the import, so they do not weigh on it.
    kept.clear();
    // The import can go no faster than its slower stage: 300 pages with render taking 6 s and
    // compression 4 s give a floor of 50 pages/s.
    const double floor = pages / std::max(render, compress);
    QElapsedTimer clock;
    clock.start();
    const std::atomic<bool> cancel{false};
    runImport(home, pdf, name, cancel);
    const double rate = pages / seconds(clock);
    kivaro::bench::report(name + QStringLiteral(": Ghostscript render only"), pages / render,
                          "pages/s");
    kivaro::bench::report(name + QStringLiteral(": level-9 compression over all cores"),
                          pages / compress, "pages/s");
    kivaro::bench::report(name + QStringLiteral(": import"), rate, "pages/s");
    kivaro::bench::report(name + QStringLiteral(": floor (the slower of the two)"), floor,
                          "pages/s");
    kivaro::bench::report(name + QStringLiteral(": import / floor (target >= 0.90)"), rate / floor,
                          "x");
}

} // namespace

KIVARO_BENCHMARK(pdf_import_300_text_pages) {
    TempHome folder;
    // With keepEvery 10, 30 of the 300 text pages are kept for the compression floor.
    importAgainstFloor(QStringLiteral("300-page text PDF"), textPdf(folder.path(), 300), 300, 10);
}

KIVARO_BENCHMARK(pdf_import_24_comic_pages) {
    TempHome folder;
    // keepEvery 1 keeps and compresses all 24 comic pages.
    importAgainstFloor(QStringLiteral("24-page scanned-comic PDF"), comicPdf(folder.path(), 24), 24,
                       1);
}

KIVARO_BENCHMARK(pdf_import_1000_pages_memory) {
    TempHome home;
    const TDataModule4 store;
    const QString pdf = textPdf(home.path(), 1000);
    // Growth is the peak resident size after the import minus the resident size just before it,
    // taken after the peak has been reset.
    resetPeakMemory();
    const double before = statusMiB("VmRSS:");
    const std::atomic<bool> cancel{false};
    const TImportResult result = runImport(home, pdf, QStringLiteral("Long"), cancel);
    const double growth = statusMiB("VmHWM:") - before;
    kivaro::bench::report(QStringLiteral("1,000-page PDF import: pages stored"), result.Pages,
                          "pages");
    kivaro::bench::report(QStringLiteral("1,000-page PDF import: peak memory growth "
                                         "(target <= 300)"),
                          growth, "MiB");
}

KIVARO_BENCHMARK(pdf_import_cancel_to_end) {
    TempHome home;
    const TDataModule4 store;
    const QString pdf = textPdf(home.path(), 300);
    std::atomic<bool> cancel{false};
    QElapsedTimer clock;
    TImportEvents events;
    events.Stored = [&](int stored) {
        // Starts the clock and raises the flag once, when the 30th page is stored; the !cancel
        // check stops a repeated 30 from restarting the clock.
        if (stored == 30 && !cancel) {
            clock.start();
            cancel = true;
        }
    };
    try {
        runImport(home, pdf, QStringLiteral("Cancelled"), cancel, events);
    } catch (const EImportCancelled&) {
    }
    // The clock is read after runImport returns or throws, so the figure runs from the flag being
    // set to the end of the import.
    kivaro::bench::report(QStringLiteral("PDF import: Cancel to the end of the import "
                                         "(target <= 500)"),
                          double(clock.nsecsElapsed()) / 1e6, "ms");
}
