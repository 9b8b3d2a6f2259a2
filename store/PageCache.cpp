// Decoded pages of the open title: byte-bounded cache, farthest-first eviction, read-ahead.
#include "store/PageCache.h"

#include "store/PageImage.h"
#include "store/PageService.h"
#include "store/PageStore.h"

#include <QFuture>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <exception>

namespace {
// The page is bound by name before each read, so each reader prepares this statement once and
// reuses it for every page.
constexpr const char* kPageImage = "select image from pdfdatabase where id = :id";

// Only shrinking needs its own picture: Qt's smooth scaling averages the source pixels under each
// target pixel then, where drawing the page scaled at paint time samples a few and aliases.
bool shrinks(QSize page, QSize size) {
    // With no scale target yet or an unknown size, the target is invalid or empty and nothing
    // counts as shrinking. Being smaller on either side is enough. For a 2480 x 3508 page, 1240 x
    // 1754 shrinks it and 3000 x 3508 does not.
    return size.isValid() && !size.isEmpty() &&
           (size.width() < page.width() || size.height() < page.height());
}

QImage shrunk(const QImage& page, QSize size) {
    // The aspect ratio is ignored because the target already gives both sides. The picture then
    // has exactly the target size, so the later size comparisons against the target match.
    return page.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
} // namespace

// Each reader opens its own read-only connection. Read-ahead jobs and the caller can then read at
// the same time without sharing a connection between threads.
TPageReader::TPageReader(const QString& databasePath)
    : FDb(openStoreConnection(databasePath, SQLite::OPEN_READONLY))
    , FQuery(FDb, kPageImage) {}

QByteArray TPageReader::Read(qint32 id) {
    // A statement left on its row keeps the file's read lock, and no other connection could
    // then commit a write while the title is open: reset as soon as the bytes are copied.
    const auto release = qScopeGuard([this] { FQuery.tryReset(); });
    FQuery.bind(":id", id);
    if (!FQuery.executeStep())
        return {};
    return blobBytes(FQuery.getColumn(0));
}

int TPageCache::DefaultWorkers() {
    // One thread is left to the window, but there is never less than one worker. For example, 8
    // ideal threads give 7 workers, and 1 or 0 still give 1.
    return std::max(1, QThread::idealThreadCount() - 1);
}

TPageCache::TPageCache(QString databasePath, std::vector<TPageRow> rows, qint64 budget, int workers)
    : FPath(std::move(databasePath))
    , FRows(std::move(rows))
    , FBudget(budget)
    , FWorkers(std::max(1, workers)) {}

TPageCache::~TPageCache() {
    // Jobs still running read this cache: nothing more is queued, and they end after their page.
    TLock lock(FMutex);
    // An empty queue makes every running Work loop return at its next check. The wait then lasts
    // until each read-ahead and scaling job has taken itself off FJobs under the lock, so none
    // touches the cache after it is gone.
    FQueue.clear();
    FChanged.wait(lock, [this] { return FJobs == 0; });
}

std::unique_ptr<TPageReader> TPageCache::TakeReader() {
    {
        const TLock lock(FMutex);
        // An idle connection is reused when there is one. Otherwise a new one is opened outside
        // the lock, so a slow open holds up no other thread. The pool grows to the largest number
        // of readers used at once and is kept until the cache is destroyed.
        if (!FReaders.empty()) {
            std::unique_ptr<TPageReader> reader = std::move(FReaders.back());
            FReaders.pop_back();
            return reader;
        }
    }
    return std::make_unique<TPageReader>(FPath);
}

void TPageCache::GiveBack(std::unique_ptr<TPageReader> reader) {
    const TLock lock(FMutex);
    FReaders.push_back(std::move(reader));
}

QImage TPageCache::Decode(int position, const QByteArray& stored) const {
    const TPageRow& row = FRows.at(size_t(position));
    // The row's title and PAGE_ID go with the bytes so that a decode error names the page. at()
    // raises for a position outside the rows.
    return decodePageImage(stored, row.TITLE, row.PAGE_ID);
}

std::vector<QImage> TPageCache::Pages(const std::vector<int>& positions) {
    if (positions.empty())
        return {};
    std::vector<int> missing;
    {
        TLock lock(FMutex);
        // The first position becomes the centre that eviction measures distance from. Pinned pages
        // are never evicted and are taken off the read-ahead queue, because they are decoded here.
        // Duplicate positions are pinned once and decoded once.
        FCurrent = positions.front();
        FPinned = {positions.begin(), positions.end()};
        std::erase_if(FQueue, [this](int queued) { return FPinned.contains(queued); });
        // A page a worker has marked Decoding is left to that worker. The worker erases its
        // placeholder, stores the image and notifies. After the wait, any pinned page still not
        // held is decoded here, including one whose read-ahead decode failed, so its error is
        // raised now.
        FChanged.wait(lock, [this] {
            return std::none_of(FPinned.begin(), FPinned.end(), [this](int position) {
                const auto found = FEntries.find(position);
                return found != FEntries.end() && found->second.Decoding;
            });
        });
        for (int position : FPinned)
            if (!FEntries.contains(position))
                missing.push_back(position);
    }

    // Every page but the first decodes on the page service, while the first one is decoded here.
    std::vector<QFuture<QImage>> others;
    // Each page after the first runs as a job on the page service. result() is read inside a try
    // below, so any exception it raises is caught there.
    for (size_t i = 1; i < missing.size(); ++i)
        others.push_back(TPageService::Instance().RunKeepingErrors([this, position = missing[i]] {
            std::unique_ptr<TPageReader> reader = TakeReader();
            QImage image = Decode(position, reader->Read(FRows.at(size_t(position)).ID));
            GiveBack(std::move(reader));
            return image;
        }));
    std::vector<QImage> decoded(missing.size());
    // Only the first failure is kept, but every future is still waited for. If the first page
    // raises, its reader is dropped rather than given back.
    std::exception_ptr failure;
    try {
        if (!missing.empty()) {
            std::unique_ptr<TPageReader> reader = TakeReader();
            decoded[0] = Decode(missing[0], reader->Read(FRows.at(size_t(missing[0])).ID));
            GiveBack(std::move(reader));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    for (size_t i = 1; i < missing.size(); ++i) {
        try {
            decoded[i] = others[i - 1].result();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }

    // Pages that did decode are stored before any failure is rethrown, so a retry finds them
    // cached. Storing may evict, but never a pinned page. Every position asked for is therefore in
    // FEntries for the at() below, once for each time it was asked.
    TLock lock(FMutex);
    for (size_t i = 0; i < missing.size(); ++i)
        if (!decoded[i].isNull())
            StoreLocked(missing[i], std::move(decoded[i]));
    if (failure)
        std::rethrow_exception(failure);
    std::vector<QImage> pages;
    for (int position : positions)
        pages.push_back(FEntries.at(position).Image);
    return pages;
}

void TPageCache::ReadAhead(const std::vector<int>& positions, int sharp) {
    {
        const TLock lock(FMutex);
        // Read-ahead gets the budget less the bytes of the screen's pages. Each planned page is
        // charged the largest held page as its estimate. For example, with a budget of 224 MiB,
        // two pinned pages of 35 MiB and an estimate of 35 MiB, room is 154 MiB: four pages fit,
        // and the fifth makes room negative and ends the list. With nothing held the estimate is 0
        // and the budget sets no limit.
        qint64 room = FBudget;
        for (int pinned : FPinned)
            if (const auto found = FEntries.find(pinned); found != FEntries.end())
                room -= found->second.Bytes();
        const qint64 estimate = PageEstimateLocked();
        FQueue.clear();
        FPlanned.clear();
        FSharp.clear();
        for (int i = 0; i < int(positions.size()); ++i) {
            const int position = positions[size_t(i)];
            // Out-of-range and pinned positions are skipped without being charged.
            if (position < 0 || position >= Count() || FPinned.contains(position))
                continue;
            room -= estimate;
            if (room < 0)
                break;
            FPlanned.push_back(position);
            // i counts entries of the list as given, skipped ones included, so `sharp` refers to
            // the first list entries rather than the first planned ones.
            if (i < sharp)
                FSharp.insert(position);
            // A page that is held and needs no picture stays planned but gets no job.
            if (NeedsWorkLocked(position))
                FQueue.push_back(position);
        }
        StartJobsLocked();
    }
    FChanged.notify_all();
}

void TPageCache::StartJobsLocked() {
    // While any RequestScaled job is waiting or running, no read-ahead job starts; the last such
    // job calls this again. FUrgent is 0 past this point, so FJobs counts only read-ahead jobs,
    // and at most one job starts per queued page. For example, with FWorkers 3, one job running
    // and 5 queued, two more start.
    if (FUrgent > 0)
        return;
    for (size_t queued = FQueue.size(); FJobs - FUrgent < FWorkers && queued > 0; --queued) {
        ++FJobs;
        TPageService::Instance().Run([this] { Work(); });
    }
}

void TPageCache::SetScaleTarget(TScaleTarget target) {
    const TLock lock(FMutex);
    FTarget = std::move(target);
    // Pictures of a size no longer shown only take room.
    for (auto& [position, entry] : FEntries)
        if (!entry.Scaled.isNull() && entry.Scaled.size() != TargetLocked(entry.Image.size())) {
            FBytes -= entry.Scaled.sizeInBytes();
            entry.Scaled = QImage();
        }
}

QSize TPageCache::TargetLocked(QSize page) const {
    // Without a target every comparison sees an invalid QSize, so shrinks() is false and nothing
    // is scaled.
    return FTarget ? FTarget(page) : QSize();
}

// A page still to be decoded, or held without its picture for the current target size.
bool TPageCache::NeedsWorkLocked(int position) const {
    const auto found = FEntries.find(position);
    if (found == FEntries.end())
        return true;
    const TEntry& entry = found->second;
    // A page already being decoded or shrunk is in hand. A page outside FSharp is only decoded and
    // never gets a picture.
    if (entry.Decoding || entry.Scaling || !FSharp.contains(position))
        return false;
    const QSize target = TargetLocked(entry.Image.size());
    return shrinks(entry.Image.size(), target) && entry.Scaled.size() != target;
}

QImage TPageCache::Scaled(int position, QSize size) const {
    const TLock lock(FMutex);
    const auto found = FEntries.find(position);
    // Only an exact size match is returned. Only the lock is taken, so this never waits on
    // decoding or scaling.
    if (found == FEntries.end() || found->second.Scaled.size() != size)
        return {};
    return found->second.Scaled;
}

void TPageCache::RequestScaled(int position, QSize size, std::function<void(QImage)> done) {
    {
        const TLock lock(FMutex);
        // The size is recorded before the job runs, so a later request for another size makes this
        // one give null. FUrgent rises together with FJobs: no new read-ahead job starts, and
        // running ones return at their next check.
        FWanted[position] = size;
        ++FJobs;
        ++FUrgent;
    }
    TPageService::Instance().RunNow([this, position, size, done = std::move(done)] {
        QImage result;
        QImage page;
        {
            const TLock lock(FMutex);
            const auto found = FEntries.find(position);
            // A screen already turned away from wants nothing any more.
            if (found != FEntries.end() && !found->second.Decoding && FWanted[position] == size &&
                FPinned.contains(position)) {
                if (found->second.Scaled.size() == size)
                    result = found->second.Scaled;
                else
                    page = found->second.Image;
            }
        }
        // A size that does not shrink the page also leaves the result null.
        if (!page.isNull() && shrinks(page.size(), size)) {
            result = shrunk(page, size);
            const TLock lock(FMutex);
            const auto found = FEntries.find(position);
            // The page may have been evicted and decoded again while scaling ran outside the lock.
            // Only a picture made from the very image still held is kept.
            if (found != FEntries.end() && found->second.Image.cacheKey() == page.cacheKey())
                SetScaledLocked(found->second, result);
        }
        // done runs outside the lock, on the job's thread.
        done(result);
        const TLock lock(FMutex);
        --FJobs;
        if (--FUrgent == 0)
            StartJobsLocked();
        // Under the lock: the destructor may go on as soon as this job has let go.
        FChanged.notify_all();
    });
}

void TPageCache::WaitIdle() {
    TLock lock(FMutex);
    FChanged.wait(lock, [this] { return FQueue.empty() && FJobs == 0; });
}

std::vector<int> TPageCache::Cached() const {
    const TLock lock(FMutex);
    std::vector<int> positions;
    for (const auto& [position, entry] : FEntries)
        if (!entry.Decoding)
            positions.push_back(position);
    return positions;
}

std::vector<int> TPageCache::Planned() const {
    const TLock lock(FMutex);
    return FPlanned;
}

qint64 TPageCache::Bytes() const {
    const TLock lock(FMutex);
    return FBytes;
}

void TPageCache::Work() {
    // One reader serves the whole job and goes back to the pool when the job ends.
    std::unique_ptr<TPageReader> reader;
    for (;;) {
        int position = 0;
        QImage held;
        {
            const TLock lock(FMutex);
            // Pages cached meanwhile, decoded by Pages or already being shrunk are dropped from
            // the front of the queue.
            while (!FQueue.empty() && !NeedsWorkLocked(FQueue.front()))
                FQueue.pop_front();
            // The picture on screen goes first; the last scaling job starts read-ahead again.
            if (FQueue.empty() || FUrgent > 0) {
                if (reader)
                    FReaders.push_back(std::move(reader));
                --FJobs;
                // Last: the destructor may go on as soon as this job has let go.
                FChanged.notify_all();
                return;
            }
            position = FQueue.front();
            FQueue.pop_front();
            // operator[] creates a placeholder for a page not held. Marked Decoding, it makes
            // Pages wait and keeps eviction off it. For a held page, its image is copied to be
            // shrunk instead.
            TEntry& entry = FEntries[position];
            held = entry.Image;
            entry.Decoding = held.isNull();
        }
        QImage image = held;
        try {
            // On a std::exception the image stays null, and the placeholder is erased below
            // without storing anything.
            if (image.isNull()) {
                if (!reader)
                    reader = TakeReader();
                image = Decode(position, reader->Read(FRows.at(size_t(position)).ID));
            }
        } catch (const std::exception&) {
            // Read-ahead keeps quiet: a page that fails is decoded and reported when shown.
        }
        QSize target;
        bool scale = false;
        {
            // The decoded page is there for a turn at once. Its shrunk picture comes after the
            // other pages planned are decoded: a turn waits for a decoded page, never for one.
            const TLock lock(FMutex);
            target = TargetLocked(image.size());
            const bool wanted = FSharp.contains(position) && shrinks(image.size(), target);
            // The placeholder is erased before StoreLocked, which adds the page's bytes and may
            // evict. A page that wants a picture goes to the back of the queue, behind the other
            // planned pages.
            if (held.isNull()) {
                FEntries.erase(position);
                if (!image.isNull()) {
                    StoreLocked(position, image);
                    if (wanted)
                        FQueue.push_back(position);
                }
            } else if (const auto found = FEntries.find(position); found != FEntries.end()) {
                scale = wanted;
                // Scaling keeps NeedsWorkLocked from handing the same page to another worker.
                found->second.Scaling = scale;
            }
        }
        // Wakes Pages waiting for a page to leave Decoding, and WaitIdle.
        FChanged.notify_all();
        if (!scale)
            continue;
        QImage scaled = shrunk(image, target);
        {
            const TLock lock(FMutex);
            // The picture is kept only if the same image is still held and the target still gives
            // this size. Scaling is cleared either way.
            if (const auto found = FEntries.find(position);
                found != FEntries.end() && found->second.Image.cacheKey() == image.cacheKey()) {
                found->second.Scaling = false;
                if (TargetLocked(image.size()) == scaled.size())
                    SetScaledLocked(found->second, std::move(scaled));
            }
        }
    }
}

// Callers store only at positions with no entry, as Pages and Work do.
void TPageCache::StoreLocked(int position, QImage image) {
    TEntry entry{std::move(image)};
    FBytes += entry.Bytes();
    FEntries[position] = std::move(entry);
    EvictLocked();
}

void TPageCache::SetScaledLocked(TEntry& entry, QImage scaled) {
    // Only the difference is added, so a replaced picture is counted once.
    FBytes += scaled.sizeInBytes() - entry.Scaled.sizeInBytes();
    entry.Scaled = std::move(scaled);
    EvictLocked();
}

void TPageCache::EvictLocked() {
    // The entry farthest from FCurrent goes first. On a tie the lower position goes first, because
    // the comparison is strict and the map is ordered. For example, with FCurrent 10, entries 4
    // and 16 are both 6 away and 4 goes. When only pinned or decoding entries are left, FBytes
    // stays above the budget.
    while (FBytes > FBudget) {
        auto farthest = FEntries.end();
        int distance = -1;
        for (auto it = FEntries.begin(); it != FEntries.end(); ++it) {
            if (it->second.Decoding || FPinned.contains(it->first))
                continue;
            const int away = std::abs(it->first - FCurrent);
            if (away > distance) {
                farthest = it;
                distance = away;
            }
        }
        if (farthest == FEntries.end())
            return;
        FBytes -= farthest->second.Bytes();
        FEntries.erase(farthest);
    }
}

qint64 TPageCache::PageEstimateLocked() const {
    // The largest held entry, scaled picture included, serves as the cost of each page. It is 0
    // when nothing is held.
    qint64 largest = 0;
    for (const auto& [position, entry] : FEntries)
        largest = std::max(largest, entry.Bytes());
    return largest;
}
