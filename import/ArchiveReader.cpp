// libarchive behind one walk over the entries; every failure becomes an exception naming the
// archive and the entry.
#include "import/ArchiveReader.h"

#include <QFile>
#include <QStringDecoder>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace {

// The block size libarchive reads from the file at a time: 64 × 1024 = 65536 bytes.
constexpr size_t kOpenBlock = 64 * 1024;

// With this deleter the handle is freed on every way out of Walk, including when an exception is
// thrown.
struct TArchiveFree {
    void operator()(archive* handle) const { archive_read_free(handle); }
};
using TArchiveHandle = std::unique_ptr<archive, TArchiveFree>;

// archive_error_string can return null; the fixed text stands in then.
QString archiveErrorText(archive* handle) {
    const char* text = archive_error_string(handle);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("it is damaged or cut short");
}

// Only the formats Kivaro takes, and only filters built into libarchive: none that runs another
// program.
TArchiveHandle openArchive(const QString& fileName) {
    TArchiveHandle handle(archive_read_new());
    // archive_read_new returns null when it cannot allocate.
    if (!handle)
        throw EArchiveError("libarchive cannot start: out of memory");
    archive_read_support_format_rar(handle.get());
    archive_read_support_format_rar5(handle.get());
    archive_read_support_format_7zip(handle.get());
    archive_read_support_format_tar(handle.get());
    archive_read_support_filter_gzip(handle.get());
    archive_read_support_filter_bzip2(handle.get());
    archive_read_support_filter_xz(handle.get());
    // encodeName gives the file system's 8-bit form of the name that libarchive opens.
    if (archive_read_open_filename(handle.get(), QFile::encodeName(fileName).constData(),
                                   kOpenBlock) != ARCHIVE_OK)
        throw EArchiveError(QStringLiteral("The archive %1 cannot be opened: %2")
                                .arg(fileName, archiveErrorText(handle.get()))
                                .toStdString());
    return handle;
}

// libarchive converts names by the process's locale, which may not hold them: the bytes as
// stored are the last resort.
QString entryName(archive_entry* entry) {
    if (const char* utf8 = archive_entry_pathname_utf8(entry))
        return QString::fromUtf8(utf8);
    if (const char* stored = archive_entry_pathname(entry))
        return readableEntryName(QByteArray(stored));
    if (const wchar_t* wide = archive_entry_pathname_w(entry))
        return QString::fromWCharArray(wide);
    // An entry with no name in any form gets an empty name.
    return QString();
}

// Entries other than regular files and folders (links, devices) keep the default Kind, and
// DeclaredSize is filled only when the header records a size.
TArchiveEntry describe(archive_entry* entry, int index) {
    TArchiveEntry described;
    described.Index = index;
    described.Name = entryName(entry);
    switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
        described.Kind = TArchiveEntry::TKind::File;
        break;
    case AE_IFDIR:
        described.Kind = TArchiveEntry::TKind::Folder;
        // Folder names always end in '/', so "docs" becomes "docs/" whether or not the archive
        // stores the slash.
        if (!described.Name.endsWith(QLatin1Char('/')))
            described.Name += QLatin1Char('/');
        break;
    default:
        break;
    }
    if (archive_entry_size_is_set(entry))
        described.DeclaredSize = archive_entry_size(entry);
    return described;
}

} // namespace

QString readableEntryName(const QByteArray& stored) {
    // Each decoder is strict and stateless, and the first one that decodes every byte without
    // error wins; a decoder that Qt cannot provide is skipped.
    for (const char* encoding : {"UTF-8", "Shift_JIS"}) {
        QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
        if (!decoder.isValid())
            continue;
        const QString name = decoder.decode(stored);
        if (!decoder.hasError())
            return name;
    }
    // Latin-1 maps every byte to a character, so this never fails.
    return QString::fromLatin1(stored);
}

TArchiveReader::TArchiveReader(QString fileName)
    : FFileName(std::move(fileName)) {}

QList<TArchiveEntry> TArchiveReader::Entries() const {
    QList<TArchiveEntry> entries;
    // The callback never reads data and returns true, so every header is listed.
    Walk([&entries](const TArchiveEntry& entry, const TReadBlock&) {
        entries.append(entry);
        return true;
    });
    return entries;
}

void TArchiveReader::Walk(const TVisit& visit) const {
    // The archive is opened afresh on each call, so every walk starts at the first entry; Walk and
    // Entries each read the file once.
    const TArchiveHandle handle = openArchive(FFileName);
    // Name of the last entry read, so a later header error can say where reading stopped.
    QString previous;
    for (int index = 0;; ++index) {
        archive_entry* header = nullptr;
        const int status = archive_read_next_header(handle.get(), &header);
        if (status == ARCHIVE_EOF)
            return;
        // A warning (a name libarchive could not convert, say) leaves the entry readable; a
        // damaged header (ARCHIVE_RETRY) would lose the entry without a word if read past.
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
            throw EArchiveError(
                (previous.isEmpty()
                     ? QStringLiteral("The archive %1 cannot be read: %2; nothing was imported.")
                           .arg(FFileName, archiveErrorText(handle.get()))
                     : QStringLiteral("The archive %1 cannot be read after its entry \"%2\": %3; "
                                      "nothing was imported.")
                           .arg(FFileName, previous, archiveErrorText(handle.get())))
                    .toStdString());
        const TArchiveEntry entry = describe(header, index);
        previous = entry.Name;
        // The reader captures the handle and entry by reference, so it is usable only while visit
        // runs for this entry; the next header moves libarchive past its data. It returns 0 at the
        // end of the entry's data.
        const TReadBlock read = [&](char* buffer, qint64 size) -> qint64 {
            const la_ssize_t got = archive_read_data(handle.get(), buffer, size_t(size));
            if (got < 0)
                throw EArchiveEntryError(
                    QStringLiteral("The archive entry \"%1\" of %2 cannot be read: %3; nothing "
                                   "was imported.")
                        .arg(entry.Name, FFileName, archiveErrorText(handle.get()))
                        .toStdString());
            return got;
        };
        // A visitor returning false stops the walk; the handle is freed as Walk returns.
        if (!visit(entry, read))
            return;
    }
}
