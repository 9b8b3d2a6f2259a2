// The online backup: source pages copied a batch at a time, the lock let go between batches.
#include "store/LibraryBackup.h"

#include "store/PageStore.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <memory>

namespace {

// 1 MiB of 4 KiB pages: short enough that a writer waits briefly, long enough to copy quickly.
constexpr int kStepPages = 256;
// How long a step waits when another connection writes the file just then.
constexpr int kBusyPauseMs = 20;

struct BackupDeleter {
    void operator()(sqlite3_backup* backup) const { sqlite3_backup_finish(backup); }
};

bool sameFile(const QString& a, const QString& b) {
    const QFileInfo first(a);
    const QFileInfo second(b);
    return second.exists() && first.canonicalFilePath() == second.canonicalFilePath();
}

void refuseTheLibraryItself(const QString& databasePath, const QString& target) {
    if (sameFile(databasePath, target))
        throw ETargetError(QStringLiteral("%1 is the library itself: a backup goes to another "
                                          "file. Nothing was written.")
                               .arg(target)
                               .toStdString());
}

// A step failed: the copy's side (its disk, its folder) or the library's.
[[noreturn]] void raiseStepError(int code, sqlite3* copy, const TPartialFile& partial,
                                 const QString& databasePath) {
    const int primary = code & 0xff;
    if (primary == SQLITE_FULL || primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN ||
        primary == SQLITE_READONLY || primary == SQLITE_PERM)
        partial.RaiseWriteError(primary == SQLITE_FULL            ? ENOSPC
                                : sqlite3_system_errno(copy) != 0 ? sqlite3_system_errno(copy)
                                                                  : partial.ProbeWriteError());
    throw EBackupReadError(QStringLiteral("The library %1 could not be read for the backup: %2. "
                                          "Nothing was left behind.")
                               .arg(databasePath, QString::fromUtf8(sqlite3_errstr(code)))
                               .toStdString());
}

} // namespace

qint64 backupLibrary(const QString& databasePath, const QString& target,
                     const TTaskEvents& events) {
    refuseTheLibraryItself(databasePath, target);
    TPartialFile partial(target);
    SQLite::Database source = withStoreErrors(
        databasePath, [&] { return openStoreConnection(databasePath, SQLite::OPEN_READONLY); });
    // A writer's lock is waited out step by step below, where a cancel is seen.
    source.setBusyTimeout(kBusyPauseMs);
    {
        SQLite::Database copy(partial.TemporaryPath().toStdString(), SQLite::OPEN_READWRITE);
        // The copy is a new file that nobody reads before it is renamed: no journal, and one
        // sync of the whole file at the end.
        copy.exec("PRAGMA journal_mode = OFF");
        copy.exec("PRAGMA synchronous = OFF");
        const std::unique_ptr<sqlite3_backup, BackupDeleter> backup(
            sqlite3_backup_init(copy.getHandle(), "main", source.getHandle(), "main"));
        if (!backup)
            raiseStepError(sqlite3_extended_errcode(copy.getHandle()), copy.getHandle(), partial,
                           databasePath);
        for (;;) {
            events.StopIfCancelled();
            const int code = sqlite3_backup_step(backup.get(), kStepPages);
            const int total = sqlite3_backup_pagecount(backup.get());
            events.Report(total - sqlite3_backup_remaining(backup.get()), total);
            if (code == SQLITE_DONE)
                break;
            if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
                sqlite3_sleep(kBusyPauseMs);
                continue;
            }
            if (code != SQLITE_OK)
                raiseStepError(code, copy.getHandle(), partial, databasePath);
        }
    }
    partial.Commit();
    return QFileInfo(target).size();
}
