// Reading a ZIP archive with libzip: entry names in central-directory order, one entry's data,
// and extraction of every entry into a folder with a progress call per written file.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

#include "import/PictureHead.h"
#include "store/PageImage.h"

#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>

class QFile;
struct zip;

// The archive cannot be opened or its directory read (not a ZIP file, damaged, missing).
class EZipArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One entry's data cannot be read: damaged data, a failed checksum, an unknown method.
class EZipEntryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An entry declares or holds more bytes than any page picture can be.
class EZipEntryTooLargeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Extraction would write more than the archive's pictures declare, or more than the disk holds.
class EZipUnpackLimitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The folder's disk has less free space than the extraction needs.
class EExtractSpaceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An extracted file or folder cannot be written.
class EExtractWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raises EExtractSpaceError, naming the archive, when the disk of the folder has fewer than
// `needed` bytes free.
void checkFreeSpace(const QString& folder, qint64 needed, const QString& archiveName);

// Why a write into the folder failed, in words; `error` is errno right after the write.
QString writeFailureText(const QFile& out, int error, const QString& folder);

class TZipArchive {
public:
    // Called once a file entry is written: its name, its compressed size (0 when the archive
    // does not record it) and the number of bytes written.
    using TProgress = std::function<void(const QString&, qint64, qint64)>;

    // Which entries an extraction writes, and how many bytes it may write in all.
    struct TSelection {
        std::function<bool(const QString& name)> Wanted;
        qint64 Budget = std::numeric_limits<qint64>::max();
    };

    // Entries larger than maxEntrySize are refused: by default the largest file a page can be.
    explicit TZipArchive(const QString& fileName, qint64 maxEntrySize = kMaxPageBmpSize);
    ~TZipArchive();
    TZipArchive(const TZipArchive&) = delete;
    TZipArchive& operator=(const TZipArchive&) = delete;

    // Names as stored, in the order of the central directory; folders end with "/".
    QStringList EntryNames() const;
    // The decompressed data of entry `index`, its checksum verified; never more than the limit.
    QByteArray ReadEntry(qint64 index) const;
    // The same, refused once it holds more than `limit` bytes (at most the archive's limit).
    QByteArray ReadEntry(qint64 index, qint64 limit) const;
    // The picture size that the entry's header declares, found in the first kilobytes of its
    // stream: nothing beyond them is inflated. Invalid when the header declares none.
    QSize DeclaredPictureSize(qint64 index, const QByteArray& format) const;
    // Index of the first entry of that name; -1 when there is none.
    qint64 IndexOf(const QString& name) const;
    // Writes every entry below the folder (sub-folders made from "/" in the names, existing
    // files overwritten). All names and declared sizes are checked before anything is written;
    // an entry that holds more than the limit stops the extraction.
    void ExtractTo(const QString& folder, const TProgress& progress) const;
    // Writes only the wanted entries. Refused with EZipUnpackLimitError before anything is
    // written when their declared sizes exceed the budget or the folder's free space, and as soon
    // as what they hold exceeds the budget.
    void ExtractTo(const QString& folder, const TProgress& progress,
                   const TSelection& selection) const;

private:
    [[noreturn]] void Refuse(const QString& name, const QString& size) const;
    void CheckDeclaredSize(qint64 index, const QString& name) const;
    void CheckReadSize(qint64 read, qint64 limit, const QString& name) const;
    qint64 DeclaredSize(qint64 index) const;
    void CheckRoom(const QString& folder, const QStringList& names,
                   const TSelection& selection) const;

    struct TCloser {
        void operator()(zip* archive) const;
    };
    std::unique_ptr<zip, TCloser> FArchive;
    qint64 FMaxEntrySize;
    QString FFileName;
};
