// The page service's pool.
#include "store/PageService.h"

#include <QThread>

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {} // namespace

TPageService& TPageService::Instance() {
    static TPageService service;
    return service;
}

TPageService::TPageService() {
    // Jobs are mostly decoding and compressing: one thread per core, and at least two, so that a
    // long job (an import) never leaves the reader without a worker.
    FPool.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    FPool.setObjectName(QStringLiteral("Kivaro page service"));
}

TPageService::~TPageService() {
    FPool.waitForDone();
}

void TPageService::GiveBackFreedMemory() {
#ifdef __GLIBC__
    // Page buffers of several megabytes are made and freed on every pool thread and stay in the
    // threads' heaps, so that a batch of many imports would grow. Mapping them apart instead
    // (a lower mmap threshold) costs every page decode a third more time.
    malloc_trim(0);
#endif
}
