// Writes and reads the stored page image format (zlib stream of a BMP file).
#include "store/PageImage.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <libdeflate.h>
#include <zlib.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kBestCompression = 9;
constexpr qsizetype kBmpFileHeaderSize = 14;
// The smallest info header (OS/2 1.x) follows the file header.
constexpr qsizetype kBmpCoreHeaderSize = 12;
// Deflate cannot expand by more than this: one 258-byte match per two bits.
constexpr qint64 kMaxDeflateRatio = 1032;
// In MiB, above the 1 GiB that a 16384 x 16384 page at 4 bytes per pixel decodes to.
constexpr int kPictureAllocationLimitMiB = 2048;

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// Every damage report gets the same prefix. [[noreturn]] lets callers go on as if the check
// passed.
[[noreturn]] void damaged(const QString& reason) {
    throw EPageImageError(QStringLiteral("Page image: %1").arg(reason).toStdString());
}

// Callers read only within bytes already checked to be there. inflateBmp guarantees at least 26
// bytes before bmpGeometry reads.
template <typename T> T field(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<T>(bytes.constData() + at);
}

// The BMP file header holds the whole file size at bytes 2..5: inflating just the header with
// zlib's streaming inflater tells how large a buffer the one-shot decompression needs.
qint64 claimedBmpSize(const QByteArray& stored) {
    // Only the 14 header bytes are inflated. inflate stops when they are filled and leaves the
    // rest of the stream.
    QByteArray header(kBmpFileHeaderSize, Qt::Uninitialized);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        damaged(QStringLiteral("the inflater could not be started"));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.constData()));
    stream.avail_in = uInt(stored.size());
    stream.next_out = reinterpret_cast<Bytef*>(header.data());
    stream.avail_out = uInt(header.size());
    const int result = inflate(&stream, Z_SYNC_FLUSH);
    const qsizetype produced = header.size() - qsizetype(stream.avail_out);
    inflateEnd(&stream);
    // A stream that cannot start inflating, or ends before 14 bytes, is not taken for a page.
    if ((result != Z_OK && result != Z_STREAM_END) || produced < header.size())
        damaged(QStringLiteral("the stored bytes are not a zlib stream"));
    if (!header.startsWith("BM"))
        damaged(QStringLiteral("the stored bytes do not hold a BMP file"));
    // Read as unsigned 32 bits, so a claim is never negative and is at most 4 GiB before the size
    // checks.
    return field<quint32>(header, 2);
}

// A buffer for the inflated file, or EPageMemoryError.
QByteArray inflateBuffer(qint64 size) {
    try {
        QByteArray buffer;
        // Only std::bad_alloc is turned into EPageMemoryError.
        buffer.resize(qsizetype(size));
        return buffer;
    } catch (const std::bad_alloc&) {
        throw EPageMemoryError(
            QStringLiteral("Page image: there is not enough memory for a page of %1 bytes")
                .arg(size)
                .toStdString());
    }
}

// The whole BMP file. Its size field is only believed within what a page can be and what the
// stream can inflate to, and the stream must inflate to exactly that size.
QByteArray inflateBmp(const QByteArray& stored) {
    const qint64 claimed = claimedBmpSize(stored);
    // At least 26 bytes, the file header plus the smallest info header, so the geometry reads stay
    // inside the buffer.
    if (claimed < kBmpFileHeaderSize + kBmpCoreHeaderSize)
        damaged(QStringLiteral("the BMP file size is damaged"));
    if (claimed > kMaxPageBmpSize)
        damaged(
            QStringLiteral("the BMP file claims %1 bytes, more than a page can be").arg(claimed));
    // Refused before anything is allocated. For example, 1,000 stored bytes cannot inflate past
    // 1,032,000, so a larger claim is damage.
    if (claimed > qint64(stored.size()) * kMaxDeflateRatio)
        damaged(QStringLiteral("the BMP file claims %1 bytes, more than %2 stored bytes can hold")
                    .arg(claimed)
                    .arg(stored.size()));

    const std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
        libdeflate_alloc_decompressor());
    if (!decompressor)
        throw EPageMemoryError("Page image: out of memory while inflating");
    QByteArray bmp = inflateBuffer(claimed);
    size_t actual = 0;
    const libdeflate_result result =
        libdeflate_zlib_decompress(decompressor.get(), stored.constData(), size_t(stored.size()),
                                   bmp.data(), size_t(bmp.size()), &actual);
    // The buffer is exactly the claimed size: more output gives INSUFFICIENT_SPACE. SHORT_OUTPUT
    // is let through because the actual length is compared next.
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE)
        damaged(QStringLiteral("the stored bytes inflate to more than the BMP file size"));
    if (result != LIBDEFLATE_SUCCESS && result != LIBDEFLATE_SHORT_OUTPUT)
        damaged(QStringLiteral("the stored bytes are damaged and cannot be inflated"));
    if (qint64(actual) != claimed)
        damaged(QStringLiteral("the BMP file is cut short"));
    return bmp;
}

struct TBmpGeometry {
    qint64 Width = 0;
    qint64 Height = 0;
    int BitsPerPixel = 0;
    bool Packed = false; // run-length coded rows, whose length the header does not tell
};

