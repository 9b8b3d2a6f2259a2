// The import work that runs on the page service: PDF pages streamed from Ghostscript into the
// title writer, ZIP entries extracted and handed to it.
#include "import/ImportJob.h"

#include "import/ImportRules.h"
#include "import/ScratchFolder.h"
#include "import/TitleWriter.h"
#include "import/ZipArchive.h"

#include "gs/GS_Converter.h"
#include "gs/GS_Errors.h"

#include "import/PageEncoder.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <memory>

namespace {

// A file that starts like a PDF but gave no page is damaged or locked; a file that does not is
// simply not a PDF, which is refused without a message.
bool startsLikePdf(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) && file.read(1024).contains("%PDF-");
}

// Ghostscript announces the page range of a PDF before it renders the first page.
int announcedPageCount(const QString& stdOutText) {
    static const QRegularExpression range(QStringLiteral("Processing pages (\\d+) through (\\d+)"));
    const QRegularExpressionMatch match = range.match(stdOutText);
    if (!match.hasMatch())
        return 0;
    return std::max(0, match.captured(2).toInt() - match.captured(1).toInt() + 1);
}

// Ghostscript's own words on what went wrong: the lines of its output that speak of an error (a
// damaged or locked PDF, or the error that ended a run, is named there), then its error list.
QString ghostscriptErrors(const TGS_PdfConverter& converter) {
    QStringList lines;
    for (const QString& line : converter.StdOutLog()) {
        if (line.contains(QLatin1String("error"), Qt::CaseInsensitive))
            lines << line.trimmed();
    }
    if (!converter.LastErrorList().isEmpty())
        lines << converter.LastErrors();
    return lines.join(u'\n');
}

bool cancelled(const TImportEvents& events) {
    return events.Cancelled && events.Cancelled();
}

// How a page answers to end the run. Ghostscript 10.0 renders a PDF without ever calling its
// poll, and takes any lesser error of a page as the page's own: it would report it and go on to
// the next page. Only an error it cannot recover from ends the run at once.
constexpr int kStopRendering = gs::ErrorCode(gs::gs_error_Fatal);

// Ghostscript stops at the answer of a page (or of its poll); an error of ours is kept to be
// raised once Ghostscript has returned.
class TPageStream {
public:
    TPageStream(TGS_PdfConverter& converter, const QString& fileName, TTitleWriter& writer,
                const TImportEvents& events)
        : FConverter(converter)
        , FFileName(fileName)
        , FWriter(writer)
        , FEvents(events) {}

    int Page() {
        if (FFailure || cancelled(FEvents))
            return kStopRendering;
        try {
            const int index = FConverter.GSDisplay->PageCount() - 1;
            const std::unique_ptr<TGS_Image> page = FConverter.GSDisplay->TakePage(index);
            FWriter.AddPage(page->Bitmap());
            if (index + 1 > FTotal)
                reportEvent(FEvents.Total, FTotal = index + 1);
            reportEvent(FEvents.Rendered, index + 1);
            return 0;
        } catch (...) {
            FFailure = std::current_exception();
            return kStopRendering;
        }
    }
    void Announced(int pages) {
        if (pages > FTotal)
            reportEvent(FEvents.Total, FTotal = pages);
    }
    // completed: Ghostscript's run ended without an error it could not recover from.
    TImportResult Finish(bool completed) {
        if (FFailure)
            std::rethrow_exception(FFailure);
        stopWhenCancelled(FEvents);
        if (FWriter.PagesAdded() == 0) {
            if (startsLikePdf(FFileName))
                throw EPdfImportError(QStringLiteral("Ghostscript rendered no page of %1.\n%2")
                                          .arg(FFileName, ghostscriptErrors(FConverter)));
            return {0, {}, true};
        }
        // The pages before such an error would be a title cut short without a word.
        if (!completed)
            throw EPdfImportError(QStringLiteral("Ghostscript stopped at an error in %1 after "
                                                 "rendering %2 of its pages; nothing was "
                                                 "imported.\n%3")
                                      .arg(FFileName)
                                      .arg(FWriter.PagesAdded())
                                      .arg(ghostscriptErrors(FConverter)));
        return {FWriter.PagesAdded(), FWriter.FirstPageSize()};
    }

private:
    TGS_PdfConverter& FConverter;
    const QString FFileName;
    TTitleWriter& FWriter;
    const TImportEvents& FEvents;
    std::exception_ptr FFailure;
    int FTotal = 0;
};

} // namespace

