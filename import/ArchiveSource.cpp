// RAR, 7z and tar archives: the first picture for the dialog, and the page images unpacked into
// the scratch folder, stored in natural order.
#include "import/ArchiveSource.h"

#include "import/ArchiveReader.h"
#include "import/ImportRules.h"
#include "import/PageEncoder.h"
#include "import/ScratchFolder.h"
#include "import/TitleWriter.h"
#include "import/ZipArchive.h"
#include "store/PageImage.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>

namespace {

// Size of the buffer `readRest` reuses for each read, so an entry's data goes to the file or to
// memory in pieces of at most 256 KiB.
constexpr qint64 kReadBlock = 256 * 1024;

// Built from the headers alone by `pagesOf`; both the preview and the unpacking start from it.
struct TPages {
    // Page image entries in natural order of their names.
    QList<TArchiveEntry> Pages;
    // Every entry's name, folders ending with "/", for the skipped entries' report.
    QStringList Names;
};

// Keeps only file entries with a page image name. `names` runs parallel to `pages`, so each index
// that `naturalPageOrderIndices` returns picks the matching entry. If it returns 1, 0, the second
// page entry comes first in `Pages`.
TPages pagesOf(const QList<TArchiveEntry>& entries) {
    TPages found;
    QStringList names;
    QList<TArchiveEntry> pages;
    for (const TArchiveEntry& entry : entries) {
        found.Names << entry.Name;
        if (entry.Kind == TArchiveEntry::TKind::File && isPageImageName(entry.Name)) {
            pages << entry;
            names << entry.Name;
        }
    }
    for (const qsizetype index : naturalPageOrderIndices(names))
        found.Pages << pages[index];
    return found;
}

// Never returns, so `checkDeclaredSize` needs no result of its own; the message gives both the
// declared size and the limit.
[[noreturn]] void refuseSize(const TArchiveEntry& entry, const QString& fileName) {
    throw EArchiveEntryTooLargeError(
        QStringLiteral("The archive entry \"%1\" of %2 declares %3 bytes, more than a page picture "
                       "can be (%4 bytes); nothing was imported.")
            .arg(entry.Name, fileName)
            .arg(entry.DeclaredSize)
            .arg(kMaxPageBmpSize)
            .toStdString());
}

// A header declaring more than any page can be is refused before a byte of the entry is read.
void checkDeclaredSize(const TArchiveEntry& entry, const QString& fileName) {
    // A header that does not say gives -1, which passes here; such an entry is still bounded later
    // by what its picture declares.
    if (entry.DeclaredSize > kMaxPageBmpSize)
        refuseSize(entry, fileName);
}

// The picture's size from the start of the entry (kept in `head`), checked; returns the most
// bytes the whole entry may hold.
qint64 measuredBound(const TArchiveEntry& entry, const TReadBlock& read, const QString& fileName,
                     QByteArray& head) {
    // The declared size is refused before anything is read; the bytes `declaredPictureSize`
    // consumes are kept in `head`, because the reader cannot give them again.
    checkDeclaredSize(entry, fileName);
    const QByteArray format = pageImageFormat(entry.Name);
    const QSize size =
        checkedPictureSize(declaredPictureSize(read, format, head), entry.Name, fileName);
    return pictureUnpackBound(size, format);
}

// Reads the rest of the entry after its head, never more than `bound` bytes in all.
void readRest(const TArchiveEntry& entry, const TReadBlock& read, const QString& fileName,
              qint64 headSize, qint64 bound, const std::function<void(const char*, qint64)>& take) {
    // Uninitialised because only the `got` bytes of each read are ever passed on.
    QByteArray block(kReadBlock, Qt::Uninitialized);
    // The head already read counts toward the bound, so the bound covers the whole entry and not
    // just the rest.
    qint64 total = headSize;
    // Ends when `read` gives 0. With a bound of 1,000,000, a head of 64 and full blocks, the total
    // is 786,496 after three blocks; the fourth brings it to 1,048,640, which throws before that
    // block is taken.
    while (const qint64 got = read(block.data(), block.size())) {
        total += got;
        if (total > bound)
            throw EArchiveEntryTooLargeError(
                QStringLiteral("The archive entry \"%1\" of %2 holds more than its picture "
                               "declares (%3 bytes); nothing was imported.")
                    .arg(entry.Name, fileName)
                    .arg(bound)
                    .toStdString());
        take(block.constData(), got);
    }
}

// What the pages' headers declare must fit on the disk before anything is unpacked.
void checkRoom(const QList<TArchiveEntry>& pages, const QString& folder, const QString& fileName) {
    // An undeclared size (-1) counts as 0. Each page is also refused on its own when it declares
    // more than a page can be, so every term stays within `kMaxPageBmpSize`.
    qint64 declared = 0;
    for (const TArchiveEntry& page : pages) {
        checkDeclaredSize(page, fileName);
        declared += std::max<qint64>(page.DeclaredSize, 0);
    }
    // Only the archive's own file name, without its folder, goes into the message.
    checkFreeSpace(folder, declared, QFileInfo(fileName).fileName());
}

// Pictures are unpacked under names made from their page number: an entry's own name never
// becomes a path.
QString pagePath(const QString& folder, int page, const QString& entryName) {
    // The field width is a minimum: page 7 becomes "000007" followed by the entry's extension, and
    // page 1234567 keeps all seven digits.
    return QStringLiteral("%1/%2%3")
        .arg(folder)
        .arg(page, 6, 10, QLatin1Char('0'))
        .arg(fileExtension(entryName));
}

void unpackPage(const TArchiveEntry& entry, const TReadBlock& read, const QString& path,
                const QString& fileName, const QString& folder) {
    // Filled by `measuredBound` and written out first, ahead of the rest of the entry.
    QByteArray head;
    const qint64 bound = measuredBound(entry, read, fileName, head);
    QFile out(path);
    // `NewOnly` makes the open fail on an existing file, so no page overwrites another.
    // `Unbuffered` makes each write reach the file at once, so a full disk shows at that write.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        throw EExtractWriteError(QStringLiteral("The file %1 cannot be written: %2")
                                     .arg(path, out.errorString())
                                     .toStdString());
    const auto write = [&](const char* data, qint64 size) {
        // Cleared so that any errno read after a short write comes from this write alone.
        errno = 0;
        if (out.write(data, size) == size)
            return;
        const int error = errno;
        throw EExtractWriteError(
            QStringLiteral("The entry \"%1\" of the archive %2 cannot be unpacked to %3: %4. "
                           "Nothing was imported.")
                .arg(entry.Name, fileName, path, writeFailureText(out, error, folder))
                .toStdString());
    };
    write(head.constData(), head.size());
    readRest(entry, read, fileName, head.size(), bound, write);
}

