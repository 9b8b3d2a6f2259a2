// Decoded pages of the title being read: a cache bounded by bytes, filled when a screen is shown
// and by read-ahead jobs on the page service, each reading through a connection of its own.
#pragma once

#include "store/PageStore.h"

#include <QImage>
#include <QString>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

// Reads stored page bytes by ID through a read-only connection owned by one thread.
class TPageReader {
public:
    explicit TPageReader(const QString& databasePath);
    // The IMAGE of the row; empty when there is no such row. Between reads the connection holds
    // no lock on the file.
    QByteArray Read(qint32 id);

private:
    SQLite::Database FDb;
    SQLite::Statement FQuery;
};

// The size, in device pixels, a page of the given size is shown at; an empty size when it is not
// known. Called on workers: it must hold its values, not refer to a window.
using TScaleTarget = std::function<QSize(QSize page)>;

class TPageCache {
public:
    // Six pages of a 300 dpi A4 scan (35 MB decoded each): the current spread, the one before
    // and the next one, while a title of any length is read in under 400 MB.
    static constexpr qint64 DefaultBudget = qint64(224) << 20;

    // rows: the title's page list by position (PAGE_ID order), images not needed. At most
    // `workers` read-ahead jobs run at once; by default one core is left to the window, so that a
    // turn is never kept waiting by the work it starts.
    TPageCache(QString databasePath, std::vector<TPageRow> rows, qint64 budget = DefaultBudget,
               int workers = DefaultWorkers());
    static int DefaultWorkers();
    ~TPageCache();
    TPageCache(const TPageCache&) = delete;
    TPageCache& operator=(const TPageCache&) = delete;

    int Count() const { return int(FRows.size()); }

    // The decoded pages at these positions (one screen); the first becomes the current place.
    // Pages not cached are read and decoded now, in parallel when there are several; a page that
    // a worker is decoding is waited for, never decoded twice. Raises EPageImageError for a page
    // that cannot be decoded. Call from one thread only.
    std::vector<QImage> Pages(const std::vector<int>& positions);

    // Replaces the pages waiting for read-ahead with these, nearest first; pages already cached
    // are kept, and the list stops where the byte budget would be spent. The first `sharp` of
    // them (the next screen) are also shrunk to the scale target, once every page is decoded.
    void ReadAhead(const std::vector<int>& positions, int sharp = std::numeric_limits<int>::max());

    // Read-ahead also scales each page it holds to the target size, with an area-averaging filter,
    // so that a turn finds its sharp picture ready. Pages held already are scaled by the next
    // read-ahead.
    void SetScaleTarget(TScaleTarget target);
    // The page at position scaled to size, when it is held; null otherwise. Never waits.
    QImage Scaled(int position, QSize size) const;
    // Scales the page held at position, one of the screen last asked for by Pages, to size on a
    // thread of its own, unless it is held scaled already, and gives the result to done on that
    // thread: null when the page is no longer held or on that screen, or a later request for it
    // asked another size. Read-ahead waits meanwhile.
    void RequestScaled(int position, QSize size, std::function<void(QImage)> done);

    // Blocks until no read-ahead or scaling is waiting or running.
    void WaitIdle();

    // Positions of the decoded pages held, ascending.
    std::vector<int> Cached() const;
    // The read-ahead list last accepted by ReadAhead.
    std::vector<int> Planned() const;
    qint64 Bytes() const;

private:
    struct TEntry {
        QImage Image;
        // Image shrunk to the size it is shown at; null until scaled.
        QImage Scaled;
        bool Decoding = false;
        // A worker is shrinking Image: no other one starts on it.
        bool Scaling = false;
        qint64 Bytes() const { return Image.sizeInBytes() + Scaled.sizeInBytes(); }
    };
    using TLock = std::unique_lock<std::mutex>;

    // A read-ahead job: decodes queued pages until the queue is empty.
    void Work();
    void StartJobsLocked();
    std::unique_ptr<TPageReader> TakeReader();
    void GiveBack(std::unique_ptr<TPageReader> reader);
    void StoreLocked(int position, QImage image);
    void SetScaledLocked(TEntry& entry, QImage scaled);
    bool NeedsWorkLocked(int position) const;
    QSize TargetLocked(QSize page) const;
    void EvictLocked();
    qint64 PageEstimateLocked() const;
    QImage Decode(int position, const QByteArray& stored) const;

    const QString FPath;
    const std::vector<TPageRow> FRows;
    const qint64 FBudget;
    const int FWorkers;

    mutable std::mutex FMutex;
    std::condition_variable_any FChanged;
    std::map<int, TEntry> FEntries;
    std::deque<int> FQueue;
    std::vector<int> FPlanned;
    std::set<int> FPinned;
    int FCurrent = 0;
    // Read-ahead and scaling jobs running.
    int FJobs = 0;
    // Scaling requests for the screen shown, waiting or running: read-ahead pauses for them.
    int FUrgent = 0;
    qint64 FBytes = 0;
    TScaleTarget FTarget;
    // The read-ahead pages that are shrunk too.
    std::set<int> FSharp;
    // The size the view last asked a page to be scaled to: an older request is dropped.
    std::map<int, QSize> FWanted;
    // Connections not in use: a job or the caller takes one and gives it back.
    std::vector<std::unique_ptr<TPageReader>> FReaders;
};