void reportEvent(const std::function<void(int)>& event, int value) {
    if (event)
        event(value);
}

void stopWhenCancelled(const TImportEvents& events) {
    if (cancelled(events))
        throw EImportCancelled();
}

EPdfImportError::EPdfImportError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

TImportResult importPdfPages(TGS_PdfConverter& converter, const QString& fileName,
                             TTitleWriter& writer, const TImportEvents& events) {
    TPageStream stream(converter, fileName, writer, events);
    converter.OnStdOut = [&stream](const QString& text) {
        stream.Announced(announcedPageCount(text));
    };
    converter.OnPoll = [&events](TGS_Api*) { return cancelled(events) ? kStopRendering : 0; };
    converter.GSDisplay->OnPage = [&stream](void*, int, int) { return stream.Page(); };
    // Not quiet: Ghostscript then announces the page count, which the progress shows.
    converter.Params->Quiet = false;
    // A damaged page does not end the run: Ghostscript renders what it can of it and goes on to
    // the next, as its own command does. One name in a list: a single name would be split at ";".
    const bool completed = converter.ToPdf(QStringList{fileName}, QString(), false);
    return stream.Finish(completed);
}

namespace {

EPictureDecodeError undecodable(const QString& name, const QString& fileName,
                                const QString& reason) {
    return EPictureDecodeError(QStringLiteral("The picture \"%1\" of the archive %2 cannot be "
                                              "decoded: %3; nothing was imported.")
                                   .arg(name, fileName, reason)
                                   .toStdString());
}

} // namespace

QSize checkedEntryPictureSize(const TZipArchive& archive, qint64 index, const QString& name,
                              const QString& fileName) {
    if (index < 0)
        throw undecodable(name, fileName, QStringLiteral("it is no longer in the archive"));
    return checkedPictureSize(archive.DeclaredPictureSize(index, pageImageFormat(name)), name,
                              fileName);
}

QSize checkedPictureSize(QSize declared, const QString& name, const QString& fileName) {
    if (!declared.isValid())
        throw undecodable(name, fileName, QStringLiteral("its start declares no picture size"));
    checkPageSize(declared, QStringLiteral("The picture \"%1\"").arg(name));
    return declared;
}

qint64 pictureUnpackBound(QSize size, const QByteArray& format) {
    // A small picture's file is mostly header and metadata; an SVG's is its whole document.
    const qint64 allowance = format == "svg" ? kSvgHeaderWindow : kHeaderWindow;
    return qint64(size.width()) * size.height() * 4 + allowance;
}

TImportResult importZipPages(const QString& fileName, const QStringList& entries,
                             const QString& scratch, TTitleWriter& writer,
                             const TImportEvents& events) {
    reportEvent(events.Total, int(entries.size()));
    const TZipArchive archive(fileName);
    // Every picture is measured from its header first, so that an entry the reader could not
    // show refuses the archive before anything is unpacked; what the pictures declare bounds
    // what the extraction may write.
    QStringList pictures;
    QSet<QString> wanted;
    qint64 budget = QFileInfo(fileName).size();
    for (const QString& name : entries) {
        if (!isPageImageName(name))
            continue;
        stopWhenCancelled(events);
        const QSize size = checkedEntryPictureSize(archive, archive.IndexOf(name), name, fileName);
        budget += pictureUnpackBound(size, pageImageFormat(name));
        pictures << scratchPathOf(scratch, name);
        wanted.insert(name);
    }
    makeScratchFolder(scratch);
    archive.ExtractTo(scratch,
                      [&](const QString&, qint64 compressed, qint64 position) {
                          stopWhenCancelled(events);
                          reportEvent(events.Rendered, extractionBarValue(position, compressed));
                      },
                      {[&wanted](const QString& name) { return wanted.contains(name); }, budget});
    for (const QString& picture : std::as_const(pictures)) {
        stopWhenCancelled(events);
        writer.AddPicture(picture);
    }
    stopWhenCancelled(events);
    // An entry list used up by an earlier import finds no pages in an archive that has some.
    const QStringList names = archive.EntryNames();
    return {writer.PagesAdded(), writer.FirstPageSize(),
            std::none_of(names.begin(), names.end(), isPageImageName), skippedEntries(entries)};
}