// The decoder's error names the entry, not the file it was unpacked to.
void addPicture(TTitleWriter& writer, const QString& path, const QString& entryName,
                const QString& fileName) {
    // The picture's path is replaced in the decoder's message with the entry's name and the
    // archive's name.
    try {
        writer.AddPicture(path);
    } catch (const EPictureDecodeError& e) {
        throw EPictureDecodeError(
            QString::fromUtf8(e.what())
                .replace(path, QStringLiteral("\"%1\" of the archive %2").arg(entryName, fileName))
                .toStdString());
    }
}

class TArchiveProduction final : public TPageProduction {
public:
    explicit TArchiveProduction(const TImportRequest& request)
        : FFileName(request.FileName) {}
    TImportResult Produce(TTitleWriter& writer, const TImportEvents& events) override {
        // The scratch folder lives only for this call, and every unpacked page is handed to the
        // writer within it.
        const TImportFolder folder;
        return importArchivePages(FFileName, folder.Path(), writer, events);
    }

private:
    QString FFileName;
};

} // namespace

TUnpackedPages unpackArchivePages(const QString& fileName, const QString& folder,
                                  const TImportEvents& events) {
    const TArchiveReader archive(fileName);
    // The order matters. The pages are counted from the headers, the folder is made, and the room
    // is checked before any entry's data is read.
    const TPages found = pagesOf(archive.Entries());
    reportEvent(events.Total, int(found.Pages.size()));
    makeScratchFolder(folder);
    checkRoom(found.Pages, folder, fileName);
    QHash<int, int> pageOfEntry;
    // Skipped entries are worked out from every entry's name, not only from the pages.
    TUnpackedPages unpacked{{}, {}, skippedEntries(found.Names)};
    // Page numbers follow natural order, while the walk follows the archive's order. The map sends
    // each entry's `Index` to the file already named for its page.
    for (int page = 0; page < found.Pages.size(); ++page) {
        pageOfEntry.insert(found.Pages[page].Index, page);
        unpacked.Files << pagePath(folder, page, found.Pages[page].Name);
        unpacked.Names << found.Pages[page].Name;
    }
    int done = 0;
    archive.Walk([&](const TArchiveEntry& entry, const TReadBlock& read) {
        const auto page = pageOfEntry.constFind(entry.Index);
        // An entry that is no page is passed over; its unread data is skipped by the walk.
        if (page == pageOfEntry.cend())
            return true;
        stopWhenCancelled(events);
        unpackPage(entry, read, unpacked.Files[*page], fileName, folder);
        reportEvent(events.Rendered, ++done);
        // Returning false ends the walk once every page is unpacked, so entries after the last
        // page are not read.
        return done < found.Pages.size();
    });
    // Fewer pages met in the walk than the headers listed means the archive no longer matches its
    // headers.
    if (done < found.Pages.size())
        throw EArchiveError(QStringLiteral("The archive %1 changed while it was imported; "
                                           "nothing was imported.")
                                .arg(fileName)
                                .toStdString());
    return unpacked;
}

