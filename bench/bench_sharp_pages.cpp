// Sharpness of the reader's pages: the picture on screen against an exact area-average downscale
// of the same page, computed here on its own; the time until the sharp picture shows after a turn
// (read ahead) and after a jump (scaled on demand), beside the time of one scale; and the paint
// rate while zooming and panning a large window.
#include "bench/Bench.h"

#include "app/ErrorReport.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "reader/LibraryView.h"
#include "reader/PagePicture.h"
#include "reader/ReaderView.h"
#include "store/PageCache.h"
#include "store/PageImage.h"
#include "store/PageStore.h"
#include "tests/support/PageRows.h"
#include "tests/support/TempHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QRandomGenerator>
#include <QSlider>

#include <cmath>
#include <vector>

namespace {

using kivaro::bench::percentile;
using kivaro::bench::report;
// Unit labels shared by the reports below.
const QString kMs = QStringLiteral("ms");
const QString kDb = QStringLiteral("dB");

constexpr int kWidth = 2480; // A4 at 300 dpi
constexpr int kHeight = 3508;

// 9-point print at 300 dpi (37.5 pixels to the em) and a row of hairlines 3 pixels apart.
QImage textScan() {
    QImage page(kWidth, kHeight, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font(QStringLiteral("Serif"));
    font.setPixelSize(37);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int line = 0; line < 70; ++line)
        painter.drawText(150, 200 + line * 44,
                         QStringLiteral("%1 the quick brown fox jumps over the lazy dog, reading "
                                        "a scanned page of small print")
                             .arg(line));
    // One-pixel lines every 3 pixels from x = 150 to 2328 (727 lines) are detail that a poor
    // downscale blurs or aliases.
    for (int x = 150; x < 2330; x += 3)
        painter.fillRect(x, 3320, 1, 120, Qt::black);
    return page;
}

// A photo: smooth tones with fine grain.
QImage photoPage() {
    QImage page(kWidth, kHeight, QImage::Format_RGB32);
    QRandomGenerator random{7};
    for (int y = 0; y < kHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            // The grain runs from -12 to 11 and is added to every channel; clamp keeps the sums
            // within 0..255.
            const int grain = int(random.bounded(24)) - 12;
            // The wave runs from 27 to 227 before grain.
            const double wave = 127 + 100 * std::sin(x / 90.0) * std::cos(y / 130.0);
            line[x] = qRgb(std::clamp(int(wave) + grain, 0, 255),
                           std::clamp(x * 255 / kWidth + grain, 0, 255),
                           std::clamp(y * 255 / kHeight + grain, 0, 255));
        }
    }
    return page;
}

// Exact area average: every target pixel is the mean of the source area it covers, partial
// source pixels weighted by the part covered.
std::vector<double> areaAverage(const QImage& source, QSize size) {
    const int sw = source.width();
    const int sh = source.height();
    const double fx = double(sw) / size.width();
    const double fy = double(sh) / size.height();
    // Columns first, into a sw-less intermediate of size.width() x sh, three channels.
    std::vector<double> columns(size_t(size.width()) * size_t(sh) * 3, 0.0);
    for (int y = 0; y < sh; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int tx = 0; tx < size.width(); ++tx) {
            const double from = tx * fx;
            const double to = from + fx;
            double sum[3] = {0, 0, 0};
            // The sx < sw bound keeps floating rounding at the right edge from reading past the
            // row.
            for (int sx = int(from); sx < int(std::ceil(to)) && sx < sw; ++sx) {
                const double weight = std::min(to, sx + 1.0) - std::max(from, double(sx));
                sum[0] += weight * qRed(line[sx]);
                sum[1] += weight * qGreen(line[sx]);
                sum[2] += weight * qBlue(line[sx]);
            }
            for (int c = 0; c < 3; ++c)
                columns[(size_t(y) * size.width() + tx) * 3 + c] = sum[c] / fx;
        }
    }
    std::vector<double> result(size_t(size.width()) * size_t(size.height()) * 3, 0.0);
    for (int ty = 0; ty < size.height(); ++ty) {
        const double from = ty * fy;
        const double to = from + fy;
        // Rows accumulate into result, which starts at zero, and are divided by fy once all source
        // rows of the target row are added.
        for (int sy = int(from); sy < int(std::ceil(to)) && sy < sh; ++sy) {
            const double weight = std::min(to, sy + 1.0) - std::max(from, double(sy));
            for (int i = 0; i < size.width() * 3; ++i)
                result[size_t(ty) * size.width() * 3 + i] +=
                    weight * columns[size_t(sy) * size.width() * 3 + i];
        }
        for (int i = 0; i < size.width() * 3; ++i)
            result[size_t(ty) * size.width() * 3 + i] /= fy;
    }
    return result;
}

