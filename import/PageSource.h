// TPageSource: what an importable format gives the program: which files it takes, the chooser's
// patterns, a preview for the import dialog, and the file's pages handed to the title writer.
#pragma once

#include "import/ImportJob.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class TTitleWriter;

struct TSourcePreview {
    // Null when there is nothing to show.
    QImage Picture;
    // The whole document is shown in the dialog's document frame; otherwise the picture is the
    // file's first page image, shown over it.
    bool Document = false;
};

// Where the formats' designs differ in what the window does around an import.
struct TSourceManners {
    // Scale of the first progress bar; 0 when it counts the pages of the total.
    int RenderedMaximum = 0;
    // The import works from the entry list taken when the file was chosen, and uses it up.
    bool UsesEntries = false;
    // The title list is rebuilt after every import (each title gets a new place on the desk);
    // otherwise a title with pages is appended.
    bool RebuildsTitleList = false;
    // A refused title empties the dialog's title as the end of an import does; the end of an
    // import also drops the document preview.
    bool DocumentDialog = false;
};

// One import of one file: made on the window's thread, run as a job of the page service.
class TPageProduction {
public:
    virtual ~TPageProduction() = default;
    // Hands the file's pages to the writer (the caller commits), asking events.Cancelled between
    // pages and reporting through events.
    virtual TImportResult Produce(TTitleWriter& writer, const TImportEvents& events) = 0;
};

class TPageSource {
public:
    virtual ~TPageSource() = default;

    // The file is of this format, by its name.
    virtual bool Recognises(const QString& fileName) const = 0;
    // The chooser's patterns, in capitals ("*.PDF"); it matches them in any letter case.
    virtual QStringList FilterPatterns() const = 0;
    virtual TSourceManners Manners() const = 0;
    // The names a file holds, listed when it is chosen; none for a file that is rendered whole.
    virtual std::optional<QStringList> Entries(const QString& fileName) const {
        Q_UNUSED(fileName);
        return std::nullopt;
    }
    // May raise when the file cannot be read.
    virtual TSourcePreview Preview(const QString& fileName) const = 0;
    // On the window's thread, before anything shows: what the import needs and may be missing
    // (Ghostscript) raises here.
    virtual std::unique_ptr<TPageProduction> Prepare(const TImportRequest& request) const = 0;
};
