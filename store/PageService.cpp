// The page service's pool.
#include "store/PageService.h"

#include <QThread>

#include <algorithm>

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
