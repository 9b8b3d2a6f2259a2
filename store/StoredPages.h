// Stored page bytes read by row ID on a read-only connection of the calling thread, so that a
// worker can read a page's head (for a cache key) without reading the whole image.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

struct sqlite3_blob;
namespace SQLite {
class Database;
}

class TStoredPageReader {
public:
    // Opens its own read-only connection to the database file; raises on failure.
    explicit TStoredPageReader(const QString& databasePath);
    ~TStoredPageReader();
    TStoredPageReader(const TStoredPageReader&) = delete;
    TStoredPageReader& operator=(const TStoredPageReader&) = delete;

    // Makes the IMAGE of the row with this ID the one read; false when the row is gone.
    bool Open(qint32 id);
    // Length of the open image; 0 when none is open.
    int Size() const;
    // The first bytes of the open image (all of it when it is shorter); empty on a read error.
    QByteArray Head(int bytes) const;
    QByteArray All() const { return Head(Size()); }
    // Lets the image go: an open one keeps the file's read lock.
    void Close();

private:
    std::unique_ptr<SQLite::Database> FDb;
    sqlite3_blob* FBlob = nullptr;
};
