// Writing one new title on a connection of its own: the numbers read and the rows written inside
// one write transaction, all of them or none, for a worker that must not see the database types.
#pragma once

#include "store/PageRow.h"

#include <QString>

#include <memory>
#include <stdexcept>

// Another writer stored a title of that name (letter case ignored) before this one's transaction
// began; nothing was written, and the import is refused as a listed title is: without a word.
class ETitleTakenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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
    // writer can take them. Raises ETitleTakenError, and rolls back, when a row of the title
    // exists already.
    TTitleMaxima Begin(const QString& title);
    bool Begun() const;
    void Add(const TPageRow& row);
    void Commit();

private:
    struct TConnection;
    QString FPath;
    std::unique_ptr<TConnection> FConnection;
};
