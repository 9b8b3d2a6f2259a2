// The long part of both imports, free of windows so that it runs on a worker thread: a PDF
// rendered and stored page by page, a ZIP archive extracted and stored, with progress reports,
// cancellation between pages, and a helper that runs such work off the calling thread.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <stdexcept>

class TGS_PdfConverter;

// A PDF that looks like one but gives no page, or a run that Ghostscript ended at an error it
// does not recover from: Ghostscript's own error text.
class EPdfImportError : public std::runtime_error {
public:
    explicit EPdfImportError(const QString& message);
};

// The user stopped the import; nothing was written and nothing is to be reported.
class EImportCancelled : public std::runtime_error {
public:
    EImportCancelled()
        : std::runtime_error("The import was cancelled") {}
};

// Reports of a running import, all called on the import's thread.
struct TImportEvents {
    // Pages the import expects; may grow while a PDF renders.
    std::function<void(int pages)> Total;
    // PDF: pages rendered so far. ZIP: the extraction bar's value of the entry just written.
    std::function<void(int value)> Rendered;
    // Pages written into the transaction so far.
    std::function<void(int pages)> Stored;
};

// What every import needs, copied before it starts.
struct TImportRequest {
    QString FileName;
    QString DatabasePath;
    QString Title;
    bool Cover = false;
};

struct TImportResult {
    // Pages stored; 0 when the file gave no page.
    int Pages = 0;
    QSize FirstPageSize;
    // The file holds nothing to import: not a PDF at all, or an archive without page images.
    bool NothingToImport = false;
};

// Renders the PDF with the converter (set up by the caller for the display device) and hands each
// page to the title writer as soon as Ghostscript has finished it; a damaged page does not end the
// run. Raises EImportCancelled once cancel is set, EPdfImportError for a PDF that gives no page or
// a run that Ghostscript ended at an error (nothing is written then), or the error that ended it.
TImportResult importPdfPages(TGS_PdfConverter& converter, const TImportRequest& request,
                             const std::atomic<bool>& cancel, const TImportEvents& events);

// Extracts the archive into the scratch folder and stores every entry that is a page image, in
// the order of entries. Other extracted files are deleted at once.
TImportResult importZipPages(const TImportRequest& request, const QStringList& entries,
                             const QString& scratch, const std::atomic<bool>& cancel,
                             const TImportEvents& events);

// Runs work on a thread of its own while the calling thread keeps dispatching its events; an
// exception of the work is raised again here.
void runOffThisThread(const std::function<void()>& work);