TBmpGeometry bmpGeometry(const QByteArray& bmp) {
    const quint32 infoSize = field<quint32>(bmp, kBmpFileHeaderSize);
    // The OS/2 header holds 16-bit width at 18, height at 20 and bits per pixel at 24, after the
    // planes at 22.
    if (infoSize == kBmpCoreHeaderSize)
        return {field<quint16>(bmp, 18), field<quint16>(bmp, 20), field<quint16>(bmp, 24), false};
    // 40 bytes is the smallest Windows info header. Width is at 18, a signed height at 22
    // (negative for top-down rows, hence abs), bits per pixel at 28 and compression at 30.
    if (infoSize < 40 || bmp.size() < kBmpFileHeaderSize + 40)
        damaged(QStringLiteral("the BMP header is damaged"));
    const quint32 compression = field<quint32>(bmp, 30);
    constexpr quint32 kRle8 = 1, kRle4 = 2;
    return {field<qint32>(bmp, 18), std::abs(qint64(field<qint32>(bmp, 22))),
            field<quint16>(bmp, 28), compression == kRle8 || compression == kRle4};
}

// Qt's BMP reader fills missing rows with whatever memory held: rows must all be there, and the
// page must be one the reader can show.
void checkBmpRows(const QByteArray& bmp) {
    const TBmpGeometry geometry = bmpGeometry(bmp);
    if (geometry.Width > kMaxPageSide || geometry.Height > kMaxPageSide)
        damaged(QStringLiteral("the page is %1 x %2 pixels, more than %3 pixels a side")
                    .arg(geometry.Width)
                    .arg(geometry.Height)
                    .arg(kMaxPageSide));
    // Run-length rows have no fixed length to check against.
    if (geometry.Packed)
        return;
    // Rows are padded to 4 bytes. For example, 1001 pixels at 24 bits is 3003 bytes, and (24024 +
    // 31) / 32 * 4 gives 3004.
    const qint64 stride = (geometry.Width * geometry.BitsPerPixel + 31) / 32 * 4;
    const qint64 pixelOffset = field<quint32>(bmp, 10);
    if (pixelOffset + stride * geometry.Height > bmp.size())
        damaged(QStringLiteral("the BMP file's pixel rows are incomplete"));
}

} // namespace

QByteArray pageToBmp(const QImage& page) {
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    // A null page is refused before Qt is asked to write it.
    if (page.isNull() || !page.save(&buffer, "BMP"))
        throw EPageEncodeError("Page image: the page could not be written as a BMP file");
    return bmp;
}

QByteArray zlibCompress(const QByteArray& bytes) {
    const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
        libdeflate_alloc_compressor(kBestCompression));
    if (!compressor)
        throw EPageEncodeError("Page image: out of memory while compressing");
    QByteArray out;
    // The bound is the worst case for this input, so a result of 0 means compression failed.
    out.resize(qsizetype(libdeflate_zlib_compress_bound(compressor.get(), size_t(bytes.size()))));
    const size_t written = libdeflate_zlib_compress(
        compressor.get(), bytes.constData(), size_t(bytes.size()), out.data(), size_t(out.size()));
    if (written == 0)
        throw EPageEncodeError("Page image: the compressed page did not fit its buffer");
    out.truncate(qsizetype(written));
    return out;
}

QByteArray encodePageImage(const QImage& page) {
    return zlibCompress(pageToBmp(page));
}

void allowLargePictures() {
    // A static local is initialised once, even with several threads calling, so the limit is set
    // on the first call only.
    static const bool applied = [] {
        QImageReader::setAllocationLimit(kPictureAllocationLimitMiB);
        return true;
    }();
    Q_UNUSED(applied);
}

bool pageSizeShowable(QSize size) {
    return size.width() <= kMaxPageSide && size.height() <= kMaxPageSide;
}

QImage decodePageImage(const QByteArray& stored) {
    const QByteArray bmp = inflateBmp(stored);
    checkBmpRows(bmp);
    // Set before loading, so Qt's default limit does not refuse a large page.
    allowLargePictures();
    QImage image;
    try {
        if (!image.loadFromData(bmp, "BMP"))
            damaged(QStringLiteral("the stored BMP file cannot be decoded"));
    } catch (const std::bad_alloc&) {
        throw EPageMemoryError(QStringLiteral("Page image: there is not enough memory for a "
                                              "bitmap of %1 bytes")
                                   .arg(bmp.size())
                                   .toStdString());
    }
    return image;
}

QImage decodePageImage(const QByteArray& stored, const QString& title, qint32 pageId) {
    // The exception type is kept so callers can still tell memory from damage. Only the message
    // gains the page and the title; other exceptions pass unchanged.
    const auto named = [&](const std::exception& e) {
        return QStringLiteral("Page %1 of \"%2\": %3")
            .arg(pageId)
            .arg(title, QString::fromUtf8(e.what()))
            .toStdString();
    };
    try {
        return decodePageImage(stored);
    } catch (const EPageMemoryError& e) {
        throw EPageMemoryError(named(e));
    } catch (const EPageImageError& e) {
        throw EPageImageError(named(e));
    }
}
