// Fixtures of the import tests: archives and picture files.
#include "tests/support/ImportFixtures.h"

#include "tests/support/PageRows.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <zip.h>
#include <zlib.h>

#include <cstring>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace {

// Writes the low byte first, as every 16-bit field of a GIF is little-endian, and keeps only the
// low 16 bits: 300 gives 0x2C then 0x01.
void appendLe16(QByteArray& out, int value) {
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

// LSB-first bit packing of GIF's LZW codes.
class TBitWriter {
public:
    // Puts the code's bits just above those still pending, then writes out every whole byte. A
    // 9-bit code with no bits pending writes one byte and leaves 1 bit. Since fewer than 8 bits
    // are pending after each call, a 9-bit code fits the 32-bit accumulator.
    void Put(int code, int bits) {
        FAccumulator |= quint32(code) << FCount;
        FCount += bits;
        while (FCount >= 8) {
            FBytes.append(char(FAccumulator & 0xFF));
            FAccumulator >>= 8;
            FCount -= 8;
        }
    }
    // Pads the last partial byte with zero high bits.
    QByteArray Finish() {
        if (FCount > 0)
            FBytes.append(char(FAccumulator & 0xFF));
        return FBytes;
    }

private:
    // Bytes finished so far.
    QByteArray FBytes;
    // Bits not yet written, the oldest in the lowest places; FCount says how many of them there
    // are.
    quint32 FAccumulator = 0;
    int FCount = 0;
};

// An uncompressed GIF: every pixel is one 9-bit literal code, with a clear code often enough
// that the code size never grows.
QByteArray gifFile(const QImage& source) {
    // Converting first lets pixel() report alpha whatever the source format is.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    // A sorted map gives each colour its index in QRgb order. Alpha is forced to 0xFF, so a partly
    // transparent pixel shares the entry of its opaque colour.
    std::map<QRgb, int> palette;
    bool transparent = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 0)
                transparent = true;
            else
                palette.emplace(pixel | 0xFF000000u, 0);
        }
    // The table has 256 entries and index 0 is kept for transparency, which leaves 255 for
    // colours.
    if (palette.size() > 255)
        throw std::invalid_argument("gifFile: too many colours");
    // 256 entries of 3 bytes each; entries no colour uses stay black.
    QByteArray table(768, 0);
    int next = 1; // index 0 is the transparent colour
    for (auto& [colour, index] : palette) {
        index = next++;
        table[index * 3] = char(qRed(colour));
        table[index * 3 + 1] = char(qGreen(colour));
        table[index * 3 + 2] = char(qBlue(colour));
    }

    QByteArray gif("GIF89a");
    appendLe16(gif, image.width());
    appendLe16(gif, image.height());
    // 0xF7 sets the global-table flag, colour resolution 8 and table size 2^(7+1) = 256. The two
    // zeros are the background index and the aspect ratio.
    gif.append(char(0xF7)).append(char(0)).append(char(0));
    gif.append(table);
    if (transparent)
        gif.append(QByteArray("\x21\xF9\x04\x01\x00\x00\x00\x00", 8));
    // Image descriptor: position (0, 0), the whole screen, no local table, not interlaced.
    gif.append(char(0x2C));
    appendLe16(gif, 0);
    appendLe16(gif, 0);
    appendLe16(gif, image.width());
    appendLe16(gif, image.height());
    gif.append(char(0));

    // With a minimum code size of 8, the clear code is 256 and the end code 257, and codes start
    // at 9 bits. After a clear, the decoder adds one table entry for each code but the first. So
    // 200 codes add 199 entries, and the next free code is 457, which stays below the 512 at which
    // the width would grow.
    constexpr int kClear = 256, kEnd = 257, kBits = 9, kCodesPerClear = 200;
    TBitWriter bits;
    int sinceClear = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // A clear starts every run of 200 pixels, the first run included.
            if (sinceClear == 0)
                bits.Put(kClear, kBits);
            const QRgb pixel = image.pixel(x, y);
            // The lookup uses the same alpha-forced key under which the colour was stored.
            bits.Put(qAlpha(pixel) == 0 ? 0 : palette.at(pixel | 0xFF000000u), kBits);
            sinceClear = (sinceClear + 1) % kCodesPerClear;
        }
    bits.Put(kEnd, kBits);
    const QByteArray data = bits.Finish();
    // The LZW minimum code size.
    gif.append(char(8));
    // Data goes out in sub-blocks of at most 255 bytes, each led by its length: 600 bytes become
    // 255, 255 and 90.
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        gif.append(char(block.size())).append(block);
    }
    // An empty sub-block ends the data, then the trailer 0x3B ends the file.
    gif.append(char(0)).append(char(0x3B));
    return gif;
}

