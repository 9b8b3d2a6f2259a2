// Reading a ZIP archive with libzip: entry names in central-directory order, one entry's data,
// and extraction of every entry into a folder with a progress call per written file.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "store/PageImage.h"

#include <functional>
#include <memory>
#include <stdexcept>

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

// An extracted file or folder cannot be written.
class EExtractWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TZipArchive {
public:
    // Called once a file entry is written: its name, its compressed size (0 when the archive
    // does not record it) and the number of bytes written.
    using TProgress = std::function<void(const QString&, qint64, qint64)>;

    // Entries larger than maxEntrySize are refused: by default the largest file a page can be.
    explicit TZipArchive(const QString& fileName, qint64 maxEntrySize = kMaxPageBmpSize);
    ~TZipArchive();
    TZipArchive(const TZipArchive&) = delete;
    TZipArchive& operator=(const TZipArchive&) = delete;

    // Names as stored, in the order of the central directory; folders end with "/".
    QStringList EntryNames() const;
    // The decompressed data of entry `index`, its checksum verified; never more than the limit.
    QByteArray ReadEntry(qint64 index) const;
    // Writes every entry below the folder (sub-folders made from "/" in the names, existing
    // files overwritten). All names and declared sizes are checked before anything is written;
    // an entry that holds more than the limit stops the extraction.
    void ExtractTo(const QString& folder, const TProgress& progress) const;

private:
    [[noreturn]] void Refuse(const QString& name, const QString& size) const;
    void CheckDeclaredSize(qint64 index, const QString& name) const;
    void CheckReadSize(qint64 read, const QString& name) const;

    struct TCloser {
        void operator()(zip* archive) const;
    };
    QString FFileName;
    std::unique_ptr<zip, TCloser> FArchive;
    qint64 FMaxEntrySize;
};
