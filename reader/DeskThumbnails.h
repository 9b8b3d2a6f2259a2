// Desk thumbnails of every title's first page: made by jobs of the page service, kept as raw
// pixel files in the user's cache folder under a key that changes whenever the stored first page
// does (or, for a library behind a password, in memory only).
#pragma once

#include "store/PageStore.h"

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

class TStoredPageReader;

// The thumbnail of one desk row: the page's own size, or the decoding error.
struct TDeskThumbnail {
    qint32 Id = 0;
    QString Title;
    QSize Page;
    QImage Thumbnail;
    QString Error;
};
Q_DECLARE_METATYPE(TDeskThumbnail)

// The thumbnail files, readable by the user only. A file missing or damaged is simply not found
// and made again. Each file's name starts with a key of its title, so a title's files can go
// with it.
class TThumbnailCache {
public:
    // Files, or nothing but the decoded page: a library behind a password keeps its pages in the
    // database file alone.
    enum class TKeep { Files, InMemory };

    // The user's cache folder + "/kivaro/thumbnails".
    static QString DefaultFolder();
    explicit TThumbnailCache(QString folder = DefaultFolder(), TKeep keep = TKeep::Files);

    // Reads the first page of the row through pages (a reader of the calling thread), from the
    // cache file when the stored page is still the one it was made from.
    TDeskThumbnail Load(TStoredPageReader& pages, const TDeskRow& row) const;

    // Removes the files of every row of the title (exact match).
    static void RemoveTitle(const QString& title, const QString& folder = DefaultFolder());
    // Removes every thumbnail file.
    static void RemoveAll(const QString& folder = DefaultFolder());

private:
    QString FFolder;
    TKeep FKeep;
};

// Makes the thumbnails of the given rows as jobs of the page service; Ready is delivered to the
// thread that owns this object, Finished after the last one. Destroying it cancels the jobs.
class TDeskThumbnails : public QObject {
    Q_OBJECT
public:
    TDeskThumbnails(QString databasePath, std::vector<TDeskRow> rows, QObject* parent = nullptr,
                    int jobs = 2);
    ~TDeskThumbnails() override;
    // The cache the jobs use (by default the files in the default folder); set before Start.
    void SetCache(const TThumbnailCache& cache);
    // Starts the jobs; connect to the signals first.
    void Start();
    // Blocks until every job is done, then delivers what is still queued.
    void WaitDone();
    // Asks the jobs to stop at their next row; nothing more is delivered.
    void Cancel();

signals:
    void Ready(const TDeskThumbnail& thumbnail);
    void Finished();

private:
    struct TWork;
    const QString FPath;
    std::shared_ptr<TWork> FWork;
    const int FJobCount;
    std::vector<std::unique_ptr<QFutureWatcher<TDeskThumbnail>>> FWatchers;
    int FFinished = 0;
};
