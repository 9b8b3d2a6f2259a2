// The stored page image: one zlib stream (level 9) of a complete BMP file, as kept in column IMAGE.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <stdexcept>

// Raised when stored bytes are not a zlib stream of a readable BMP file.
class EPageImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised when there is no memory for a stored page's inflated bytes or its bitmap.
class EPageMemoryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised when a page cannot be turned into stored bytes (e.g. out of memory).
class EPageEncodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The longest side, in pixels, of a page the reader can show. Imports refuse larger pictures, so
// that nothing is stored that could never be shown.
inline constexpr int kMaxPageSide = 16384;
// The largest BMP file such a page can be: 32 bits per pixel, the longest header and a full
// palette. Also the most that any one picture file of an archive may hold.
inline constexpr qint64 kMaxPageBmpSize =
    qint64(kMaxPageSide) * kMaxPageSide * 4 + 14 + 124 + 256 * 4;

// True when both sides are within kMaxPageSide.
bool pageSizeShowable(QSize size);

// BMP file image of a page, exactly as the bitmap would be saved to a .bmp file.
QByteArray pageToBmp(const QImage& page);

// zlib stream at level 9 (header 78 DA) of the given bytes.
QByteArray zlibCompress(const QByteArray& bytes);

// zlib-compressed BMP of the page: the bytes stored in column IMAGE.
QByteArray encodePageImage(const QImage& page);

// Lets Qt's picture readers allocate pages as large as a stored page may be (Qt refuses
// anything above 128 MiB by default, which a 600 dpi scan already exceeds). Idempotent.
void allowLargePictures();

// Inflates stored bytes and decodes the BMP they hold; damaged bytes raise EPageImageError, a
// page that does not fit in memory EPageMemoryError.
QImage decodePageImage(const QByteArray& stored);
// The same for the page PAGE_ID of a title: its errors name the title and the page.
QImage decodePageImage(const QByteArray& stored, const QString& title, qint32 pageId);
