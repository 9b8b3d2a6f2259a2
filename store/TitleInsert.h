// Writing one new title on a connection of its own: the numbers read and the rows written inside
// one write transaction, all of them or none, for a worker that must not see the database types.
#pragma once

#include "store/PageRow.h"

#include <QString>

#include <memory>

// The largest numbers in the file when the new title's transaction began.
struct TTitleMaxima {
    qint64 Pages = 0;
    qint64 LargestId = 0;
    qint64 LargestTitleId = 0;
};

// A lock of another program that outlasts the wait raises EStoreBusyError from every step, a file
// without write permission EStoreReadOnlyError from the constructor (both in store/PageStore.h).
class TTitleInsert {
public:
    // Opens the connection; the file is not locked yet.
    explicit TTitleInsert(const QString& databasePath);
    // Rolls back whatever was not committed.
    ~TTitleInsert();
    TTitleInsert(const TTitleInsert&) = delete;
    TTitleInsert& operator=(const TTitleInsert&) = delete;

    // Takes the write lock and opens the transaction; the numbers are read inside it, so no other
    // writer can take them.
    TTitleMaxima Begin();
    bool Begun() const;
    void Add(const TPageRow& row);
    void Commit();

private:
    struct TConnection;
    QString FPath;
    std::unique_ptr<TConnection> FConnection;
};
