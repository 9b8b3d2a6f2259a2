// Writes and reads the stored page image format (zlib stream of a BMP file).
#include "store/PageImage.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <libdeflate.h>
#include <zlib.h>

#include <cstring>
#include <memory>

namespace {

constexpr int kBestCompression = 9;
constexpr qsizetype kBmpFileHeaderSize = 14;
// Refuse to inflate beyond this: a damaged size field must not exhaust memory.
constexpr quint64 kMaxInflatedSize = quint64(2) * 1024 * 1024 * 1024 - 1;
constexpr int kPictureAllocationLimitMiB = 2048;

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// The BMP file header holds the whole file size at bytes 2..5: inflating just the header with
// zlib's streaming inflater tells how large a buffer the one-shot decompression needs.
quint64 inflatedBmpSize(const QByteArray& stored) {
    unsigned char header[kBmpFileHeaderSize];
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        throw EPageImageError("Page image: the inflater could not be started");
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.constData()));
    stream.avail_in = uInt(stored.size());
    stream.next_out = header;
    stream.avail_out = sizeof header;
    const int result = inflate(&stream, Z_SYNC_FLUSH);
    const uInt produced = uInt(sizeof header) - stream.avail_out;
    inflateEnd(&stream);
    if ((result != Z_OK && result != Z_STREAM_END) || produced < sizeof header)
        throw EPageImageError("Page image: the stored bytes are not a zlib stream");
    if (header[0] != 'B' || header[1] != 'M')
        throw EPageImageError("Page image: the stored bytes do not hold a BMP file");
    quint32 size = 0;
    std::memcpy(&size, header + 2, sizeof size);
    return qFromLittleEndian(size);
}

} // namespace

QByteArray pageToBmp(const QImage& page) {
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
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
    static const bool applied = [] {
        QImageReader::setAllocationLimit(kPictureAllocationLimitMiB);
        return true;
    }();
    Q_UNUSED(applied);
}

QImage decodePageImage(const QByteArray& stored) {
    const quint64 size = inflatedBmpSize(stored);
    if (size < kBmpFileHeaderSize || size > kMaxInflatedSize)
        throw EPageImageError("Page image: the BMP file size is damaged");

    const std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
        libdeflate_alloc_decompressor());
    if (!decompressor)
        throw EPageImageError("Page image: out of memory while inflating");
    QByteArray bmp;
    bmp.resize(qsizetype(size));
    size_t actual = 0;
    const libdeflate_result result =
        libdeflate_zlib_decompress(decompressor.get(), stored.constData(), size_t(stored.size()),
                                   bmp.data(), size_t(bmp.size()), &actual);
    if (result != LIBDEFLATE_SUCCESS || actual != size)
        throw EPageImageError("Page image: the stored bytes are damaged and cannot be inflated");

    allowLargePictures();
    QImage image;
    if (!image.loadFromData(bmp, "BMP"))
        throw EPageImageError("Page image: the stored BMP file cannot be decoded");
    return image;
}
