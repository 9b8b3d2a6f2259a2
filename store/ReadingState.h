// Where the reader stood in each title: table reading_state, one row per TITLE_ID, beside the
// page tables in the same file.
#pragma once

#include <QString>

#include <SQLiteCpp/Database.h>

#include <optional>
#include <vector>

// One title's row: the page its reader stood on (the first page of the screen, so that it holds
// in single and spread view alike), whether it was read to the end, the page from which spreads
// pair one page later (0: none), and the view it was read in (0: the page view).
struct TReadingState {
    qint32 TITLE_ID = 0;
    qint32 PAGE_ID = 0;
    bool FINISHED = false;
    qint32 SHIFT_PAGE_ID = 0;
    qint32 VIEW_MODE = 0;
    friend bool operator==(const TReadingState&, const TReadingState&) = default;
};

// How far a title was read, as the desk shows it.
struct TReadingProgress {
    qint32 PageId = 0;
    qint32 PageCount = 0;
    bool Finished = false;
    // 0 (nothing read) to 1 (read to the end).
    double Fraction() const;
    friend bool operator==(const TReadingProgress&, const TReadingProgress&) = default;
};

struct TTitleProgress {
    QString Title;
    TReadingProgress Progress;
};

bool hasReadingStateTable(SQLite::Database& db);
// Creates the table when it is missing; the other tables are left alone.
void createReadingStateTable(SQLite::Database& db);
// Removes the reading state of the title's TITLE_IDs; runs inside the deletion's transaction,
// before its page rows go.
void deleteReadingStateOf(SQLite::Database& db, const QString& title);
// Every remembered title with its page count; empty without the table.
std::vector<TTitleProgress> readingProgress(SQLite::Database& db);

// Reads and writes reading states on short connections of their own, from any thread.
class TReadingStateStore {
public:
    // How long a write waits for another program's lock before it gives up for now.
    static constexpr int WriteWaitMs = 250;

    explicit TReadingStateStore(QString databasePath);

    // The title's row; none when there is none, or when the file or its table cannot be read.
    std::optional<TReadingState> Read(qint32 titleId) const;
    // Writes the row in its own transaction (making the table when missing), unless the title is
    // gone meanwhile. Raises the store's
    // errors: EStoreBusyError, EStoreReadOnlyError, EStoreFullError, or the library's own.
    void Write(const TReadingState& state) const;

private:
    QString FPath;
};