// One rectangle per opaque pixel, so that the picture is exact at its own size.
QByteArray svgFile(const QImage& image) {
    // crispEdges keeps neighbouring 1-unit rectangles from blending at their shared edges.
    QByteArray svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" "
                                    "height=\"%2\" shape-rendering=\"crispEdges\">")
                         .arg(image.width())
                         .arg(image.height())
                         .toUtf8();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.alpha() == 0)
                continue;
            svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"1\" height=\"1\" fill=\"%3\"/>")
                       .arg(x)
                       .arg(y)
                       .arg(colour.name())
                       .toUtf8();
        }
    return svg + "</svg>";
}

} // namespace

// ZIP_TRUNCATE replaces any existing file. Nothing reaches the disk before zip_close.
void writeZip(const QString& path, const std::vector<TZipFixtureEntry>& entries) {
    int code = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        throw std::runtime_error("writeZip: cannot create the archive");
    for (const TZipFixtureEntry& entry : entries) {
        const QByteArray name = entry.Name.toUtf8();
        if (entry.Name.endsWith(QLatin1Char('/'))) {
            zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        // libzip reads the data at zip_close: it gets its own copy, which it frees. It takes
        // no buffer for an empty entry, so none is made.
        void* copy = nullptr;
        if (!entry.Data.isEmpty()) {
            copy = malloc(size_t(entry.Data.size()));
            memcpy(copy, entry.Data.constData(), size_t(entry.Data.size()));
        }
        // With freep set to 1, libzip frees the copy along with the source. An empty entry passes
        // a null buffer of length 0.
        zip_source_t* source =
            zip_source_buffer(archive, copy, zip_uint64_t(entry.Data.size()), copy ? 1 : 0);
        const zip_int64_t index =
            zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        // A source that was not added still belongs to the caller, so it is freed here.
        if (index < 0) {
            zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error("writeZip: cannot add " + name.toStdString());
        }
        // Compression is chosen by index after the add. Entries that are not stored keep libzip's
        // default method.
        if (entry.Stored)
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    // A failed close leaves the archive open, so it is discarded to release it.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        throw std::runtime_error("writeZip: cannot write the archive");
    }
}

namespace {

// The entry's bytes as libzip asks for them: the head, then zeros.
struct TZeroFilled {
    // The entry's first bytes; every byte beyond them is zero.
    QByteArray Head;
    // The entry's length in all.
    qint64 Size = 0;
    // The next byte to hand out; OPEN resets it to 0.
    qint64 Position = 0;
};

// libzip's callback: each command gets its answer from the return value, and -1 means failure.
zip_int64_t zeroFilledSource(void* user, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    auto* entry = static_cast<TZeroFilled*>(user);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        entry->Position = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // The count is clamped to what remains, so a read at the end returns 0, which ends the
        // data. With Size 10 and Position 8, a request of 4096 returns 2.
        const qint64 count = std::min<qint64>(qint64(length), entry->Size - entry->Position);
        auto* out = static_cast<char*>(data);
        std::memset(out, 0, size_t(count));
        // Head bytes overwrite the zeros where this read overlaps the head. With a 5-byte head,
        // Position 3 and count 100, 2 bytes come from the head and 98 are zero.
        const qint64 fromHead = std::clamp<qint64>(entry->Head.size() - entry->Position, 0, count);
        std::memcpy(out, entry->Head.constData() + entry->Position, size_t(fromHead));
        entry->Position += count;
        return count;
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->size = zip_uint64_t(entry->Size);
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return 2 * sizeof(int);
    case ZIP_SOURCE_FREE:
        // The TZeroFilled made in writeZeroFilledZip is owned by the source and deleted here.
        delete entry;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // The list of answered commands ends with -1.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
    default:
        return -1;
    }
}

// A PNG chunk: its data length as 4 big-endian bytes, the type, the data, then a CRC-32 over the
// type and data. 13 bytes of IHDR data make 25 bytes in all.
void appendPngChunk(QByteArray& out, const char* type, const QByteArray& data) {
    char length[4];
    qToBigEndian<quint32>(quint32(data.size()), length);
    out.append(length, 4);
    const QByteArray typed = QByteArray(type, 4) + data;
    out.append(typed);
    char crc[4];
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))),
        crc);
    out.append(crc, 4);
}

} // namespace

