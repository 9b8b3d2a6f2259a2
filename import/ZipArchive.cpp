// libzip behind a small RAII class; every failure becomes an exception naming file or entry.
#include "import/ZipArchive.h"

#include "import/ScratchFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <zip.h>

#include <algorithm>
#include <cerrno>

namespace {

// This is the size of every read from an entry, and also the free space below which a failed write
// is blamed on a full disk.
constexpr qint64 kReadBlock = 256 * 1024;
// This is the bytes per MiB for the one-decimal figures in messages: 1572864 bytes show as "1.5".
constexpr double kMiB = 1024.0 * 1024.0;

// This lets a unique_ptr close an opened entry with zip_fclose when it leaves scope, also when a
// read throws.
struct TFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using TEntryFile = std::unique_ptr<zip_file_t, TFileCloser>;

// This turns a libzip error code, as zip_open reports it, into text, and the zip_error_t is
// released before the text is returned.
QString zipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// When libzip gives no name for the index, the result is an empty string rather than a null
// pointer.
QString entryName(zip_t* archive, zip_uint64_t index) {
    const char* name = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
    return name ? QString::fromUtf8(name) : QString();
}

[[noreturn]] void entryFailed(const QString& name, const QString& reason) {
    throw EZipEntryError(QStringLiteral("The archive entry \"%1\" cannot be read: %2")
                             .arg(name, reason)
                             .toStdString());
}

// The archive's error text is taken right after the failed open, before any other libzip call can
// replace it.
TEntryFile openEntry(zip_t* archive, zip_uint64_t index) {
    TEntryFile file(zip_fopen_index(archive, index, 0));
    if (!file)
        entryFailed(entryName(archive, index), QString::fromUtf8(zip_strerror(archive)));
    return file;
}

// Reads the next block; an error (a failed checksum shows at the end of the data) raises.
qint64 readBlock(zip_file_t* file, const QString& name, char* buffer, qint64 size) {
    // A return of 0 marks the end of the data and ends the callers' while loops.
    const zip_int64_t read = zip_fread(file, buffer, zip_uint64_t(size));
    if (read < 0)
        entryFailed(name, QString::fromUtf8(zip_file_strerror(file)));
    return read;
}

[[noreturn]] void writeFailed(const QString& path, const QString& reason) {
    throw EExtractWriteError(
        QStringLiteral("The file %1 cannot be written: %2").arg(path, reason).toStdString());
}

// mkpath also succeeds for a folder that already exists, so making a shared parent again is no
// error.
void makeFolder(const QString& path) {
    if (!QDir().mkpath(path))
        writeFailed(path, QStringLiteral("the folder cannot be made"));
}

} // namespace

// A full disk shows as a short write without an error code as often as with one, so the disk's
// free space decides as well.
QString writeFailureText(const QFile& out, int error, const QString& folder) {
    // With 100 KiB free, below the 256 KiB block, a write that failed without an errno still reads
    // "the disk is full". An invalid storage info skips that test.
    const QStorageInfo disk(folder);
    if (error == ENOSPC || error == EDQUOT || error == EFBIG ||
        (disk.isValid() && disk.bytesAvailable() < kReadBlock))
        return QStringLiteral("the disk is full");
    return out.errorString();
}

void checkFreeSpace(const QString& folder, qint64 needed, const QString& archiveName) {
    const QStorageInfo disk(folder);
    // A disk that cannot be queried lets extraction go on. With 300 MiB needed and 120.4 MiB free,
    // the message shows "300.0" and "120.4".
    if (!disk.isValid() || disk.bytesAvailable() >= needed)
        return;
    throw EExtractSpaceError(QStringLiteral("The archive %1 cannot be unpacked: its pictures need "
                                            "%2 MiB in %3, but only %4 MiB are free there; "
                                            "nothing was imported.")
                                 .arg(archiveName)
                                 .arg(needed / kMiB, 0, 'f', 1)
                                 .arg(folder)
                                 .arg(disk.bytesAvailable() / kMiB, 0, 'f', 1)
                                 .toStdString());
}

void TZipArchive::TCloser::operator()(zip* archive) const {
    // zip_discard closes the archive without writing anything back to the file.
    zip_discard(archive);
}

TZipArchive::TZipArchive(const QString& fileName, qint64 maxEntrySize)
    : FMaxEntrySize(maxEntrySize)
    , FFileName(fileName) {
    int code = 0;
    // When the open fails, code holds libzip's reason, which is turned into the message.
    zip_t* archive = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &code);
    if (!archive)
        throw EZipArchiveError(QStringLiteral("The archive %1 cannot be opened: %2")
                                   .arg(fileName, zipErrorText(code))
                                   .toStdString());
    FArchive.reset(archive);
}

