// Decoded pages of the open title: byte-bounded cache, farthest-first eviction, read-ahead.
#include "store/PageCache.h"

#include "store/PageImage.h"
#include "store/PageService.h"
#include "store/PageStore.h"

#include <QFuture>
#include <QScopeGuard>

#include <algorithm>
#include <cstdlib>
#include <exception>

namespace {
constexpr const char* kPageImage = "select image from pdfdatabase where id = :id";
}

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

TPageCache::TPageCache(QString databasePath, std::vector<TPageRow> rows, qint64 budget, int workers)
    : FPath(std::move(databasePath))
    , FRows(std::move(rows))
    , FBudget(budget)
    , FWorkers(std::max(1, workers)) {}

TPageCache::~TPageCache() {
    // Jobs still running read this cache: nothing more is queued, and they end after their page.
    TLock lock(FMutex);
    FQueue.clear();
    FChanged.wait(lock, [this] { return FJobs == 0; });
}

std::unique_ptr<TPageReader> TPageCache::TakeReader() {
    {
        const TLock lock(FMutex);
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
    return decodePageImage(stored, row.TITLE, row.PAGE_ID);
}

std::vector<QImage> TPageCache::Pages(const std::vector<int>& positions) {
    if (positions.empty())
        return {};
    std::vector<int> missing;
    {
        TLock lock(FMutex);
        FCurrent = positions.front();
        FPinned = {positions.begin(), positions.end()};
        std::erase_if(FQueue, [this](int queued) { return FPinned.contains(queued); });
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
    for (size_t i = 1; i < missing.size(); ++i)
        others.push_back(TPageService::Instance().RunKeepingErrors([this, position = missing[i]] {
            std::unique_ptr<TPageReader> reader = TakeReader();
            QImage image = Decode(position, reader->Read(FRows.at(size_t(position)).ID));
            GiveBack(std::move(reader));
            return image;
        }));
    std::vector<QImage> decoded(missing.size());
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

void TPageCache::ReadAhead(const std::vector<int>& positions) {
    {
        const TLock lock(FMutex);
        qint64 room = FBudget;
        for (int pinned : FPinned)
            if (const auto found = FEntries.find(pinned); found != FEntries.end())
                room -= found->second.Image.sizeInBytes();
        const qint64 estimate = PageEstimateLocked();
        FQueue.clear();
        FPlanned.clear();
        for (int position : positions) {
            if (position < 0 || position >= Count() || FPinned.contains(position))
                continue;
            room -= estimate;
            if (room < 0)
                break;
            FPlanned.push_back(position);
            if (!FEntries.contains(position))
                FQueue.push_back(position);
        }
        StartJobsLocked();
    }
    FChanged.notify_all();
}

void TPageCache::StartJobsLocked() {
    for (size_t queued = FQueue.size(); FJobs < FWorkers && queued > 0; --queued) {
        ++FJobs;
        TPageService::Instance().Run([this] { Work(); });
    }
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
    std::unique_ptr<TPageReader> reader;
    for (;;) {
        int position = 0;
        {
            const TLock lock(FMutex);
            while (!FQueue.empty() && FEntries.contains(FQueue.front()))
                FQueue.pop_front();
            if (FQueue.empty()) {
                if (reader)
                    FReaders.push_back(std::move(reader));
                --FJobs;
                // Last: the destructor may go on as soon as this job has let go.
                FChanged.notify_all();
                return;
            }
            position = FQueue.front();
            FQueue.pop_front();
            FEntries[position].Decoding = true;
        }
        QImage image;
        try {
            if (!reader)
                reader = TakeReader();
            image = Decode(position, reader->Read(FRows.at(size_t(position)).ID));
        } catch (const std::exception&) {
            // Read-ahead keeps quiet: a page that fails is decoded and reported when shown.
        }
        {
            const TLock lock(FMutex);
            FEntries.erase(position);
            if (!image.isNull())
                StoreLocked(position, std::move(image));
        }
        FChanged.notify_all();
    }
}

void TPageCache::StoreLocked(int position, QImage image) {
    FBytes += image.sizeInBytes();
    FEntries[position] = {std::move(image), false};
    EvictLocked();
}

void TPageCache::EvictLocked() {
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
        FBytes -= farthest->second.Image.sizeInBytes();
        FEntries.erase(farthest);
    }
}

qint64 TPageCache::PageEstimateLocked() const {
    qint64 largest = 0;
    for (const auto& [position, entry] : FEntries)
        largest = std::max(largest, entry.Image.sizeInBytes());
    return largest;
}
