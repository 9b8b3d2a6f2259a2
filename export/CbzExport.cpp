// The CBZ export: one libzip source per page, whose PNG is encoded by a job of the page service
// a few pages ahead of libzip's copying, so that only those few pages are held at a time.
#include "export/CbzExport.h"

#include "export/PngFile.h"

#include "store/PageImage.h"
#include "store/PageService.h"
#include "store/PartialFile.h"
#include "store/StoredPages.h"
#include "store/TitleFetch.h"

#include <QFile>
#include <QThread>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Pages encoded ahead of the one libzip copies: one per core, never more than four, each holding
// its stored and its PNG bytes.
const int kPagesAhead = std::clamp(QThread::idealThreadCount(), 1, 4);

// The PNG of a stored page; its errors name the title and the page.
QByteArray pngOfStoredPage(const QByteArray& stored, const QString& title, qint32 pageId) {
    try {
        return losslessPng(decodePageImage(stored, title, pageId));
    } catch (const EPageImageError& e) {
        throw EExportSourceError(
            QStringLiteral("%1. Nothing was written.").arg(e.what()).toStdString());
    }
}

// What every page source of one export shares: the rows, the reader of their stored bytes on the
// export's thread, and the pages being encoded ahead by jobs of the page service.
struct TExport {
    TExport(const QString& databasePath, std::vector<TPageRow> rows, const TTaskEvents& events)
        : Reader(databasePath)
        , Rows(std::move(rows))
        , Encoded(Rows.size())
        , Events(events) {}
    // Jobs still running hold nothing of the export; they are waited for so that none outlives it.
    ~TExport() {
        for (QFuture<QByteArray>& job : Encoded)
            job.waitForFinished();
    }
    TExport(const TExport&) = delete;
    TExport& operator=(const TExport&) = delete;

    // The PNG of page index, once its job is done; the next pages' jobs are started meanwhile.
    QByteArray Png(size_t index) {
        for (size_t next = std::max(index, Started);
             next < std::min(Rows.size(), index + size_t(kPagesAhead)); ++next)
            StartEncoding(next);
        // A page libzip asks for once more after it let it go is encoded again.
        if (!Encoded[index].isValid())
            StartEncoding(index);
        QFuture<QByteArray> job = std::exchange(Encoded[index], {});
        const TPageService::TWaiting waiting;
        return job.result();
    }

    TStoredPageReader Reader;
    std::vector<TPageRow> Rows;
    std::vector<QFuture<QByteArray>> Encoded;
    const TTaskEvents& Events;
    // The first failure inside a libzip callback, raised again once zip_close returns.
    std::exception_ptr Failure;

private:
    void StartEncoding(size_t index) {
        Started = std::max(Started, index + 1);
        const TPageRow& row = Rows[index];
        if (!Reader.Open(row.ID))
            throw EExportSourceError(
                QStringLiteral("Page %1 of \"%2\" is no longer in the library. Nothing was "
                               "written.")
                    .arg(row.PAGE_ID)
                    .arg(row.TITLE)
                    .toStdString());
        QByteArray stored = Reader.All();
        Reader.Close();
        Encoded[index] = TPageService::Instance().RunKeepingErrors(
            [stored = std::move(stored), title = row.TITLE, pageId = row.PAGE_ID] {
                return pngOfStoredPage(stored, title, pageId);
            });
    }
    // Pages before this one have had their jobs started once.
    size_t Started = 0;
};

// One page: its PNG bytes exist from libzip's first look at it until it has been copied.
class TPageEntry {
public:
    TPageEntry(TExport& owner, size_t index)
        : FOwner(owner)
        , FIndex(index) {}

