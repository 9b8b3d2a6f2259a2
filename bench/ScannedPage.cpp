// A scanned book page as a JPEG file, the same for every run with the same seed.
#include "bench/ScannedPage.h"

#include "store/PageImage.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>

QImage scannedPage(int seed) {
    // The seed fixes the whole random sequence, so the same seed always gives the same pixels.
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
    // 200000 random pixels in greys 180 to 254 (the upper bound is excluded) make the grain the
    // JPEG and the compression have to work through.
    for (int i = 0; i < 200000; ++i) {
        const int x = random.bounded(page.width());
        const int y = random.bounded(page.height());
        const int grey = random.bounded(180, 255);
        page.setPixel(x, y, qRgb(grey, grey, grey));
    }
    return page;
}

QByteArray scannedJpeg(int seed) {
    const QImage page = scannedPage(seed);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    page.save(&buffer, "JPEG", 85);
    return jpeg;
}

TPageCosts pageCosts(const QByteArray& jpeg) {
    TPageCosts costs;
    QElapsedTimer clock;
    clock.start();
    QImage decoded;
    decoded.loadFromData(jpeg, "JPEG");
    costs.DecodeMs = double(clock.nsecsElapsed()) / 1e6;
    const QImage page = decoded.convertToFormat(QImage::Format_RGB32);
    // The format conversion lies outside both timings; only decoding and encodePageImage are
    // counted.
    clock.restart();
    encodePageImage(page);
    costs.CompressMs = double(clock.nsecsElapsed()) / 1e6;
    // One page at a time decodes, while compression spreads over the cores: with 20 ms decode, 120
    // ms compress and 8 cores, max(20, 15) gives 50 pages per second.
    costs.FloorPagesPerSecond =
        1000.0 /
        std::max(costs.DecodeMs, costs.CompressMs / std::max(1, QThread::idealThreadCount()));
    return costs;
}