TImportResult importArchivePages(const QString& fileName, const QString& scratch,
                                 TTitleWriter& writer, const TImportEvents& events) {
    // Every page is unpacked before the first is handed to the writer; cancellation is asked
    // before each picture and once more at the end.
    const TUnpackedPages pages = unpackArchivePages(fileName, scratch, events);
    for (qsizetype page = 0; page < pages.Files.size(); ++page) {
        stopWhenCancelled(events);
        addPicture(writer, pages.Files[page], pages.Names[page], fileName);
    }
    stopWhenCancelled(events);
    // `NothingToImport` holds when the archive gave no page image at all.
    return {writer.PagesAdded(), writer.FirstPageSize(), pages.Files.isEmpty(), pages.Skipped};
}

bool TArchiveSource::Recognises(const QString& fileName) const {
    return isOtherArchiveName(fileName);
}

QStringList TArchiveSource::FilterPatterns() const {
    return {QStringLiteral("*.CBR"), QStringLiteral("*.RAR"), QStringLiteral("*.CB7"),
            QStringLiteral("*.7Z"),  QStringLiteral("*.CBT"), QStringLiteral("*.TAR")};
}

TSourceManners TArchiveSource::Manners() const {
    return {.RenderedMaximum = 0,
            .UsesEntries = false,
            .RebuildsTitleList = false,
            .DocumentDialog = false};
}

TSourcePreview TArchiveSource::Preview(const QString& fileName) const {
    // Only the first page in natural order is read, into memory, under the same bound as
    // unpacking.
    const TArchiveReader archive(fileName);
    const TPages found = pagesOf(archive.Entries());
    // An archive without a page image gives an empty preview rather than an error.
    if (found.Pages.isEmpty())
        return {};
    const TArchiveEntry first = found.Pages.constFirst();
    QByteArray data;
    archive.Walk([&](const TArchiveEntry& entry, const TReadBlock& read) {
        // Returning false after the first page stops the walk there. If the page is never met,
        // `data` stays empty and decoding fails below.
        if (entry.Index != first.Index)
            return true;
        const qint64 bound = measuredBound(entry, read, fileName, data);
        readRest(entry, read, fileName, data.size(), bound,
                 [&data](const char* block, qint64 size) { data.append(block, size); });
        return false;
    });
    // Called before decoding so that a large page is not refused by the image loader.
    allowLargePictures();
    QImage picture;
    if (!picture.loadFromData(data))
        throw EPictureDecodeError(QStringLiteral("The first picture \"%1\" of the archive %2 "
                                                 "cannot be decoded")
                                      .arg(first.Name, fileName)
                                      .toStdString());
    return {picture, false};
}

std::unique_ptr<TPageProduction> TArchiveSource::Prepare(const TImportRequest& request) const {
    return std::make_unique<TArchiveProduction>(request);
}
