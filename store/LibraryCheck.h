// The library check: SQLite's integrity check of the database file, then every stored page
// decoded, so that the file's soundness and each page that cannot be shown are told plainly.
#pragma once

#include "store/TaskEvents.h"

#include <QString>
#include <QStringList>

#include <vector>

// A page row whose IMAGE cannot be decoded.
struct TBadPage {
    QString Title;
    qint32 PageId = 0;
    QString Reason;
};

struct TLibraryCheck {
    // What SQLite's integrity check found; empty when the file is sound.
    QStringList FileProblems;
    // Page rows that cannot be decoded, by title and page.
    std::vector<TBadPage> BadPages;
    qint64 PagesChecked = 0;

    bool Sound() const { return FileProblems.isEmpty() && BadPages.empty(); }
};

// Checks the database file at databasePath on a read-only connection of its own. Progress counts
// the pages decoded of all pages; a cancel raises ETaskCancelled, a lock of another writer held
// longer than the wait EStoreBusyError. A file too damaged to be read is reported among the
// file's problems, not raised.
TLibraryCheck checkLibrary(const QString& databasePath, const TTaskEvents& events = {});
