// The library check: integrity check, then each page's stored image decoded one after the other.
#include "store/LibraryCheck.h"

#include "store/PageImage.h"
#include "store/PageStore.h"

#include <QScopeGuard>

#include <sqlite3.h>

namespace {

constexpr const char* kIntegrityCheck = "PRAGMA integrity_check";
// Rows by title and page, as the report lists them; images are read one row at a time.
constexpr const char* kPageList =
    "select id, title, page_id from pdfdatabase order by title, page_id, id";
constexpr const char* kPageImage = "select image from pdfdatabase where id = :id";
// Virtual machine steps between two looks at a cancel during the integrity check.
constexpr int kCancelLookSteps = 10000;

// A lock held longer than the wait says nothing about the file: it is told as such, not listed as
// damage.
void raiseIfLocked(const SQLite::Exception& error, const QString& path) {
    if ((error.getErrorCode() & 0xff) == SQLITE_BUSY)
        raiseStoreError(error, path);
}

struct TPageEntry {
    qint64 Id = 0;
    QString Title;
    qint32 PageId = 0;
};

QStringList integrityProblems(SQLite::Database& db, const QString& path,
                              const TTaskEvents& events) {
    sqlite3_progress_handler(
        db.getHandle(), kCancelLookSteps,
        [](void* state) { return static_cast<const TTaskEvents*>(state)->IsCancelled() ? 1 : 0; },
        const_cast<TTaskEvents*>(&events));
    const auto noHandler =
        qScopeGuard([&db] { sqlite3_progress_handler(db.getHandle(), 0, nullptr, nullptr); });
    QStringList problems;
    try {
        SQLite::Statement check(db, kIntegrityCheck);
        while (check.executeStep()) {
            const QString line = QString::fromUtf8(check.getColumn(0).getText());
            if (line != QLatin1String("ok"))
                problems << line;
        }
    } catch (const SQLite::Exception& e) {
        events.StopIfCancelled();
        raiseIfLocked(e, path);
        problems << QString::fromUtf8(e.what());
    }
    return problems;
}

std::vector<TPageEntry> pageList(SQLite::Database& db) {
    SQLite::Statement query(db, kPageList);
    std::vector<TPageEntry> pages;
    while (query.executeStep())
        pages.push_back({query.getColumn(0).getInt64(),
                         QString::fromUtf8(query.getColumn(1).getText()),
                         query.getColumn(2).getInt()});
    return pages;
}

// Empty when the page decodes; else why it does not.
QString decodeFailure(SQLite::Statement& image, const TPageEntry& page) {
    image.reset();
    image.bind(":id", static_cast<int64_t>(page.Id));
    if (!image.executeStep())
        return QStringLiteral("the row is gone");
    if (image.getColumn(0).isNull())
        return QStringLiteral("no image is stored");
    try {
        decodePageImage(blobBytes(image.getColumn(0)));
        return {};
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

} // namespace

TLibraryCheck checkLibrary(const QString& databasePath, const TTaskEvents& events) {
    SQLite::Database db = withStoreErrors(
        databasePath, [&] { return openStoreConnection(databasePath, SQLite::OPEN_READONLY); });
    TLibraryCheck result;
    result.FileProblems = integrityProblems(db, databasePath, events);
    std::vector<TPageEntry> pages;
    try {
        pages = pageList(db);
    } catch (const SQLite::Exception& e) {
        raiseIfLocked(e, databasePath);
        // The rows cannot even be listed: the file's problems say why.
        result.FileProblems << QString::fromUtf8(e.what());
        return result;
    }
    const qint64 total = qint64(pages.size());
    events.Report(0, total);
    SQLite::Statement image(db, kPageImage);
    for (const TPageEntry& page : pages) {
        events.StopIfCancelled();
        QString failure;
        try {
            failure = decodeFailure(image, page);
        } catch (const SQLite::Exception& e) {
            raiseIfLocked(e, databasePath);
            failure = QString::fromUtf8(e.what());
        }
        if (!failure.isEmpty())
            result.BadPages.push_back({page.Title, page.PageId, failure});
        events.Report(++result.PagesChecked, total);
    }
    return result;
}
