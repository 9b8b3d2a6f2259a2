// Desk thumbnails of every title's first page: made on worker threads, kept as PNG files in the
// user's cache folder under a key that changes whenever the stored first page does.
#pragma once

#include "store/PageStore.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

// The thumbnail of one desk row: the page's own size, or the decoding error.
struct TDeskThumbnail {
    qint32 Id = 0;
    QString Title;
    QSize Page;
    QImage Thumbnail;
    QString Error;
};
Q_DECLARE_METATYPE(TDeskThumbnail)

// The thumbnail files. A file missing or damaged is simply not found and made again.
class TThumbnailCache {
public:
    // The user's cache folder + "/kivaro/thumbnails".
    static QString DefaultFolder();
    explicit TThumbnailCache(QString folder = DefaultFolder());

    // Reads the first page of the row through db (a read-only connection of the calling thread),
    // from the cache file when the stored page is still the one it was made from.
    TDeskThumbnail Load(SQLite::Database& db, const TDeskRow& row) const;

private:
    QString FFolder;
};

// Makes the thumbnails of the given rows on worker threads; Ready is delivered to the thread
// that owns this object, Finished after the last one.
class TDeskThumbnails : public QObject {
    Q_OBJECT
public:
    TDeskThumbnails(QString databasePath, std::vector<TDeskRow> rows, QObject* parent = nullptr,
                    int workers = 2);
    ~TDeskThumbnails() override;
    // Starts the workers; connect to the signals first.
    void Start();
    // Blocks until every worker is done, then delivers what is still queued.
    void WaitDone();

signals:
    void Ready(const TDeskThumbnail& thumbnail);
    void Finished();

private:
    void Work(std::stop_token stop);

    const QString FPath;
    const std::vector<TDeskRow> FRows;
    const TThumbnailCache FCache;
    const int FWorkerCount;
    std::atomic<size_t> FNext{0};
    std::atomic<int> FRunning{0};
    std::vector<std::jthread> FWorkers;
};
