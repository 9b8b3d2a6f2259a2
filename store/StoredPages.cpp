// Stored page bytes through SQLite's incremental blob reading.
#include "store/StoredPages.h"

#include "store/PageStore.h"

#include <sqlite3.h>

#include <algorithm>

TStoredPageReader::TStoredPageReader(const QString& databasePath)
    : FDb(std::make_unique<SQLite::Database>(
          openStoreConnection(databasePath, SQLite::OPEN_READONLY))) {}

TStoredPageReader::~TStoredPageReader() {
    Close();
}

void TStoredPageReader::Close() {
    sqlite3_blob_close(FBlob);
    FBlob = nullptr;
}

bool TStoredPageReader::Open(qint32 id) {
    // Moving an open handle to another row is cheaper than opening a new one.
    if (FBlob && sqlite3_blob_reopen(FBlob, id) == SQLITE_OK)
        return true;
    Close();
    if (sqlite3_blob_open(FDb->getHandle(), "main", "pdfdatabase", "image", id, 0, &FBlob) ==
        SQLITE_OK)
        return true;
    Close();
    return false;
}

int TStoredPageReader::Size() const {
    return FBlob ? sqlite3_blob_bytes(FBlob) : 0;
}

QByteArray TStoredPageReader::Head(int bytes) const {
    QByteArray data(std::min(bytes, Size()), Qt::Uninitialized);
    if (!data.isEmpty() && sqlite3_blob_read(FBlob, data.data(), int(data.size()), 0) != SQLITE_OK)
        return {};
    return data;
}