// Precondition: reference holds at least width * height * 3 values in the same row order as shown;
// figuresFor ensures this by building the reference at shown.size(). E.g. a mean square error of
// 20 gives 10 * log10(65025 / 20) ≈ 35.1 dB. Identical images return 99 instead of taking the log
// of infinity.
double psnr(const QImage& shown, const std::vector<double>& reference) {
    double squares = 0;
    for (int y = 0; y < shown.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        for (int x = 0; x < shown.width(); ++x) {
            const double* want = &reference[(size_t(y) * shown.width() + x) * 3];
            const double d[3] = {qRed(line[x]) - want[0], qGreen(line[x]) - want[1],
                                 qBlue(line[x]) - want[2]};
            squares += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        }
    }
    const double mse = squares / (double(shown.width()) * shown.height() * 3);
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Looks the widget up by object name on each call, so it always refers to the current Form1.
TImage& image1() {
    return *Form1->findChild<TImage*>(QStringLiteral("Image1"));
}

QSlider& slider() {
    return *Form1->findChild<QSlider*>(QStringLiteral("TrackBar1"));
}

// What Image1 shows, cut to where the page is drawn.
QImage shownPage() {
    TImage& image = image1();
    // Repainting first makes the grab reflect the current state rather than an earlier paint.
    image.repaint();
    const QImage grabbed = image.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The page's area in device pixels, clipped to the grabbed image so copy() stays inside it.
    const QRect drawn(image.DeviceCorner(image.Target()).toPoint(), image.TargetDeviceSize());
    return grabbed.copy(drawn.intersected(grabbed.rect()));
}

// The same page as the reader drew it before: the full page sampled at paint time.
QImage sampledPage(const QImage& page, QSizeF size) {
    QImage drawn(size.toSize(), QImage::Format_RGB32);
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    // Smooth filtering of the full page at draw time, used as the comparison against the picture
    // the reader shows.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), size), page);
    return drawn;
}

struct TTurnTimes {
    // From the slider change until the page is drawn, sharp or not.
    double Shown = 0;
    // From then until the sharp picture is drawn.
    double Sharp = 0;
};

// Polls events in slices of at most 1 ms until Image1 reports a sharp picture or 5000 ms pass;
// when time runs out, Sharp is about 5000 ms minus Shown.
TTurnTimes timeToSharp(int position) {
    QElapsedTimer clock;
    clock.start();
    slider().setValue(position);
    image1().repaint();
    TTurnTimes times;
    times.Shown = double(clock.nsecsElapsed()) / 1e6;
    while (!image1().ShowsSharp() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    image1().repaint();
    times.Sharp = double(clock.nsecsElapsed()) / 1e6 - times.Shown;
    return times;
}

void figuresFor(const QString& name, const QImage& page) {
    QCoreApplication::processEvents();
    // Waiting for the cache to go idle means the grab shows the picture the cache finished, not a
    // stopgap.
    Form1->Reader().Session().PageCache().WaitIdle();
    const QImage shown = shownPage();
    // The reference is built at the shown size, so the PSNR compares pixel for pixel.
    const std::vector<double> reference = areaAverage(page, shown.size());
    report(name + QStringLiteral(" page shown at"), shown.width(), QStringLiteral("px wide"));
    report(name + QStringLiteral(": PSNR of the picture shown vs area average (target >= 35)"),
           psnr(shown, reference), kDb);
    // The old way is scored against the same reference, so the two PSNR lines can be compared
    // directly.
    report(name + QStringLiteral(": PSNR of sampling at paint time (the old way)"),
           psnr(sampledPage(page, shown.size()), reference), kDb);
}

} // namespace

KIVARO_BENCHMARK(reader_sharp_pages) {
    TempHome home;
    QStringList errors;
    SetErrorReportHandler([&errors](const QString& message) { errors << message; });
    DataModule4 = std::make_unique<TDataModule4>();
    const QImage text = textScan();
    const QImage photo = photoPage();
    const QByteArray storedText = encodePageImage(text);
    const QByteArray storedPhoto = encodePageImage(photo);
    constexpr int kPages = 40;
    // Odd pages hold the text scan and even pages the photo, so slider positions 0 and 1 below are
    // paired with text and photo in that order.
    for (int page = 1; page <= kPages; ++page)
        appendRawRow(DataModule4->FileName(), {page, page, page % 2 ? storedText : storedPhoto, 1,
                                               QStringLiteral("Bench"), 0});
    {
        TWindows windows{*DataModule4, QString()};
        Form1->show();
        Form1->LibraryView->SelectTitle(0);
        Form1->ListBox1DblClick();
        // The window of the measurement that found the fault: the page drawn 332 x 470.
        Form1->resize(873, 588);
        QCoreApplication::processEvents();
        figuresFor(QStringLiteral("text scan"), text);
        slider().setValue(1);
        figuresFor(QStringLiteral("photo"), photo);

        QElapsedTimer clock;
        std::vector<double> scales;
        // The median of five smooth scales of a full page to the drawn size is the unit that the
        // jump figure is divided by.
        for (int i = 0; i < 5; ++i) {
            clock.start();
            const QImage scaled = text.scaled(image1().TargetDeviceSize(), Qt::IgnoreAspectRatio,
                                              Qt::SmoothTransformation);
            scales.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        const double scale = percentile(scales, 0.5);
        report(QStringLiteral("one scale of a full page to the screen, median"), scale, kMs);

        std::vector<double> turns;
        std::vector<double> turnsShown;
        // Turns step one position at a time from 2 to 21; each records Shown plus Sharp, whereas
        // jumps record Sharp alone.
        for (int turn = 2; turn < 22; ++turn) {
            // Read-ahead has had the time a reader spends on a page.
            Form1->Reader().Session().PageCache().WaitIdle();
            const TTurnTimes times = timeToSharp(turn);
            turnsShown.push_back(times.Shown);
            turns.push_back(times.Shown + times.Sharp);
        }
        report(QStringLiteral("turn, read ahead: page drawn, median"), percentile(turnsShown, 0.5),
               kMs);
        report(QStringLiteral("turn, read ahead: sharp picture drawn, median (target <= 16)"),
               percentile(turns, 0.5), kMs);
        std::vector<double> jumpsShown;
        std::vector<double> jumps;
        // Positions scattered far apart, e.g. 35 to 5, so each jump lands away from the previous
        // page.
        for (int jump : {35, 5, 30, 10, 25, 38, 15}) {
            Form1->Reader().Session().PageCache().WaitIdle();
            const TTurnTimes times = timeToSharp(jump);
            jumpsShown.push_back(times.Shown);
            jumps.push_back(times.Sharp);
        }
        report(QStringLiteral("jump: page decoded and drawn fast, median"),
               percentile(jumpsShown, 0.5), kMs);
        const double jumpMedian = percentile(jumps, 0.5);
        report(QStringLiteral("jump: from then to the sharp picture, median"), jumpMedian, kMs);
        // E.g. 30 ms to sharp over a 20 ms scale gives 1.5 scales, right at the target.
        report(QStringLiteral("jump: that time in scales (target <= 1.5)"), jumpMedian / scale,
               QStringLiteral("scales"));

        // Zoom and pan on a large window: paints per second.
        Form1->resize(2560, 1440);
        QCoreApplication::processEvents();
        TReaderView& reader = Form1->Reader();
        // Two steps in before the loop; the loop then alternates out (even frames) and in (odd
        // frames), so the zoom moves between one and two steps in.
        reader.ZoomIn();
        reader.ZoomIn();
        std::vector<double> frames;
        for (int frame = 0; frame < 60; ++frame) {
            clock.start();
            if (frame % 2)
                reader.ZoomIn();
            else
                reader.ZoomOut();
            image1().repaint();
            frames.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        report(QStringLiteral("zoom step on 2560x1440, frames per second (target >= 60)"),
               1000 / percentile(frames, 0.5), QStringLiteral("fps"));
        frames.clear();
        QCoreApplication::processEvents();
        for (int frame = 0; frame < 60; ++frame) {
            clock.start();
            // Frames 0..9 pan by (-40, -40) and frames 10..19 by (40, 40), so the view returns to
            // its start every 20 frames.
            reader.Pan(QPointF(frame % 20 < 10 ? -40 : 40, frame % 20 < 10 ? -40 : 40));
            image1().repaint();
            frames.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        report(QStringLiteral("pan on 2560x1440, frames per second (target >= 60)"),
               1000 / percentile(frames, 0.5), QStringLiteral("fps"));
        Form1->BackExecute();
    }
    // The store is released only after the windows block has closed.
    DataModule4.reset();
    SetErrorReportHandler({});
    for (const QString& error : errors)
        qWarning("reader_sharp_pages: %s", qPrintable(error));
}