TZipArchive::~TZipArchive() = default;

QStringList TZipArchive::EntryNames() const {
    // Names are collected in libzip's index order, so position i in the list is entry index i;
    // ExtractTo and CheckRoom rely on this.
    const zip_int64_t count = zip_get_num_entries(FArchive.get(), 0);
    QStringList names;
    names.reserve(qsizetype(count));
    for (zip_int64_t i = 0; i < count; ++i)
        names << entryName(FArchive.get(), zip_uint64_t(i));
    return names;
}

// The size comes as text so that it can be an exact byte count or "more than N".
[[noreturn]] void TZipArchive::Refuse(const QString& name, const QString& size) const {
    throw EZipEntryTooLargeError(
        QStringLiteral("The archive entry \"%1\" holds %2 bytes, more than a page picture can be "
                       "(%3 bytes); nothing was imported.")
            .arg(name, size)
            .arg(FMaxEntrySize)
            .toStdString());
}

// The size in the central directory: a huge entry is refused before a byte of it is read.
void TZipArchive::CheckDeclaredSize(qint64 index, const QString& name) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // When libzip gives no size, nothing is refused here; CheckReadSize still counts the inflated
    // bytes.
    if (zip_stat_index(FArchive.get(), zip_uint64_t(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE))
        return;
    if (stat.size > zip_uint64_t(FMaxEntrySize))
        Refuse(name, QString::number(stat.size));
}

// The declared size may lie: the bytes actually inflated count as well.
void TZipArchive::CheckReadSize(qint64 read, qint64 limit, const QString& name) const {
    // read is the running total for the entry. The entry limit is tested first, so with a limit of
    // 1000 and a maximum of 5000, a total of 1200 raises EZipUnpackLimitError, while 6000 raises
    // EZipEntryTooLargeError.
    if (read > FMaxEntrySize)
        Refuse(name, QStringLiteral("more than %1").arg(FMaxEntrySize));
    if (read > limit)
        throw EZipUnpackLimitError(
            QStringLiteral("The archive entry \"%1\" of %2 holds more than its picture declares "
                           "(%3 bytes); nothing was imported.")
                .arg(name, FFileName)
                .arg(limit)
                .toStdString());
}

QByteArray TZipArchive::ReadEntry(qint64 index) const {
    // The archive's own maximum is the limit, so only the entry-size test can stop this read.
    return ReadEntry(index, FMaxEntrySize);
}

QByteArray TZipArchive::ReadEntry(qint64 index, qint64 limit) const {
    const QString name = entryName(FArchive.get(), zip_uint64_t(index));
    CheckDeclaredSize(index, name);
    const TEntryFile file = openEntry(FArchive.get(), zip_uint64_t(index));
    QByteArray data;
    // One buffer is reused for every read, and it is not zero-filled because each read overwrites
    // the bytes it returns.
    QByteArray block(kReadBlock, Qt::Uninitialized);
    while (const qint64 read = readBlock(file.get(), name, block.data(), block.size())) {
        // The check comes before the append, so data never grows past either limit.
        CheckReadSize(data.size() + read, limit, name);
        data.append(block.constData(), read);
    }
    return data;
}

QSize TZipArchive::DeclaredPictureSize(qint64 index, const QByteArray& format) const {
    const QString name = entryName(FArchive.get(), zip_uint64_t(index));
    // Unlike ReadEntry, no declared-size check comes first. Read errors raise through readBlock as
    // in any read.
    const TEntryFile file = openEntry(FArchive.get(), zip_uint64_t(index));
    QByteArray head;
    return declaredPictureSize(
        [&](char* buffer, qint64 size) { return readBlock(file.get(), name, buffer, size); },
        format, head);
}

qint64 TZipArchive::IndexOf(const QString& name) const {
    // The result is -1 when no entry has that name; the name is passed as UTF-8.
    return zip_name_locate(FArchive.get(), name.toUtf8().constData(), ZIP_FL_ENC_GUESS);
}

qint64 TZipArchive::DeclaredSize(qint64 index) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(FArchive.get(), zip_uint64_t(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE))
        return 0;
    // An entry of unknown size counts as 0, and one above the limit counts as the limit: with a 10
    // MiB limit, a declared 1 GiB adds 10 MiB.
    return qint64(std::min<zip_uint64_t>(stat.size, zip_uint64_t(FMaxEntrySize)));
}

