// Fetches the page rows of one title on a connection of its own, interruptible.
#include "store/TitleFetch.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QScopeGuard>

#include <sqlite3.h>

namespace {
// The page list only: images are read by id when a page is shown.
constexpr const char* kTitleRows = "select id, page_id, title_id, title, subimage"
                                   " from pdfdatabase where title = :title order by page_id";
} // namespace

TTitleFetch::TTitleFetch(QString databasePath)
    : FPath(std::move(databasePath)) {}

std::vector<TPageRow> TTitleFetch::Run(const QString& title) {
    SQLite::Database db = openStoreConnection(FPath, SQLite::OPEN_READONLY);
    {
        const std::lock_guard lock(FHandleMutex);
        // Publishing the handle lets Abort, on another thread, interrupt this connection's running
        // statement; the mutex keeps Abort from reading the pointer while it is being set or
        // cleared.
        FHandle = db.getHandle();
    }
    // The guard is declared after db, so it is destroyed first: the handle is cleared before the
    // connection closes, and Abort never interrupts a closed connection.
    const auto forgetHandle = qScopeGuard([this] {
        const std::lock_guard lock(FHandleMutex);
        FHandle = nullptr;
    });

    std::vector<TPageRow> rows;
    try {
        SQLite::Statement query(db, kTitleRows);
        query.bind(":title", title.toStdString());
        // The flag is checked before each step, so an abort that lands between two rows stops the
        // loop without an interrupt.
        while (!FAborted && query.executeStep()) {
            rows.push_back({query.getColumn(0).getInt(),
                            query.getColumn(1).getInt(),
                            {},
                            query.getColumn(2).getInt(),
                            QString::fromUtf8(query.getColumn(3).getText()),
                            query.getColumn(4).getInt()});
        }
    } catch (const SQLite::Exception&) {
        // After Abort, sqlite3_interrupt makes the step throw; that error becomes EFetchAborted,
        // while any other database error passes on unchanged.
        if (FAborted)
            throw EFetchAborted();
        throw;
    }
    if (FAborted)
        throw EFetchAborted();
    return rows;
}

void TTitleFetch::Abort() {
    // The flag is set before the interrupt, so when Run sees the interrupt error it also sees the
    // flag. An abort that comes before Run has published its handle still stops Run at its first
    // check.
    FAborted = true;
    const std::lock_guard lock(FHandleMutex);
    if (FHandle)
        sqlite3_interrupt(FHandle);
}
