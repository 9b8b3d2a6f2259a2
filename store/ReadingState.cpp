// Table reading_state: its creation, the rows of one title, the desk's progress and deletion.
#include "store/ReadingState.h"

#include "store/PageStore.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>

namespace {

constexpr const char* kTable = "reading_state";
constexpr const char* kCreate = "create table reading_state ("
                                " TITLE_ID integer not null primary key,"
                                " PAGE_ID integer not null,"
                                " FINISHED integer not null default 0,"
                                " SHIFT_PAGE_ID integer not null default 0,"
                                " VIEW_MODE integer not null default 0)";
constexpr const char* kSelect = "select page_id, finished, shift_page_id, view_mode"
                                " from reading_state where title_id = :title_id";
// A title deleted while its state was on the way gets no row; the view mode is the later
// view's own business and is left as it is.
constexpr const char* kUpsert =
    "insert into reading_state (title_id, page_id, finished, shift_page_id)"
    " select :title_id, :page_id, :finished, :shift_page_id"
    " where exists (select 1 from pdfdatabase where title_id = :title_id)"
    " on conflict (title_id) do update set page_id = excluded.page_id,"
    " finished = excluded.finished, shift_page_id = excluded.shift_page_id";
constexpr const char* kDelete = "delete from reading_state where title_id in"
                                " (select title_id from pdfdatabase where title = :title)";
// Page counts through the title index, which reads no page image.
constexpr const char* kProgress =
    "select p.title, s.page_id, s.finished,"
    " (select max(c.page_id) from pdfdatabase c where c.title = p.title)"
    " from reading_state s join pdfdatabase p on p.title_id = s.title_id and p.page_id = 1"
    " where p.title is not null";

} // namespace

double TReadingProgress::Fraction() const {
    if (Finished)
        return 1.0;
    if (PageCount <= 0)
        return 0.0;
    return std::clamp(double(PageId) / PageCount, 0.0, 1.0);
}

bool hasReadingStateTable(SQLite::Database& db) {
    return db.tableExists(kTable);
}

void createReadingStateTable(SQLite::Database& db) {
    if (!hasReadingStateTable(db))
        db.exec(kCreate);
}

void deleteReadingStateOf(SQLite::Database& db, const QString& title) {
    if (!hasReadingStateTable(db))
        return;
    SQLite::Statement statement(db, kDelete);
    statement.bind(":title", title.toStdString());
    statement.exec();
}

std::vector<TTitleProgress> readingProgress(SQLite::Database& db) {
    std::vector<TTitleProgress> titles;
    if (!hasReadingStateTable(db))
        return titles;
    SQLite::Statement query(db, kProgress);
    while (query.executeStep())
        titles.push_back({QString::fromUtf8(query.getColumn(0).getText()),
                          {query.getColumn(1).getInt(), query.getColumn(3).getInt(),
                           query.getColumn(2).getInt() != 0}});
    return titles;
}

TReadingStateStore::TReadingStateStore(QString databasePath)
    : FPath(std::move(databasePath)) {}

std::optional<TReadingState> TReadingStateStore::Read(qint32 titleId) const {
    try {
        SQLite::Database db = openStoreConnection(FPath, SQLite::OPEN_READONLY);
        db.setBusyTimeout(WriteWaitMs);
        if (!hasReadingStateTable(db))
            return std::nullopt;
        SQLite::Statement query(db, kSelect);
        query.bind(":title_id", titleId);
        if (!query.executeStep())
            return std::nullopt;
        return TReadingState{titleId, query.getColumn(0).getInt(), query.getColumn(1).getInt() != 0,
                             query.getColumn(2).getInt(), query.getColumn(3).getInt()};
    } catch (const SQLite::Exception&) {
        // Locked for long or unreadable: the title opens at its start, as it always did.
        return std::nullopt;
    }
}

void TReadingStateStore::Write(const TReadingState& state) const {
    SQLite::Database db = openStoreConnection(FPath);
    db.setBusyTimeout(WriteWaitMs);
    withStoreErrors(FPath, [&] {
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        // A file that was locked when Kivaro started gets its table with the first place kept.
        createReadingStateTable(db);
        SQLite::Statement upsert(db, kUpsert);
        upsert.bind(":title_id", state.TITLE_ID);
        upsert.bind(":page_id", state.PAGE_ID);
        upsert.bind(":finished", state.FINISHED ? 1 : 0);
        upsert.bind(":shift_page_id", state.SHIFT_PAGE_ID);
        upsert.exec();
        transaction.commit();
    });
}