    static zip_int64_t Callback(void* state, void* data, zip_uint64_t length,
                                zip_source_cmd_t command) {
        return static_cast<TPageEntry*>(state)->Command(data, length, command);
    }

private:
    zip_int64_t Command(void* data, zip_uint64_t length, zip_source_cmd_t command) {
        switch (command) {
        case ZIP_SOURCE_OPEN:
            FOffset = 0;
            return Prepare() ? 0 : -1;
        case ZIP_SOURCE_READ:
            return Read(data, length);
        case ZIP_SOURCE_CLOSE:
            FPng = QByteArray();
            FOwner.Events.Report(qint64(FIndex) + 1, qint64(FOwner.Rows.size()));
            return 0;
        case ZIP_SOURCE_STAT:
            return Stat(data, length);
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&FError, data, length);
        case ZIP_SOURCE_FREE:
            zip_error_fini(&FError);
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&FError, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    // Decodes the stored page and encodes its PNG; a failure is kept for the export to raise.
    bool Prepare() {
        if (!FPng.isEmpty())
            return true;
        try {
            FOwner.Events.StopIfCancelled();
            FPng = FOwner.Png(FIndex);
            FSize = zip_uint64_t(FPng.size());
            return true;
        } catch (...) {
            Fail(std::current_exception());
        }
        return false;
    }

    void Fail(std::exception_ptr failure) {
        if (!FOwner.Failure)
            FOwner.Failure = failure;
        zip_error_set(&FError, ZIP_ER_CANCELLED, 0);
    }

    zip_int64_t Read(void* data, zip_uint64_t length) {
        const auto count = std::min<zip_uint64_t>(length, zip_uint64_t(FPng.size()) - FOffset);
        std::memcpy(data, FPng.constData() + FOffset, count);
        FOffset += count;
        return zip_int64_t(count);
    }

    // libzip looks at a page before it copies it and again afterwards: the size is kept.
    zip_int64_t Stat(void* data, zip_uint64_t length) {
        if (length < sizeof(zip_stat_t) || (!FSize && !Prepare()))
            return -1;
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->size = *FSize;
        stat->mtime = time(nullptr);
        stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }

    TExport& FOwner;
    size_t FIndex;
    QByteArray FPng;
    std::optional<zip_uint64_t> FSize;
    zip_uint64_t FOffset = 0;
    zip_error_t FError = [] {
        zip_error_t error;
        zip_error_init(&error);
        return error;
    }();
};

struct ZipDiscard {
    void operator()(zip_t* zip) const { zip_discard(zip); }
};

std::vector<TPageRow> titleRows(const QString& databasePath, const QString& title) {
    std::vector<TPageRow> rows = TTitleFetch(databasePath).Run(title);
    if (rows.empty())
        throw EExportSourceError(
            QStringLiteral("The title \"%1\" is not in the library. Nothing was written.")
                .arg(title)
                .toStdString());
    return rows;
}

// libzip's failure to write the archive, raised as the place's own error.
[[noreturn]] void raiseZipError(const TExport& state, zip_error_t* error,
                                const TPartialFile& partial) {
    if (state.Failure)
        std::rethrow_exception(state.Failure);
    if (zip_error_code_zip(error) == ZIP_ER_CANCELLED)
        throw ETaskCancelled();
    const int system = zip_error_code_system(error);
    partial.RaiseWriteError(zip_error_system_type(error) == ZIP_ET_SYS && system != 0 ? system
                                                                                      : EIO);
}

} // namespace

QString cbzEntryName(int pageNumber, int pageCount) {
    const int width = std::max(4, int(QString::number(pageCount).size()));
    return QStringLiteral("%1.png").arg(pageNumber, width, 10, QLatin1Char('0'));
}

int exportTitleAsCbz(const QString& databasePath, const QString& title, const QString& target,
                     const TTaskEvents& events) {
    TExport state(databasePath, titleRows(databasePath, title), events);
    const int count = int(state.Rows.size());
    // libzip gives the archive the mode of the file it replaces: this one's.
    TPartialFile partial(target, TPartialFile::TReaders::ByUmask);
    // Declared before the archive: discarding it frees the sources, which use the entries.
    std::vector<std::unique_ptr<TPageEntry>> entries;
    int code = 0;
    std::unique_ptr<zip_t, ZipDiscard> zip(
        zip_open(QFile::encodeName(partial.TemporaryPath()).constData(), ZIP_TRUNCATE, &code));
    if (!zip)
        partial.RaiseWriteError(errno ? errno : EIO);
    for (int i = 0; i < count; ++i) {
        entries.push_back(std::make_unique<TPageEntry>(state, size_t(i)));
        zip_source_t* source =
            zip_source_function(zip.get(), &TPageEntry::Callback, entries.back().get());
        const zip_int64_t index =
            source ? zip_file_add(zip.get(), cbzEntryName(i + 1, count).toUtf8().constData(),
                                  source, ZIP_FL_ENC_UTF_8)
                   : -1;
        if (index < 0) {
            zip_source_free(source);
            raiseZipError(state, zip_get_error(zip.get()), partial);
        }
        // PNG pages are deflated already: a second deflate would cost time for nothing.
        zip_set_file_compression(zip.get(), zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    zip_register_cancel_callback_with_state(
        zip.get(),
        [](zip_t*, void* events) {
            return static_cast<TTaskEvents*>(events)->IsCancelled() ? 1 : 0;
        },
        nullptr, const_cast<TTaskEvents*>(&events));
    events.Report(0, count);
    if (zip_close(zip.get()) != 0)
        raiseZipError(state, zip_get_error(zip.get()), partial);
    zip.release();
    partial.Commit();
    return count;
}
