// The stored page image: one zlib stream (level 9) of a complete BMP file, as kept in column IMAGE.
#pragma once

#include <QByteArray>
#include <QImage>

#include <stdexcept>

// Raised when stored bytes are not a zlib stream of a readable BMP file.
class EPageImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised when a page cannot be turned into stored bytes (e.g. out of memory).
class EPageEncodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// BMP file image of a page, exactly as the bitmap would be saved to a .bmp file.
QByteArray pageToBmp(const QImage& page);

// zlib stream at level 9 (header 78 DA) of the given bytes.
QByteArray zlibCompress(const QByteArray& bytes);

// zlib-compressed BMP of the page: the bytes stored in column IMAGE.
QByteArray encodePageImage(const QImage& page);

// Lets Qt's picture readers allocate pages as large as a stored page may be (Qt refuses
// anything above 128 MiB by default, which a 600 dpi scan already exceeds). Idempotent.
void allowLargePictures();

// Inflates stored bytes and decodes the BMP they hold; damaged bytes raise EPageImageError.
QImage decodePageImage(const QByteArray& stored);
