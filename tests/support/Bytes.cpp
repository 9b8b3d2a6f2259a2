// Independent readers and writers of stored bytes: zlib itself, BMP fields, file hashes.
#include "tests/support/Bytes.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTest>
#include <QtEndian>

#include <zlib.h>

#include <stdexcept>

namespace {

// Reads four bytes with no bounds check; bmpInfo tests the length before calling it.
qint32 le32(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<qint32>(bytes.constData() + at);
}

} // namespace

namespace {

QByteArray zlibAtLevel(const QByteArray& bytes, int level) {
    // compressBound gives the worst-case output size; compress2 lowers size to the real length,
    // which the truncate then keeps.
    uLongf size = compressBound(uLong(bytes.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(bytes.constData()), uLong(bytes.size()),
                  level) != Z_OK)
        throw std::runtime_error("zlib compress2 failed");
    out.truncate(qsizetype(size));
    return out;
}

} // namespace

QByteArray zlibLevel9(const QByteArray& bytes) {
    return zlibAtLevel(bytes, 9);
}

QByteArray zlibStored(const QByteArray& bytes) {
    // Level 0 gives stored (uncompressed) deflate blocks inside the zlib wrapper.
    return zlibAtLevel(bytes, 0);
}

QByteArray inflateWithZlib(const QByteArray& stream) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return {};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.constData()));
    z.avail_in = uInt(stream.size());
    QByteArray out;
    char block[65536];
    int result = Z_OK;
    // Output is collected in 64 KiB rounds until inflate returns anything but Z_OK: the stream's
    // end, or an error.
    while (result == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(block);
        z.avail_out = sizeof block;
        result = inflate(&z, Z_NO_FLUSH);
        out.append(block, qsizetype(sizeof block - z.avail_out));
    }
    const uInt trailing = z.avail_in;
    inflateEnd(&z);
    // Bytes left over after the stream's end fail as well, so the input must be exactly one
    // complete stream.
    if (result != Z_STREAM_END || trailing != 0) {
        QTest::qFail("not one complete zlib stream", __FILE__, __LINE__);
        return {};
    }
    return out;
}

TBmpInfo bmpInfo(const QByteArray& bmp) {
    TBmpInfo info;
    // 54 bytes are the 14-byte file header plus a 40-byte info header; the file-size field at
    // offset 2 must equal the real length.
    if (bmp.size() < 54 || !bmp.startsWith("BM") || le32(bmp, 2) != bmp.size())
        return info;
    info.PixelOffset = le32(bmp, 10);
    info.Width = le32(bmp, 18);
    info.Height = le32(bmp, 22);
    info.BitsPerPixel = qFromLittleEndian<quint16>(bmp.constData() + 28);
    // Rows are padded to whole 4-byte words: a width of 3 at 24 bits gives (72 + 31) / 32 = 3
    // words, or 12 bytes.
    info.Stride = ((qsizetype(info.Width) * info.BitsPerPixel + 31) / 32) * 4;
    // Only a positive height is accepted, and the pixel rows must end exactly at the end of the
    // file.
    info.Valid = le32(bmp, 14) >= 40 && info.Width > 0 && info.Height > 0 &&
                 info.PixelOffset + info.Stride * info.Height == bmp.size();
    return info;
}

QColor bmpPixel(const QByteArray& bmp, int x, int y) {
    const TBmpInfo info = bmpInfo(bmp);
    const int bytes = info.BitsPerPixel / 8;
    // Rows are stored bottom-up, so y counts from the last row; the bytes are blue, green, red.
    // Nothing checks x, y or the info's validity.
    const qsizetype at = info.PixelOffset + (info.Height - 1 - y) * info.Stride + x * bytes;
    const auto byte = [&](int i) { return quint8(bmp.at(at + i)); };
    return QColor(byte(2), byte(1), byte(0));
}

QByteArray fileHash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // An unopenable file gives an empty array, which no SHA-256 digest can equal.
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}
