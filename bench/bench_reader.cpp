// Page turn speed of the reader: from a slider change to the new page (or spread) being ready
// for drawing, on full-size pages of a scanned-book size.
#include "bench/Bench.h"

#include "app/ErrorReport.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "reader/LibraryView.h"
#include "reader/ReaderView.h"
#include "store/PageImage.h"
#include "store/PageStore.h"
#include "tests/support/PageRows.h"
#include "tests/support/TempHome.h"

#include <QAction>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPainter>
#include <QRandomGenerator>
#include <QSlider>

#include <algorithm>
#include <vector>

using kivaro::bench::percentile;

namespace {

constexpr int kPageWidth = 1275;
constexpr int kPageHeight = 1650;
// Pages stored for the title; timeTurns wraps at the slider maximum, so repeated turns cycle
// through all positions.
constexpr int kPages = 51;
constexpr int kTurns = 50;
// Only six encoded images are built; the rows reuse them by page % 6, e.g. page 6 gets stored[0]
// and page 7 gets stored[1].
constexpr int kDistinctPages = 6;

// A page that compresses like a scan: text lines, a grey picture block and a little noise.
QImage scannedPage(int number) {
    QImage page(kPageWidth, kPageHeight, QImage::Format_RGB32);
    page.fill(QColor(250, 248, 240));
    QPainter painter(&page);
    QFont font(QStringLiteral("Serif"));
    font.setPixelSize(22);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    for (int line = 0; line < 52; ++line)
        painter.drawText(110, 120 + line * 28,
                         QStringLiteral("Page %1, line %2: the quick brown fox jumps over the "
                                        "lazy dog while the reader turns the page.")
                             .arg(number)
                             .arg(line));
    QLinearGradient gradient(0, 700, 0, 1100);
    gradient.setColorAt(0, QColor(60, 60, 60));
    gradient.setColorAt(1, QColor(200, 200, 200));
    painter.fillRect(QRect(300, 700, 680, 400), gradient);
    painter.end();
    // Seeding with the page number makes each page's specks differ from the others while staying
    // the same from run to run.
    QRandomGenerator random{quint32(number)};
    for (int i = 0; i < 20000; ++i)
        page.setPixel(random.bounded(kPageWidth), random.bounded(kPageHeight), qRgb(120, 120, 120));
    return page;
}

// Milliseconds of each of kTurns slider changes, stepping round through all positions.
std::vector<double> timeTurns() {
    std::vector<double> times;
    QElapsedTimer clock;
    for (int turn = 0; turn < kTurns; ++turn) {
        // The position after the maximum m wraps to 0, because the modulus is m + 1.
        const int next = (Form1->findChild<QSlider*>(QStringLiteral("TrackBar1"))->value() + 1) % (Form1->findChild<QSlider*>(QStringLiteral("TrackBar1"))->maximum() + 1);
        // Only the synchronous work done inside setValue is timed; anything the change posts to
        // the event loop falls outside the measurement.
        clock.start();
        Form1->findChild<QSlider*>(QStringLiteral("TrackBar1"))->setValue(next);
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return times;
}

} // namespace

KIVARO_BENCHMARK(reader_page_turn) {
    TempHome home;
    QStringList errors;
    // Error reports are collected instead of shown, then printed after the handler is cleared at
    // the end.
    SetErrorReportHandler([&errors](const QString& message) { errors << message; });
    // The store must exist before rows are appended, because the rows go to its FileName().
    DataModule4 = std::make_unique<TDataModule4>();
    std::vector<QByteArray> stored;
    for (int i = 1; i <= kDistinctPages; ++i)
        stored.push_back(encodePageImage(scannedPage(i)));
    for (int page = 1; page <= kPages; ++page)
        appendRawRow(DataModule4->FileName(), {page, page, stored[size_t(page % kDistinctPages)], 1,
                                               QStringLiteral("Bench"), 0});
    {
        // The windows live in this block, so they are destroyed before DataModule4.reset() below.
        TWindows windows{*DataModule4, QString()};
        Form1->show();
        // Opens the first title in the reader, so the slider drives its pages.
        Form1->LibraryView->SelectTitle(0);
        Form1->ListBox1DblClick();

        std::vector<double> decodes;
        QElapsedTimer clock;
        // Decode timing cycles through the six encoded images; each decoded image is discarded.
        for (int turn = 0; turn < kTurns; ++turn) {
            clock.start();
            const QImage page = decodePageImage(stored[size_t(turn % kDistinctPages)]);
            decodes.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        // Only the first encoded page, scannedPage(1), is reported as the stored size.
        kivaro::bench::report(QStringLiteral("stored page size"),
                              double(stored.front().size()) / 1024, QStringLiteral("KiB"));
        kivaro::bench::report(QStringLiteral("decode one page, median"), percentile(decodes, 0.5),
                              QStringLiteral("ms"));
        kivaro::bench::report(QStringLiteral("single view turn, median of 50"),
                              percentile(timeTurns(), 0.5), QStringLiteral("ms"));
        // Not part of a turn, but what the user waits for next: scaling the page on screen.
        std::vector<double> paints;
        for (int paint = 0; paint < 20; ++paint) {
            clock.start();
            // repaint() draws synchronously, so the timer covers the whole paint of Image1.
            Form1->findChild<QWidget*>(QStringLiteral("Image1"))->repaint();
            paints.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        kivaro::bench::report(QStringLiteral("single view paint, median of 20"),
                              percentile(paints, 0.5), QStringLiteral("ms"));
        // Switches to the spread view; the second round of turns starts where the first one left
        // the slider.
        Form1->doubleScreen->trigger();
        kivaro::bench::report(QStringLiteral("spread view turn, median of 50"),
                              percentile(timeTurns(), 0.5), QStringLiteral("ms"));
        // Leaves the reader before the windows block closes.
        Form1->BackExecute();
    }
    DataModule4.reset();
    SetErrorReportHandler({});
    for (const QString& error : errors)
        qWarning("reader_page_turn: %s", qPrintable(error));
}
