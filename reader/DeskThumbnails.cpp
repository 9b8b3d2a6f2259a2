// Desk thumbnails on worker threads, with their cache files.
#include "reader/DeskThumbnails.h"

#include "reader/Thumbnails.h"
#include "store/PageImage.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

#include <sqlite3.h>

#include <optional>

namespace {

// Enough of the stream to tell two stored pages apart: the BMP header and the first rows.
constexpr int kKeyHeadBytes = 16 * 1024;

// The row's stored bytes through incremental blob reading: the key needs only the head.
class TStoredPage {
public:
    TStoredPage(SQLite::Database& db, qint32 id) {
        if (sqlite3_blob_open(db.getHandle(), "main", "pdfdatabase", "image", id, 0, &FBlob) !=
            SQLITE_OK) {
            sqlite3_blob_close(FBlob);
            FBlob = nullptr;
        }
    }
    ~TStoredPage() { sqlite3_blob_close(FBlob); }
    TStoredPage(const TStoredPage&) = delete;
    TStoredPage& operator=(const TStoredPage&) = delete;

    int Size() const { return FBlob ? sqlite3_blob_bytes(FBlob) : 0; }
    QByteArray Read(int bytes) const {
        QByteArray data(std::min(bytes, Size()), Qt::Uninitialized);
        if (!data.isEmpty() &&
            sqlite3_blob_read(FBlob, data.data(), int(data.size()), 0) != SQLITE_OK)
            return {};
        return data;
    }

private:
    sqlite3_blob* FBlob = nullptr;
};

// Row, title, length and head of the stored bytes: a deleted title's ID and name can come back
// with a different first page, and then the length or the head differ.
QString keyFileName(const TDeskRow& row, const TStoredPage& page) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArray::number(row.ID) + '\n' + row.TITLE.toUtf8() + '\n' +
                 QByteArray::number(page.Size()) + '\n');
    hash.addData(page.Read(kKeyHeadBytes));
    return QString::fromLatin1(hash.result().toHex()) + QStringLiteral(".png");
}

const QString kWidthKey = QStringLiteral("PageWidth");
const QString kHeightKey = QStringLiteral("PageHeight");

} // namespace

QString TThumbnailCache::DefaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/kivaro/thumbnails");
}

TThumbnailCache::TThumbnailCache(QString folder)
    : FFolder(std::move(folder)) {}

TDeskThumbnail TThumbnailCache::Load(SQLite::Database& db, const TDeskRow& row) const {
    TDeskThumbnail result{row.ID, row.TITLE, {}, {}, {}};
    // An open blob keeps the file's read lock: it is closed before the page is decoded.
    std::optional<TStoredPage> stored(std::in_place, db, row.ID);
    const QString file = FFolder + '/' + keyFileName(row, *stored);
    QImage cached(file, "PNG");
    const QSize page(cached.text(kWidthKey).toInt(), cached.text(kHeightKey).toInt());
    if (!cached.isNull() && page.isValid() &&
        cached.size() == thumbnailSize(page.width(), page.height())) {
        result.Page = page;
        result.Thumbnail = cached;
        return result;
    }
    const QByteArray bytes = stored->Read(stored->Size());
    stored.reset();
    try {
        const QImage decoded = decodePageImage(bytes, row.TITLE, 1);
        result.Page = decoded.size();
        result.Thumbnail = decoded.scaled(thumbnailSize(decoded.width(), decoded.height()),
                                          Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } catch (const std::exception& e) {
        result.Error = QString::fromUtf8(e.what());
        return result;
    }
    QImage toSave = result.Thumbnail;
    toSave.setText(kWidthKey, QString::number(result.Page.width()));
    toSave.setText(kHeightKey, QString::number(result.Page.height()));
    // A cache that cannot be written only costs time at the next start.
    if (QDir().mkpath(FFolder)) {
        QSaveFile out(file);
        if (out.open(QIODevice::WriteOnly) && toSave.save(&out, "PNG"))
            out.commit();
    }
    return result;
}

TDeskThumbnails::TDeskThumbnails(QString databasePath, std::vector<TDeskRow> rows, QObject* parent,
                                 int workers)
    : QObject(parent)
    , FPath(std::move(databasePath))
    , FRows(std::move(rows))
    , FWorkerCount(workers) {
    qRegisterMetaType<TDeskThumbnail>();
}

void TDeskThumbnails::Start() {
    FRunning = FWorkerCount;
    for (int i = 0; i < FWorkerCount; ++i)
        FWorkers.emplace_back([this](std::stop_token stop) { Work(stop); });
}

TDeskThumbnails::~TDeskThumbnails() {
    for (std::jthread& worker : FWorkers)
        worker.request_stop();
    FWorkers.clear();
}

void TDeskThumbnails::WaitDone() {
    for (std::jthread& worker : FWorkers)
        if (worker.joinable())
            worker.join();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void TDeskThumbnails::Work(std::stop_token stop) {
    try {
        SQLite::Database db = openStoreConnection(FPath, SQLite::OPEN_READONLY);
        for (size_t i = FNext++; i < FRows.size() && !stop.stop_requested(); i = FNext++)
            emit Ready(FCache.Load(db, FRows[i]));
    } catch (const std::exception& e) {
        // Without a connection no thumbnail comes: the rows stay listed with empty frames.
        qWarning("Desk thumbnails: %s", e.what());
    }
    if (--FRunning == 0)
        emit Finished();
}
