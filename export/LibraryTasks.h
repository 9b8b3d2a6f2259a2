// The library's long tasks as jobs of the page service (a title exported as CBZ, a backup of the
// database file, a check of it), with the decisions around them that need no window: suggested
// file names and the check's report in words.
#pragma once

#include "store/LibraryCheck.h"

#include <QDate>
#include <QFuture>
#include <QString>

// Each job reports its progress through its future (range 0 to the whole, in the task's units)
// and stops at QFuture::cancel, leaving nothing behind and no result; its error reaches the
// future as it was raised.
QFuture<int> startCbzExport(const QString& databasePath, const QString& title,
                            const QString& target);
QFuture<qint64> startBackup(const QString& databasePath, const QString& target);
QFuture<TLibraryCheck> startCheck(const QString& databasePath);

// A file name for the title's CBZ: the title with the characters no file name may hold replaced.
QString cbzFileName(const QString& title);
// The suggested name of a backup made on that day: "PDFDATA-2026-12-13.SDB".
QString backupFileName(QDate day);

// The check's answer in one sentence: whether the file is sound, and how many pages cannot be
// decoded.
QString checkSummary(const TLibraryCheck& check);
// Every problem of the file and every page that cannot be decoded, one line each: "\"Title\",
// page 3: why". Empty when the file is sound.
QString checkDetails(const TLibraryCheck& check);
