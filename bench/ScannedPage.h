// The page the import and export benchmarks store, a 1200 x 1700 scan as a JPEG file, and the floor an import
// of such pages is measured against.
#pragma once

#include <QByteArray>
#include <QImage>

// A scanned page: paper tone, text lines, panels and a little grain.
QImage scannedPage(int seed);
// The same page as a JPEG file.
QByteArray scannedJpeg(int seed);

struct TPageCosts {
    double DecodeMs = 0;
    double CompressMs = 0;
    // Pages per second at best: pages are decoded one after another and compressed on every
    // core, so the slower of the two bounds an import.
    double FloorPagesPerSecond = 0;
};

// Times decoding the JPEG and compressing it as a stored page (BMP + zlib level 9), once each.
TPageCosts pageCosts(const QByteArray& jpeg);
