// PNG signature, header, one IDAT chunk of "Up"-filtered rows and the end chunk.
#include "export/PngFile.h"

#include "store/PageImage.h"

#include <QtEndian>

#include <libdeflate.h>

#include <cstring>
#include <memory>
#include <new>

namespace {

// Scanned pages shrink about as much at level 4 as at zlib's default, at a fraction of the time.
constexpr int kPngLevel = 4;
// PNG filter type 2, "Up": each byte is stored as its difference from the byte above it.
constexpr quint8 kFilterUp = 2;
// PNG colour types 2 (RGB) and 6 (RGBA).
constexpr quint8 kColourRgb = 2;
constexpr quint8 kColourRgba = 6;

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const {
        libdeflate_free_compressor(compressor);
    }
};

// PNG stores every integer big-endian.
void appendBigEndian(QByteArray& out, quint32 value) {
    const quint32 big = qToBigEndian(value);
    out.append(reinterpret_cast<const char*>(&big), 4);
}

// A chunk is the data's length, then the type, the data and a CRC. The CRC covers the type and
// data but not the length, which is why start marks the type.
void appendChunk(QByteArray& out, const char (&type)[5], const QByteArray& data) {
    appendBigEndian(out, quint32(data.size()));
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data);
    appendBigEndian(
        out, quint32(libdeflate_crc32(0, out.constData() + start, size_t(out.size() - start))));
}

// Each row led by its filter byte, holding its difference to the row above.
QByteArray filteredRows(const QImage& rows, int bytesPerPixel) {
    // For example, a 1000-pixel RGB row holds 3000 bytes, and each row takes 3001 bytes with its
    // filter byte.
    const qsizetype rowBytes = qsizetype(rows.width()) * bytesPerPixel;
    // Left uninitialised because the loop writes every byte.
    QByteArray filtered(rows.height() * (rowBytes + 1), Qt::Uninitialized);
    auto* out = reinterpret_cast<uchar*>(filtered.data());
    for (int y = 0; y < rows.height(); ++y) {
        const uchar* row = rows.constScanLine(y);
        *out++ = kFilterUp;
        // The first row has no row above, so its Up differences are its own bytes.
        if (y == 0) {
            std::memcpy(out, row, size_t(rowBytes));
        } else {
            const uchar* above = rows.constScanLine(y - 1);
            for (qsizetype i = 0; i < rowBytes; ++i)
                out[i] = uchar(row[i] - above[i]);
        }
        out += rowBytes;
    }
    return filtered;
}

QByteArray zlibStream(const QByteArray& bytes) {
    const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
        libdeflate_alloc_compressor(kPngLevel));
    if (!compressor)
        throw EPageEncodeError("PNG: out of memory while compressing");
    // The bound is the worst case for this input, so a result of 0 below means the compression
    // failed rather than ran out of room.
    QByteArray out(
        qsizetype(libdeflate_zlib_compress_bound(compressor.get(), size_t(bytes.size()))),
        Qt::Uninitialized);
    const size_t written = libdeflate_zlib_compress(
        compressor.get(), bytes.constData(), size_t(bytes.size()), out.data(), size_t(out.size()));
    if (written == 0)
        throw EPageEncodeError("PNG: the compressed page did not fit its buffer");
    // Cut down to the bytes actually written.
    out.truncate(qsizetype(written));
    return out;
}

} // namespace

QByteArray losslessPng(const QImage& page) {
    try {
        const bool alpha = page.hasAlphaChannel();
        // The byte-ordered formats lay each scan line out as R, G, B (and A) in memory, as PNG
        // expects, whatever the platform's byte order.
        const QImage rows =
            page.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        // convertToFormat gives a null image when it cannot allocate the rows.
        if (rows.isNull())
            throw EPageEncodeError("PNG: there is no memory for the page's rows");
        QByteArray header;
        appendBigEndian(header, quint32(rows.width()));
        appendBigEndian(header, quint32(rows.height()));
        // 8 bits per channel, deflate, adaptive filtering by row, no interlace.
        header.append(char(8)).append(char(alpha ? kColourRgba : kColourRgb));
        header.append(char(0)).append(char(0)).append(char(0));

        // The fixed 8-byte PNG signature.
        QByteArray png("\x89PNG\r\n\x1a\n", 8);
        appendChunk(png, "IHDR", header);
        appendChunk(png, "IDAT", zlibStream(filteredRows(rows, alpha ? 4 : 3)));
        appendChunk(png, "IEND", {});
        return png;
    } catch (const std::bad_alloc&) {
        throw EPageEncodeError("PNG: there is no memory for the page");
    }
}
