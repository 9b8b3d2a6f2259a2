// 7z and tar archives through libarchive's writer; RAR archives of stored entries by hand.
#include "tests/support/ArchiveFixtures.h"

#include <QFile>
#include <QtEndian>

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

void check(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(what);
}

void writeWithLibarchive(const QString& path, TArchiveFormat format,
                         const std::vector<TArchiveFixtureEntry>& entries) {
    // The writer is freed by the unique_ptr when a check throws partway through.
    const std::unique_ptr<archive, decltype(&archive_write_free)> out(archive_write_new(),
                                                                      archive_write_free);
    // ustar keeps a name's bytes as they are, which the tests of odd encodings need.
    check((format == TArchiveFormat::Tar ? archive_write_set_format_ustar(out.get())
                                         : archive_write_set_format_7zip(out.get())) == ARCHIVE_OK,
          "archive format");
    // QFile::encodeName gives the path in the local file system's encoding, which is what
    // libarchive's filename open expects.
    check(archive_write_open_filename(out.get(), QFile::encodeName(path).constData()) == ARCHIVE_OK,
          "archive open");
    for (const TArchiveFixtureEntry& fixture : entries) {
        const std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(
            archive_entry_new(), archive_entry_free);
        const bool folder = fixture.Name.endsWith('/');
        archive_entry_copy_pathname(entry.get(), fixture.Name.constData());
        archive_entry_set_filetype(entry.get(), folder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry.get(), folder ? 0755 : 0644);
        archive_entry_set_size(entry.get(), folder ? 0 : fixture.Data.size());
        // Any result from ARCHIVE_WARN up is accepted; only a failure throws.
        check(archive_write_header(out.get(), entry.get()) >= ARCHIVE_WARN, "archive header");
        // An empty file or a folder writes no data at all; its header alone declares a size of 0.
        if (!folder && !fixture.Data.isEmpty())
            check(archive_write_data(out.get(), fixture.Data.constData(),
                                     size_t(fixture.Data.size())) == fixture.Data.size(),
                  "archive data");
    }
    // Errors from the final writes of the archive show only when it is closed, so the close is
    // checked too.
    check(archive_write_close(out.get()) == ARCHIVE_OK, "archive close");
}

// A seed of 0 gives the plain CRC-32 of the bytes, which both RAR versions use.
quint32 crc32Of(const QByteArray& bytes) {
    return quint32(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

// qToLittleEndian stores the bytes in little-endian order whatever the host's order is.
template <typename T> void appendLittle(QByteArray& out, T value) {
    char bytes[sizeof(T)];
    qToLittleEndian<T>(value, bytes);
    out.append(bytes, sizeof(T));
}

// RAR 1.5 to 4.x: blocks with a 16-bit CRC (the low half of the CRC-32 of the block from its type).
QByteArray rar4Block(quint8 type, quint16 flags, const QByteArray& rest) {
    // The size field counts the whole header: 2 CRC bytes, 1 type, 2 flags and 2 size bytes make
    // the 7, plus the rest; for example, 6 bytes of rest give a size of 13.
    QByteArray block;
    block.append(char(type));
    appendLittle<quint16>(block, flags);
    appendLittle<quint16>(block, quint16(7 + rest.size()));
    block.append(rest);
    QByteArray whole;
    // The CRC is taken over the block from its type byte on, so it leaves out its own two bytes
    // and is put in front only afterwards.
    appendLittle<quint16>(whole, quint16(crc32Of(block) & 0xFFFF));
    return whole + block;
}

QByteArray rar4(const std::vector<TArchiveFixtureEntry>& entries) {
    // The long-block flag marks a header followed by data, whose packed size is the first field of
    // the rest; 0x00E0 in the flags marks a folder entry.
    constexpr quint16 kLongBlock = 0x8000;
    constexpr quint16 kFolder = 0x00E0;
    // The explicit length keeps the marker's final zero byte, which a C string would drop.
    QByteArray out("Rar!\x1A\x07\x00", 7);
    // The main archive header has type 0x73 and six zero bytes.
    out += rar4Block(0x73, 0, QByteArray(6, '\0'));
    for (const TArchiveFixtureEntry& entry : entries) {
        const bool folder = entry.Name.endsWith('/');
        // The name is stored without its trailing slash; the flags and attributes are what mark it
        // as a folder.
        const QByteArray name = folder ? entry.Name.chopped(1) : entry.Name;
        QByteArray file;
        // Stored entries are not compressed, so the packed and unpacked sizes are the same.
        appendLittle<quint32>(file, quint32(entry.Data.size())); // packed size
        appendLittle<quint32>(file, quint32(entry.Data.size())); // unpacked size
        file.append(char(0));                                    // made on MS-DOS/Windows
        appendLittle<quint32>(file, crc32Of(entry.Data));
        appendLittle<quint32>(file, 0x5A210000); // 2025-01-01 as a DOS time
        file.append(char(20));                   // version to unpack
        file.append(char(0x30));                 // stored
        appendLittle<quint16>(file, quint16(name.size()));
        appendLittle<quint32>(file, folder ? 0x10 : 0x20); // attributes
        file.append(name);
        out += rar4Block(0x74, kLongBlock | (folder ? kFolder : 0), file);
        // Each entry's data follows its header directly.
        out += entry.Data;
    }
    // The archive ends with a block of type 0x7B.
    out += rar4Block(0x7B, 0x4000, {});
    return out;
}

// RAR 5: variable-length integers, 7 bits a byte, lowest first.
void appendVint(QByteArray& out, quint64 value) {
    // The do-while writes one byte even for 0. For example, 300 (0x12C) gives 0xAC (its low seven
    // bits with the continuation bit set), then 0x02.
    do {
        quint8 byte = value & 0x7F;
        value >>= 7;
        if (value)
            byte |= 0x80;
        out.append(char(byte));
    } while (value);
}

QByteArray rar5Header(const QByteArray& fields) {
    // The size field counts only the fields, not itself nor the CRC, and the CRC-32 covers both
    // the size field and the fields.
    QByteArray sized;
    appendVint(sized, quint64(fields.size()));
    sized += fields;
    QByteArray out;
    appendLittle<quint32>(out, crc32Of(sized));
    return out + sized;
}

QByteArray rar5(const std::vector<TArchiveFixtureEntry>& entries) {
    // The explicit length keeps the signature's two zero bytes.
    QByteArray out("Rar!\x1A\x07\x01\x00", 8);
    QByteArray main;
    appendVint(main, 1); // main archive header
    appendVint(main, 0); // header flags
    appendVint(main, 0); // archive flags
    out += rar5Header(main);
    for (const TArchiveFixtureEntry& entry : entries) {
        const bool folder = entry.Name.endsWith('/');
        const QByteArray name = folder ? entry.Name.chopped(1) : entry.Name;
        QByteArray file;
        appendVint(file, 2);      // file header
        // This flag declares the data-size field that follows, which gives the stored entry's
        // length.
        appendVint(file, 0x0002); // a data area follows
        appendVint(file, quint64(entry.Data.size()));
        appendVint(file, folder ? 0x0001 : 0x0004); // folder, or a CRC-32 of the data is given
        appendVint(file, quint64(entry.Data.size()));
        appendVint(file, folder ? 0x10 : 0x20); // attributes
        // The CRC is written only for files, matching the 0x0004 flag above; the fields are read
        // by position, so their order must not change.
        if (!folder)
            appendLittle<quint32>(file, crc32Of(entry.Data));
        appendVint(file, 0); // version 0, not solid, stored
        appendVint(file, 0); // made on Windows
        appendVint(file, quint64(name.size()));
        file += name;
        out += rar5Header(file) + entry.Data;
    }
    // The end-of-archive header is type 5, with its header flags and archive-end flags both 0.
    QByteArray end;
    appendVint(end, 5); // end of archive
    appendVint(end, 0);
    appendVint(end, 0);
    return out + rar5Header(end);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    // Truncate makes a rewrite replace a longer earlier file completely; a failed open or a short
    // write throws.
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
              file.write(bytes) == bytes.size(),
          "archive file");
}

} // namespace

