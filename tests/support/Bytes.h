// Independent readers and writers of the bytes the program stores: zlib itself, BMP header
// fields read by hand and file hashes, so that tests never check the program with its own code.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

// compress2 at level 9; throws when zlib fails.
QByteArray zlibLevel9(const QByteArray& bytes);
// compress2 at level 0, bytes stored as they are: the stream's length follows from theirs alone.
QByteArray zlibStored(const QByteArray& bytes);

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

// SHA-256 of a file's bytes.
QByteArray fileHash(const QString& path);
