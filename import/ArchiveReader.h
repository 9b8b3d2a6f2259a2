// Reading RAR (v4 and v5), 7z and tar archives with libarchive: the entries from their headers,
// and walks through the entries' data in the archive's order. Entry names are only ever shown,
// never used as paths.
#pragma once

#include "import/PictureHead.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <stdexcept>

// The archive cannot be opened, or a header cannot be read (damaged, truncated, not an archive).
class EArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One entry's data cannot be read: damaged, encrypted, or packed by a method libarchive lacks.
class EArchiveEntryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An entry declares or holds more bytes than its page picture can be.
class EArchiveEntryTooLargeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TArchiveEntry {
    enum class TKind { File, Folder, Other };
    // Position in the archive's order, from 0.
    int Index = 0;
    // Readable whatever the archive's encoding; a folder's ends with "/".
    QString Name;
    TKind Kind = TKind::Other;
    // -1 when the header does not say.
    qint64 DeclaredSize = -1;
};

// A name as an archive stores it, made readable: UTF-8 when it is valid UTF-8, else Shift_JIS
// (archives made on Japanese Windows) when it decodes as such, else Latin-1.
QString readableEntryName(const QByteArray& stored);

class TArchiveReader {
public:
    // Gives the entry and a reader of its data; returns false to end the walk.
    using TVisit = std::function<bool(const TArchiveEntry& entry, const TReadBlock& read)>;

    explicit TArchiveReader(QString fileName);

    // Every entry, read from the headers only.
    QList<TArchiveEntry> Entries() const;
    // Visits the entries in the archive's order; data a visit leaves unread is skipped.
    void Walk(const TVisit& visit) const;

private:
    QString FFileName;
};
