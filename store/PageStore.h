// The page store: the SQLite file PDFDATA.SDB, its two tables and every statement run against it.
#pragma once

#include "store/PageRow.h"

#include <QByteArray>
#include <QString>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// The Kivaro folder is missing and cannot be made.
class EStoreFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The database file cannot be used: not a database, locked, read-only, unreadable.
class EStoreOpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A change was asked of a database file that is read-only; nothing was changed.
class EStoreReadOnlyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A lock on the database has been kept for longer than a connection waits.
class EStoreBusyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The disk (or a size limit of the file) has no room for a change; nothing was changed.
class EStoreFullError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How long every connection of the program waits for another program's lock before it gives up.
inline constexpr int kStoreBusyTimeoutMs = 5000;

// The wait of connections opened from now on, kStoreBusyTimeoutMs unless set otherwise (tests
// that only need a lock held longer than the wait set a short one).
int storeBusyTimeoutMs();
void setStoreBusyTimeoutMs(int milliseconds);

// True when a lock on the file is held by another process. Kivaro's own connections share one
// set of locks of this process; when the owners cannot be seen, another program is assumed.
bool lockedByAnotherProgram(const QString& path);
// What went wrong with the database file at path, in words; a lock that outlasted the wait says
// so, and names another program only when it is one.
QString storeErrorReason(const SQLite::Exception& error, const QString& path);
// The message of EStoreBusyError for the database file at path.
QString storeBusyMessage(const QString& path);
// The one translation of a failed change of the file at path into the store's own errors: a lock
// that outlasted the wait, a full disk, a read-only file. Any other failure is raised as it came.
[[noreturn]] void raiseStoreError(const SQLite::Exception& error, const QString& path);
// Runs a step on the file at path; a failure of the database library is told by raiseStoreError.
template <typename Step> auto withStoreErrors(const QString& path, Step&& step) {
    try {
        return step();
    } catch (const SQLite::Exception& error) {
        raiseStoreError(error, path);
    }
}

// The bytes of a BLOB column (empty for NULL).
QByteArray blobBytes(const SQLite::Column& column);

struct TTitleProgress;

// One row of the desk query: the first page of a title. Its image is read when asked for.
struct TDeskRow {
    qint32 ID = 0;
    QString TITLE;
};

// A connection of its own to the database file, for work on another thread than the store's;
// every connection is set up here (read-only for threads that only read). Asking to write a file
// without write permission raises EStoreReadOnlyError, as the store does.
SQLite::Database openStoreConnection(const QString& path, int flags = SQLite::OPEN_READWRITE);

// Statements used to number a new title, on any connection to the file.
qint64 countPages(SQLite::Database& db);
qint64 maxId(SQLite::Database& db);
qint64 maxTitleId(SQLite::Database& db);
// True when a row of the title exists, letter case ignored.
bool titleExists(SQLite::Database& db, const QString& title);

// Writes the rows of one new title in a single transaction: all of them, or none. The write lock
// is taken at once, so the numbers read inside the transaction cannot be taken by another writer.
class TPageInsert {
public:
    explicit TPageInsert(SQLite::Database& db);
    void Add(const TPageRow& row);
    void Commit();

private:
    QString FPath;
    SQLite::Transaction FTransaction;
    SQLite::Statement FInsert;
};

class TDataModule4 {
public:
    static constexpr const char* DatabaseFileName = "PDFDATA.SDB";
    static constexpr const char* FolderName = "Kivaro";

    // Opens (creating when needed) the database file and its tables; raises on failure. A file
    // without write permission is opened for reading: every change then raises
    // EStoreReadOnlyError.
    TDataModule4();
    ~TDataModule4();
    TDataModule4(const TDataModule4&) = delete;
    TDataModule4& operator=(const TDataModule4&) = delete;

    // Closes the file and opens it again as the constructor does, in place: whoever holds the
    // store keeps it. Raises as the constructor does; the store is then unusable.
    void Reopen();

    // Documents folder + "/Kivaro/PDFDATA.SDB".
    static QString DatabasePath();
    QString FileName() const { return FPath; }
    bool ReadOnly() const { return FReadOnly; }

    // The stored password of the current settings row; empty when there is no row.
    QString ReadPassword();
    // Edits the current settings row, or inserts one into an empty table; written at once.
    void WritePassword(const QString& password);

    // The desk query: first pages of all titles in ID order; rows without a TITLE (written by
    // other tools) belong to no title and are left out. It stays open until another
    // statement is given to the shared query.
    void OpenDeskQuery();
    bool DeskQueryOpen() const { return FDeskQuery.has_value(); }
    const std::vector<TDeskRow>& DeskRows() const;
    // Searches the open desk query for a row whose TITLE matches exactly, letter case included.
    std::optional<TDeskRow> FindDeskRow(const QString& title) const;
    // IMAGE of a desk row.
    QByteArray DeskImage(const TDeskRow& row);
    void CloseQuery();

    // Lookups by title, numbering and the desk query use indexes so that they never read page
    // images. A file made by an older Kivaro (or another tool) lacks them until CreateIndexes.
    bool IndexesMissing();
    // False when the file cannot take them; everything still works without.
    bool CreateIndexes();

    // Removes every page row of the title (exact match) with its reading place and gives the freed
    // pages back to the file system when the file was created with incremental auto-vacuum.
    void DeleteTitle(const QString& title);

    // How far each remembered title was read; empty when the file keeps no reading places.
    std::vector<TTitleProgress> ReadingProgress();

    // Statements used to number a new title.
    qint64 CountPages();
    qint64 MaxId();
    qint64 MaxTitleId();

    // Starts the one-transaction insert of a new title's rows.
    std::unique_ptr<TPageInsert> BeginInsert();

private:
    void Open();
    void EnsureFolder() const;
    void OpenConnection();
    void CreateMissingTables();
    void CreateReadingState();
    void OpenSettings();
    void RequireWritable() const;

    QString FPath;
    bool FReadOnly = false;
    std::unique_ptr<SQLite::Database> FDConnection1;
    std::optional<qint64> FSettingsRowId;
    std::optional<std::vector<TDeskRow>> FDeskQuery;
};

// The page store shared by all windows; start-up creates it (and replaces it once after a
// correct password).
extern std::unique_ptr<TDataModule4> DataModule4;