void writeArchive(const QString& path, TArchiveFormat format,
                  const std::vector<TArchiveFixtureEntry>& entries) {
    // Tar and 7z go through libarchive; both RAR formats are built in memory and written as a
    // whole.
    switch (format) {
    case TArchiveFormat::Tar:
    case TArchiveFormat::SevenZip:
        writeWithLibarchive(path, format, entries);
        break;
    case TArchiveFormat::Rar4:
        writeFile(path, rar4(entries));
        break;
    case TArchiveFormat::Rar5:
        writeFile(path, rar5(entries));
        break;
    }
}

QString archiveExtension(TArchiveFormat format) {
    switch (format) {
    case TArchiveFormat::Tar:
        return QStringLiteral(".cbt");
    case TArchiveFormat::SevenZip:
        return QStringLiteral(".cb7");
    case TArchiveFormat::Rar4:
        return QStringLiteral(".cbr");
    case TArchiveFormat::Rar5:
        return QStringLiteral(".rar");
    }
    // Reached only by a value outside the four listed formats.
    return {};
}

void setTarDeclaredSize(const QString& path, const QByteArray& entryName, qint64 size) {
    constexpr qsizetype kBlock = 512;
    QFile file(path);
    check(file.open(QIODevice::ReadWrite), "tar file");
    QByteArray bytes = file.readAll();
    // Every 512-byte block is tried in turn, and the first whose 100-byte name field starts with
    // the entry name and a NUL is rewritten.
    for (qsizetype at = 0; at + kBlock <= bytes.size(); at += kBlock) {
        if (QByteArray(bytes.constData() + at, 100).startsWith(entryName + '\0')) {
            // The size field at offset 124 takes 11 octal digits; a size of 10, for example,
            // becomes "00000000012". A size of 8^11 or more needs 12 digits and throws.
            const QByteArray octal = QByteArray::number(size, 8).rightJustified(11, '0');
            check(octal.size() == 11, "tar size too large");
            memcpy(bytes.data() + at + 124, octal.constData(), 11);
            // While the sum is taken, the checksum field at 148 counts as eight spaces. The result
            // is then written as six octal digits and a NUL, and the field's eighth byte stays a
            // space.
            memset(bytes.data() + at + 148, ' ', 8);
            unsigned sum = 0;
            for (qsizetype i = 0; i < kBlock; ++i)
                sum += quint8(bytes[at + i]);
            const QByteArray checksum = QByteArray::number(sum, 8).rightJustified(6, '0');
            memcpy(bytes.data() + at + 148, checksum.constData(), 6);
            bytes[at + 154] = '\0';
            // The buffer keeps the file's length, so rewriting from offset 0 replaces every byte
            // in place.
            file.seek(0);
            check(file.write(bytes) == bytes.size(), "tar write");
            return;
        }
    }
    throw std::runtime_error("no such tar entry");
}
