// Fixtures of the import tests: ZIP archives written with libzip, pictures in every page format
// (GIF written by hand, since Qt reads GIF only), zlib's own inflater, BMP header fields and the
// rows of a database file.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

#include <vector>

struct TZipFixtureEntry {
    QString Name; // a name ending with "/" is a folder entry
    QByteArray Data;
    bool Stored = false; // kept uncompressed (so a flipped byte fails only the checksum)
};

// Writes the archive with the entries in this order (the order of its central directory).
void writeZip(const QString& path, const std::vector<TZipFixtureEntry>& entries);

// A picture file of the format named by the extension: bmp, jpg, jpeg, png, gif, webp or svg.
// SVG and GIF keep only fully transparent and opaque pixels.
QByteArray pictureFile(const QImage& image, const QString& extension);

// An opaque picture of one colour.
QImage filledImage(int width, int height, QColor colour);

// Inflates with zlib itself (window bits 15); fails the test on any error or trailing bytes.
QByteArray inflateWithZlib(const QByteArray& stream);

// The fields of a BMP file that readers rely on; Valid is false when the header is not sound.
struct TBmpInfo {
    bool Valid = false;
    int Width = 0;
    int Height = 0; // positive: rows bottom-up
    int BitsPerPixel = 0;
    qsizetype Stride = 0;
    qsizetype PixelOffset = 0;
};
TBmpInfo bmpInfo(const QByteArray& bmp);

// The colour of pixel (x, y), top row 0, read straight from the BMP bytes (24 or 32 bits).
QColor bmpPixel(const QByteArray& bmp, int x, int y);

struct TStoredRow {
    int Id = 0;
    int PageId = 0;
    QByteArray Image;
    int TitleId = 0;
    QString Title;
    int SubImage = 0;
};
// All rows of pdfdatabase in ID order.
std::vector<TStoredRow> storedRows(const QString& databasePath);

// SHA-256 of a file's bytes.
QByteArray fileHash(const QString& path);
