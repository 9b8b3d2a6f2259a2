// The import controller: the title writer fed by the chosen source on the page service.
#include "import/ImportController.h"

#include "import/PageSource.h"
#include "import/TitleWriter.h"
#include "store/PageService.h"
#include "store/TitleInsert.h"

#include <QPromise>

#include <memory>

namespace {

// The one job of every import: the source's pages into a new title, committed unless cancelled.
// The source's production (a PDF's converter with it) ends inside the job, so nothing of an
// import outlives its end.
void importJob(QPromise<TImportResult>& promise, std::shared_ptr<TPageProduction>& production,
               const TImportRequest& request, TImportEvents events) {
    events.Cancelled = [&promise] { return promise.isCanceled(); };
    try {
        TTitleWriter writer(request.DatabasePath, request.Title, request.Cover, events.Stored);
        const TImportResult result = production->Produce(writer, events);
        if (promise.isCanceled())
            throw EImportCancelled();
        writer.Commit();
        promise.addResult(result);
    } catch (const EImportCancelled&) {
        // Rolled back with the writer; a cancel says nothing.
    } catch (const ETitleTakenError&) {
        // Stored meanwhile by another writer: refused as a listed title is, without a word.
    } catch (...) {
        promise.setException(std::current_exception());
    }
    production.reset();
}

} // namespace

TImportController::TImportController(QObject* parent)
    : QObject(parent) {
    connect(&FWatcher, &QFutureWatcherBase::finished, this, &TImportController::Ended);
}

TImportController::~TImportController() {
    if (FRunning) {
        FWatcher.disconnect(this);
        FWatcher.future().cancel();
        FWatcher.waitForFinished();
    }
}

bool TImportController::Start(const TPageSource& source, const TImportRequest& request) {
    if (FRunning)
        return false;
    auto production = std::shared_ptr<TPageProduction>(source.Prepare(request));
    FRunning = true;
    emit Started(source.Manners().RenderedMaximum);
    emit RunningChanged(true);
    FWatcher.setFuture(TPageService::Instance().Run(
        [production = std::move(production), request,
         events = QueuedEvents()](QPromise<TImportResult>& promise) mutable {
            importJob(promise, production, request, events);
        }));
    return true;
}

void TImportController::Cancel() {
    if (FRunning)
        FWatcher.future().cancel();
}

void TImportController::Ended() {
    FRunning = false;
    emit RunningChanged(false);
    QFuture<TImportResult> future = FWatcher.future();
    try {
        future.waitForFinished();
    } catch (const std::exception& e) {
        emit Failed(QString::fromUtf8(e.what()));
        return;
    }
    emit Finished(future.resultCount() > 0 ? future.result() : TImportResult{});
}

// Called on the import's thread, each report is queued to the controller's thread; reports still
// queued when the controller goes are dropped with it.
TImportEvents TImportController::QueuedEvents() {
    const auto queued = [this](void (TImportController::*signal)(int)) {
        return [this, signal](int value) {
            QMetaObject::invokeMethod(
                this, [this, signal, value] { emit(this->*signal)(value); }, Qt::QueuedConnection);
        };
    };
    TImportEvents events;
    events.Total = queued(&TImportController::Total);
    events.Rendered = queued(&TImportController::Rendered);
    events.Stored = queued(&TImportController::Stored);
    return events;
}
