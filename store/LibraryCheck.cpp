// The library check: integrity check, then every page's stored image decoded on the page service.
#include "store/LibraryCheck.h"

#include "store/PageImage.h"
#include "store/PageService.h"
#include "store/PageStore.h"

#include <QFuture>
#include <QScopeGuard>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <deque>
#include <utility>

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

// Empty when the stored bytes decode; else why they do not.
QString decodeFailure(const QByteArray& stored) {
    try {
        decodePageImage(stored);
        return {};
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

// The page's decoding as a job of the page service, or at once when the row gives no bytes.
QFuture<QString> decoding(SQLite::Statement& image, const TPageEntry& page) {
    image.reset();
    image.bind(":id", static_cast<int64_t>(page.Id));
    if (!image.executeStep())
        return QtFuture::makeReadyFuture(QStringLiteral("the row is gone"));
    if (image.getColumn(0).isNull())
        return QtFuture::makeReadyFuture(QStringLiteral("no image is stored"));
    return TPageService::Instance().Run(decodeFailure, blobBytes(image.getColumn(0)));
}

// Pages are read one after the other on the check's connection and decoded side by side, a few
// at a time, their answers collected in page order.
class TDecoders {
public:
    TDecoders(TLibraryCheck& result, qint64 total, const TTaskEvents& events)
        : FResult(result)
        , FTotal(total)
        , FEvents(events) {}

    void Add(const TPageEntry& page, QFuture<QString> job) {
        FRunning.push_back({page, std::move(job)});
        if (int(FRunning.size()) >= kDecodersAtOnce)
            CollectFirst();
    }
    void CollectAll() {
        while (!FRunning.empty())
            CollectFirst();
    }

private:
    void CollectFirst() {
        auto [page, job] = std::move(FRunning.front());
        FRunning.pop_front();
        QString failure;
        {
            const TPageService::TWaiting waiting;
            failure = job.result();
        }
        if (!failure.isEmpty())
            FResult.BadPages.push_back({page.Title, page.PageId, failure});
        FEvents.Report(++FResult.PagesChecked, FTotal);
    }

    // One per core, never more than four: each holds a whole page.
    const int kDecodersAtOnce = std::clamp(QThread::idealThreadCount(), 1, 4);
    TLibraryCheck& FResult;
    qint64 FTotal;
    const TTaskEvents& FEvents;
    std::deque<std::pair<TPageEntry, QFuture<QString>>> FRunning;
};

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
    TDecoders decoders(result, total, events);
    for (const TPageEntry& page : pages) {
        events.StopIfCancelled();
        try {
            decoders.Add(page, decoding(image, page));
        } catch (const SQLite::Exception& e) {
            raiseIfLocked(e, databasePath);
            decoders.Add(page, QtFuture::makeReadyFuture(QString::fromUtf8(e.what())));
        }
    }
    decoders.CollectAll();
    return result;
}
