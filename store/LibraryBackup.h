// A consistent copy of the database file, made with SQLite's online backup in small steps so that
// the program keeps reading and writing the file meanwhile.
#pragma once

#include "store/PartialFile.h"
#include "store/TaskEvents.h"

#include <QString>

#include <stdexcept>

// The library itself could not be read for the copy (damaged, not a database).
class EBackupReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Copies the database file at databasePath to target; progress counts the file's pages. The copy
// is written beside the target and renamed onto it when complete, so a cancel (ETaskCancelled), a
// full disk (ETargetFullError), an unwritable place (ETargetError) or a failed read
// (EBackupReadError) leaves no copy behind. Returns the copy's size in bytes.
qint64 backupLibrary(const QString& databasePath, const QString& target,
                     const TTaskEvents& events = {});