void writeZeroFilledZip(const QString& path, const QString& entryName, const QByteArray& head,
                        qint64 size) {
    int code = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        throw std::runtime_error("writeZeroFilledZip: cannot create the archive");
    // Once the source exists it owns the entry; the entry is deleted here only when no source was
    // made.
    auto* entry = new TZeroFilled{head, size};
    zip_source_t* source = zip_source_function(archive, zeroFilledSource, entry);
    if (!source)
        delete entry;
    if (!source ||
        zip_file_add(archive, entryName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        zip_discard(archive);
        throw std::runtime_error("writeZeroFilledZip: cannot add the entry");
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        throw std::runtime_error("writeZeroFilledZip: cannot write the archive");
    }
}

// IHDR holds width and height big-endian, then depth and colour type. Compression, filter and
// interlace stay 0.
QByteArray pngHeader(QSize size) {
    QByteArray header("\x89PNG\r\n\x1A\n", 8);
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(quint32(size.width()), ihdr.data());
    qToBigEndian<quint32>(quint32(size.height()), ihdr.data() + 4);
    ihdr[8] = 8; // bit depth
    ihdr[9] = 6; // RGBA
    appendPngChunk(header, "IHDR", ihdr);
    // A reader looks at every chunk up to the pixels' first: it finds them next.
    header.append("\x40\x00\x00\x00IDAT", 8);
    return header;
}

// Reads the whole file and patches each header whose name matches. Bytes that only look like a
// signature are passed over by the name check. The file must end up with exactly two patches in
// all.
void setDeclaredSize(const QString& path, const QString& entryName, quint32 size) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        throw std::runtime_error("setDeclaredSize: cannot open the archive");
    QByteArray bytes = file.readAll();
    const QByteArray name = entryName.toUtf8();
    // signature, offset of the size field, offset of the name length, offset of the name
    const struct {
        const char* Signature;
        qsizetype Size, NameLength, Name;
    } headers[] = {{"PK\x03\x04", 22, 26, 30}, {"PK\x01\x02", 24, 28, 46}};
    int patched = 0;
    for (const auto& header : headers) {
        for (qsizetype at = bytes.indexOf(header.Signature); at >= 0;
             at = bytes.indexOf(header.Signature, at + 4)) {
            const quint16 length =
                qFromLittleEndian<quint16>(bytes.constData() + at + header.NameLength);
            if (bytes.mid(at + header.Name, length) != name)
                continue;
            qToLittleEndian<quint32>(size, bytes.data() + at + header.Size);
            ++patched;
        }
    }
    if (patched != 2)
        throw std::runtime_error("setDeclaredSize: entry not found in both headers");
    // The length is unchanged, so writing from the start replaces every byte and needs no
    // truncation.
    file.seek(0);
    file.write(bytes);
}

// GIF and SVG are built here; other formats go to Qt's writers at quality 100. "jpg" is renamed to
// Qt's "jpeg". An extension Qt cannot write throws. The match is case-sensitive.
QByteArray pictureFile(const QImage& image, const QString& extension) {
    if (extension == QLatin1String("gif"))
        return gifFile(image);
    if (extension == QLatin1String("svg"))
        return svgFile(image);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QByteArray format = extension == QLatin1String("jpg") ? "jpeg" : extension.toLatin1();
    if (!image.save(&buffer, format.constData(), 100))
        throw std::runtime_error("pictureFile: cannot write " + format.toStdString());
    return bytes;
}

QByteArray entryPicture(const TPictureEntry& entry) {
    // An empty size gives an entry of zero bytes.
    if (entry.Size.isEmpty())
        return {};
    // The format is the text after the last dot, lowercased: "scan.PNG" gives png. A name with no
    // dot passes the whole name.
    return pictureFile(makePage(entry.Size.width(), entry.Size.height(), Qt::darkCyan),
                       entry.Name.section('.', -1).toLower());
}

// Keeps the order of the list; no entry is stored uncompressed.
std::vector<TZipFixtureEntry> pictureEntries(const TPictureEntries& entries) {
    std::vector<TZipFixtureEntry> result;
    for (const TPictureEntry& entry : entries)
        result.push_back({entry.Name, entryPicture(entry)});
    return result;
}
