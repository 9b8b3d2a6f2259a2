// The page service's pool.
#include "store/PageService.h"

#include <QThread>

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Larger allocations are mapped apart rather than taken from the heap.
constexpr int kMappedBufferBytes = 128 * 1024;

} // namespace

TPageService& TPageService::Instance() {
    static TPageService service;
    return service;
}

TPageService::TPageService() {
#ifdef __GLIBC__
    // Page buffers of several megabytes are made and freed on every pool thread. From the heap
    // they would leave the threads' arenas fragmented, so that a batch of many imports grows;
    // mapped apart, each goes back to the system when freed.
    mallopt(M_MMAP_THRESHOLD, kMappedBufferBytes);
#endif
    // Jobs are mostly decoding and compressing: one thread per core, and at least two, so that a
    // long job (an import) never leaves the reader without a worker.
    FPool.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    FPool.setObjectName(QStringLiteral("Kivaro page service"));
}

TPageService::~TPageService() {
    FPool.waitForDone();
}
