// Many files imported in one go: the files a folder or a drop gives, each file's title, which of
// them are skipped before anything starts, and the summary's line for each file.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// A title holds at most this many characters.
inline constexpr int kTitleCharacters = 50;

// Every importable file below the folder, its sub-folders walked in turn, in natural order of
// the names ("2.cbz" before "10.cbz"). A folder that a page source takes as a whole is one entry
// and is not walked into; hidden files and folders are left out.
QStringList importableFilesBelow(const QString& folder);

// The files of a drop, a hand-over or a chooser, in their order: a folder gives the files below
// it, a file is taken when a page source takes it by its name; a path named twice counts once.
QStringList batchFiles(const QStringList& paths);

// The title a file of a batch gets: its name without folder and last extension (a folder's whole
// name), cut to the characters a title holds without splitting a character in two.
QString batchTitle(const QString& path);

enum class TBatchOutcome {
    Imported,
    // Skipped before the start: the file's name gives an empty title.
    NoTitle,
    // Skipped before the start: the title is listed already, letter case ignored.
    TitleListed,
    // Skipped before the start: an earlier file of the batch has the same title.
    TitleTwice,
    // Refused by the store: another program stored the title meanwhile.
    TitleTaken,
    // Neither a PDF nor an archive with page images.
    NothingToImport,
    Failed,
    // Stopped by Cancel while it ran: nothing of it was written.
    Cancelled,
    // Not started: Cancel dropped it.
    Dropped,
};

struct TBatchReport {
    QString FileName;
    QString Title;
    TBatchOutcome Outcome = TBatchOutcome::Imported;
    int Pages = 0;
    // The error's text of a failed file; the entries an imported archive left out.
    QString Detail = {};
    bool operator==(const TBatchReport&) const = default;
};

struct TBatchFile {
    QString FileName;
    QString Title;
};

struct TBatchPlan {
    // Every file of the batch, in its order: the summary's order.
    QStringList Files;
    QList<TBatchFile> ToImport;
    QList<TBatchReport> Skipped;
};

// Titles for the files, and the files whose title is listed already or taken by an earlier file
// of the batch (letter case ignored) set aside, never overwriting a title.
TBatchPlan planBatch(const QStringList& files,
                     const std::function<bool(const QString& title)>& isListed);

// The summary's line on one file: its name, then what became of it.
QString batchReportLine(const TBatchReport& report);

// The summary's head: how many titles were imported and how many files were not.
QString batchSummaryHeading(const QList<TBatchReport>& reports);
