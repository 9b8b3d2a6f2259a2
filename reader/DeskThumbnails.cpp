// Desk thumbnails made by page service jobs, with their cache files.
#include "reader/DeskThumbnails.h"

#include "reader/Thumbnails.h"
#include "store/PageImage.h"
#include "store/PageService.h"
#include "store/StoredPages.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPromise>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtEndian>

#include <atomic>

namespace {

// Enough of the stream to tell two stored pages apart: the BMP header and the first rows, whose
// compressed form starts with the code tables of the stream's first block. Hashing more made a
// large library's start-up slower for nothing.
constexpr int kKeyHeadBytes = 4 * 1024;

constexpr QFile::Permissions kOwnerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kOwnerOnlyFolder = kOwnerOnlyFile | QFile::ExeOwner;

const QString kExtension = QStringLiteral(".thumb");

// The start of every file name of a title: a title may hold any character, its hash none that a
// file name cannot.
QString titleKey(const QString& title) {
    return QString::fromLatin1(QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Sha1)
                                   .toHex()
                                   .left(16)) +
           '-';
}

// Title key, then row, title, length and head of the stored bytes: a deleted title's ID and name
// can come back with a different first page, and then the length or the head differ.
QString keyFileName(const TDeskRow& row, const TStoredPageReader& page) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArray::number(row.ID) + '\n' + row.TITLE.toUtf8() + '\n' +
                 QByteArray::number(page.Size()) + '\n');
    hash.addData(page.Head(kKeyHeadBytes));
    return titleKey(row.TITLE) + QString::fromLatin1(hash.result().toHex()) + kExtension;
}

void removeFiles(const QString& folder, const QString& pattern) {
    QDir dir(folder);
    for (const QString& name : dir.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System))
        dir.remove(name);
}

// A thumbnail file: this mark, the page's width and height, the thumbnail's width and height
// (32-bit little-endian each), then its rows as 32-bit RGB pixels. Unpacking PNG files was most
// of a start-up of a large library; these are read in one go.
const QByteArray kFileMark = QByteArrayLiteral("KVTHUMB1");
constexpr qsizetype kHeaderBytes = 8 + 4 * 4;

qint32 readInt(const char* bytes) {
    return qFromLittleEndian<qint32>(bytes);
}

void appendInt(QByteArray& bytes, qint32 value) {
    char le[4];
    qToLittleEndian(value, le);
    bytes.append(le, 4);
}

// The thumbnail of a cache file, with its page's size; a null picture for anything else.
QImage readThumbnailFile(const QString& file, QSize& page) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray header = in.read(kHeaderBytes);
    if (header.size() != kHeaderBytes || !header.startsWith(kFileMark))
        return {};
    const char* numbers = header.constData() + kFileMark.size();
    page = QSize(readInt(numbers), readInt(numbers + 4));
    const QSize size(readInt(numbers + 8), readInt(numbers + 12));
    if (page.isEmpty() || size.isEmpty() || size != thumbnailSize(page.width(), page.height()))
        return {};
    const qint64 pixelBytes = qint64(size.width()) * size.height() * 4;
    if (in.size() != kHeaderBytes + pixelBytes)
        return {};
    // Rows of 32-bit pixels have no padding: the file's rows go straight into the picture.
    QImage thumbnail(size, QImage::Format_RGB32);
    if (thumbnail.isNull() ||
        in.read(reinterpret_cast<char*>(thumbnail.bits()), pixelBytes) != pixelBytes)
        return {};
    return thumbnail;
}

QByteArray thumbnailFileBytes(const QImage& thumbnail, QSize page) {
    const QImage rgb = thumbnail.convertToFormat(QImage::Format_RGB32);
    QByteArray bytes = kFileMark;
    for (const int value : {page.width(), page.height(), rgb.width(), rgb.height()})
        appendInt(bytes, value);
    for (int y = 0; y < rgb.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 4);
    return bytes;
}

} // namespace

QString TThumbnailCache::DefaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/kivaro/thumbnails");
}

TThumbnailCache::TThumbnailCache(QString folder, TKeep keep)
    : FFolder(std::move(folder))
    , FKeep(keep) {}

// PNG files are what earlier versions kept: they go as well.
void TThumbnailCache::RemoveTitle(const QString& title, const QString& folder) {
    removeFiles(folder, titleKey(title) + '*');
}

