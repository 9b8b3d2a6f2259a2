// The long part of both imports, free of windows so that it runs as a job of the page service: a
// PDF rendered and stored page by page, a ZIP archive extracted and stored, with progress reports
// and cancellation between pages.
#pragma once

#include "import/ImportRules.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

class QScreen;
class TGS_PdfConverter;
class TTitleWriter;
class TZipArchive;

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

// Reports of a running import and its cancel, all called on the import's thread.
struct TImportEvents {
    // Pages the import expects; may grow while a PDF renders.
    std::function<void(int pages)> Total;
    // PDF: pages rendered so far. ZIP: the extraction bar's value of the entry just written.
    std::function<void(int value)> Rendered;
    // Pages written into the transaction so far.
    std::function<void(int pages)> Stored;
    // True once the user has stopped the import; asked between pages.
    std::function<bool()> Cancelled;
};

// Calls the event, when there is one, with the value.
void reportEvent(const std::function<void(int)>& event, int value);
// Raises EImportCancelled once the user has stopped the import.
void stopWhenCancelled(const TImportEvents& events);

// What every import needs, copied before it starts.
struct TImportRequest {
    QString FileName;
    QString DatabasePath;
    QString Title;
    bool Cover = false;
    // The archive's entries as listed when the file was chosen; empty for a PDF.
    QStringList Entries;
    // The screen the pages are rendered for; read on the window's thread only.
    const QScreen* Screen = nullptr;
};

struct TImportResult {
    // Pages stored; 0 when the file gave no page.
    int Pages = 0;
    QSize FirstPageSize;
    // The file holds nothing to import: not a PDF at all, or an archive without page images.
    bool NothingToImport = false;
    // Entries of an archive that gave no page, folders left out, in the archive's order.
    QList<TSkippedEntry> Skipped = {};
};

// Renders the PDF with the converter (set up by the caller for the display device) and hands each
// page to the title writer as soon as Ghostscript has finished it; a damaged page does not end the
// run, and the caller commits. Raises EImportCancelled once cancelled, EPdfImportError for a PDF
// that gives no page or a run that Ghostscript ended at an error, or the error that ended it.
TImportResult importPdfPages(TGS_PdfConverter& converter, const QString& fileName,
                             TTitleWriter& writer, const TImportEvents& events);

// The size that the archive's page image entry declares in its header, read before anything else
// of it. Raises EPictureDecodeError when it declares none, EPageTooLargeError when a side is
// longer than a page can be.
QSize checkedEntryPictureSize(const TZipArchive& archive, qint64 index, const QString& name,
                              const QString& fileName);
// The same check of a size already read from the start of the entry `name` of the archive.
QSize checkedPictureSize(QSize declared, const QString& name, const QString& fileName);

// Bytes a picture of that size and format may unpack to: its pixels at 4 bytes each, and room for
// its header and metadata as far as its size is looked for.
qint64 pictureUnpackBound(QSize size, const QByteArray& format);

// Extracts the archive into the scratch folder and hands every entry that is a page image to the
// title writer, in the order of entries; the caller commits. Other extracted files are deleted at
// once.
TImportResult importZipPages(const QString& fileName, const QStringList& entries,
                             const QString& scratch, TTitleWriter& writer,
                             const TImportEvents& events);