// What the wanted entries declare must fit the budget and the disk before a byte is written.
void TZipArchive::CheckRoom(const QString& folder, const QStringList& names,
                            const TSelection& selection) const {
    qint64 declared = 0;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Index i of the names is libzip's entry index, because EntryNames lists the entries in
        // index order.
        if (selection.Wanted(names[i]))
            declared += DeclaredSize(i);
    }
    // The messages name only the archive's file name, not its whole path.
    const QString archive = QFileInfo(FFileName).fileName();
    if (declared > selection.Budget)
        throw EZipUnpackLimitError(
            QStringLiteral("The archive %1 declares %2 bytes for its pictures, more than their "
                           "sizes allow (%3 bytes); nothing was imported.")
                .arg(archive)
                .arg(declared)
                .arg(selection.Budget)
                .toStdString());
    // The declared total, not the budget, is weighed against the disk's free space.
    checkFreeSpace(folder, declared, archive);
}

void TZipArchive::ExtractTo(const QString& folder, const TProgress& progress) const {
    // Every name is wanted and the budget stays at the largest qint64, so only the per-entry
    // limits apply.
    ExtractTo(folder, progress, {[](const QString&) { return true; }});
}

void TZipArchive::ExtractTo(const QString& folder, const TProgress& progress,
                            const TSelection& selection) const {
    const QStringList names = EntryNames();
    QStringList paths;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Every path is resolved and every declared size checked first, so an unsafe name or an
        // oversized entry anywhere raises before the folder or any file is made.
        paths << scratchPathOf(folder, names[i]);
        CheckDeclaredSize(i, names[i]);
    }

    // The folder is made before CheckRoom, so the free-space test queries the disk of a path that
    // exists.
    makeFolder(folder);
    CheckRoom(folder, names, selection);
    QByteArray block(kReadBlock, Qt::Uninitialized);
    qint64 unpacked = 0;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (!selection.Wanted(names[i]))
            continue;
        // A name ending in "/" is a folder entry: only the folder is made, and no progress call
        // follows.
        if (names[i].endsWith(QLatin1Char('/'))) {
            makeFolder(paths[i]);
            continue;
        }
        // Each file's parent folder is made here, since a file entry may come without an entry for
        // its folder.
        makeFolder(QFileInfo(paths[i]).absolutePath());
        const TEntryFile entry = openEntry(FArchive.get(), zip_uint64_t(i));
        QFile out(paths[i]);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            writeFailed(paths[i], out.errorString());
        const auto unpackFailed = [&] {
            // errno is captured first, before building the message can change it.
            const int error = errno;
            throw EExtractWriteError(
                QStringLiteral("The entry \"%1\" of the archive %2 cannot be unpacked to %3: %4. "
                               "Nothing was imported.")
                    .arg(names[i], FFileName, paths[i], writeFailureText(out, error, folder))
                    .toStdString());
        };
        qint64 written = 0;
        while (const qint64 read = readBlock(entry.get(), names[i], block.data(), block.size())) {
            // written counts this entry only, while unpacked counts every wanted entry so far.
            CheckReadSize(written + read, FMaxEntrySize, names[i]);
            unpacked += read;
            // This counts the bytes actually inflated, so an archive that understates its sizes is
            // still stopped at the budget.
            if (unpacked > selection.Budget)
                throw EZipUnpackLimitError(
                    QStringLiteral("The archive %1 unpacks to more than its pictures declare "
                                   "(%2 bytes, at \"%3\"); nothing was imported.")
                        .arg(QFileInfo(FFileName).fileName())
                        .arg(selection.Budget)
                        .arg(names[i])
                        .toStdString());
            // errno is cleared before each write, so a value left by earlier calls is not taken as
            // the write's cause.
            errno = 0;
            if (out.write(block.constData(), read) != read)
                unpackFailed();
            written += read;
        }
        // The flush can fail where the writes did not; errno is cleared first for the same reason.
        errno = 0;
        if (!out.flush())
            unpackFailed();
        out.close();
        zip_stat_t stat;
        zip_stat_init(&stat);
        // The compressed size is reported only when libzip marks it valid; otherwise the progress
        // call gets 0.
        const bool known = zip_stat_index(FArchive.get(), zip_uint64_t(i), 0, &stat) == 0 &&
                           (stat.valid & ZIP_STAT_COMP_SIZE);
        progress(names[i], known ? qint64(stat.comp_size) : 0, written);
    }
}