void TThumbnailCache::RemoveAll(const QString& folder) {
    removeFiles(folder, QStringLiteral("*"));
}

TDeskThumbnail TThumbnailCache::Load(TStoredPageReader& pages, const TDeskRow& row) const {
    TDeskThumbnail result{row.ID, row.TITLE, {}, {}, {}};
    // An open blob keeps the file's read lock: it is closed as soon as its bytes are read.
    const auto closeBlob = qScopeGuard([&pages] { pages.Close(); });
    pages.Open(row.ID);
    const bool files = FKeep == TKeep::Files;
    const QString file = files ? FFolder + '/' + keyFileName(row, pages) : QString();
    QSize page;
    const QImage cached = files ? readThumbnailFile(file, page) : QImage();
    if (!cached.isNull()) {
        result.Page = page;
        result.Thumbnail = cached;
        return result;
    }
    const QByteArray bytes = pages.All();
    pages.Close();
    try {
        const QImage decoded = decodePageImage(bytes, row.TITLE, 1);
        result.Page = decoded.size();
        result.Thumbnail = decoded.scaled(thumbnailSize(decoded.width(), decoded.height()),
                                          Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } catch (const std::exception& e) {
        result.Error = QString::fromUtf8(e.what());
        return result;
    }
    if (!files)
        return result;
    // A cache that cannot be written only costs time at the next start. The pictures are pages
    // of the user's library: nobody else may list or read them.
    if (QDir().mkpath(FFolder) && QFile::setPermissions(FFolder, kOwnerOnlyFolder)) {
        QSaveFile out(file);
        if (out.open(QIODevice::WriteOnly) && out.setPermissions(kOwnerOnlyFile) &&
            out.write(thumbnailFileBytes(result.Thumbnail, result.Page)) >= 0)
            out.commit();
    }
    return result;
}

// What the jobs share: they take rows in list order from one counter.
struct TDeskThumbnails::TWork {
    std::vector<TDeskRow> Rows;
    TThumbnailCache Cache;
    std::atomic<size_t> Next{0};
};

TDeskThumbnails::TDeskThumbnails(QString databasePath, std::vector<TDeskRow> rows, QObject* parent,
                                 int jobs)
    : QObject(parent)
    , FPath(std::move(databasePath))
    , FWork(std::make_shared<TWork>())
    , FJobCount(jobs) {
    qRegisterMetaType<TDeskThumbnail>();
    FWork->Rows = std::move(rows);
}

void TDeskThumbnails::SetCache(const TThumbnailCache& cache) {
    FWork->Cache = cache;
}

void TDeskThumbnails::Start() {
    // One connection per job: each job reads many rows, in list order.
    const auto job = [](QPromise<TDeskThumbnail>& promise, std::shared_ptr<TWork> work,
                        QString path) {
        try {
            TStoredPageReader pages(path);
            for (size_t i = work->Next++; i < work->Rows.size() && !promise.isCanceled();
                 i = work->Next++)
                promise.addResult(work->Cache.Load(pages, work->Rows[i]));
        } catch (const std::exception& e) {
            // Without a connection no thumbnail comes: the rows stay listed with empty frames.
            qWarning("Desk thumbnails: %s", e.what());
        }
    };
    for (int i = 0; i < FJobCount; ++i) {
        auto watcher = std::make_unique<QFutureWatcher<TDeskThumbnail>>();
        QFutureWatcher<TDeskThumbnail>* w = watcher.get();
        connect(w, &QFutureWatcherBase::resultReadyAt, this,
                [this, w](int index) { emit Ready(w->resultAt(index)); });
        connect(w, &QFutureWatcherBase::finished, this, [this] {
            if (++FFinished == int(FWatchers.size()))
                emit Finished();
        });
        FWatchers.push_back(std::move(watcher));
        w->setFuture(TPageService::Instance().Run(job, FWork, FPath));
    }
}

TDeskThumbnails::~TDeskThumbnails() {
    Cancel();
}

void TDeskThumbnails::Cancel() {
    // The jobs keep what they share alive: they end at their next row without being waited for.
    for (const auto& watcher : FWatchers) {
        watcher->disconnect(this);
        watcher->cancel();
    }
}

void TDeskThumbnails::WaitDone() {
    for (const auto& watcher : FWatchers)
        watcher->waitForFinished();
    for (const auto& watcher : FWatchers)
        QCoreApplication::sendPostedEvents(watcher.get(), QEvent::FutureCallOut);
}
