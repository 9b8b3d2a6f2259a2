// The import controller: the title writer fed by the chosen source on the page service.
#include "import/ImportController.h"

#include "import/PageSource.h"
#include "import/PageSources.h"
#include "import/TitleWriter.h"
#include "store/PageService.h"
#include "store/TitleInsert.h"

#include <QHash>
#include <QPromise>

#include <algorithm>
#include <memory>
#include <optional>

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

// The files still to import and what became of those done; only names and reports are kept, so
// a batch of many files costs no more than one.
struct TImportController::TBatch {
    TImportRequest Shared;
    QStringList Files;
    QList<TBatchFile> Queue;
    qsizetype Next = 0;
    TBatchFile Current;
    QList<TBatchReport> Reports;
    bool Cancelled = false;
};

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
    Launch(source, request);
    return true;
}

bool TImportController::StartBatch(const TBatchPlan& plan, const TImportRequest& shared) {
    if (FRunning)
        return false;
    FBatch = std::make_unique<TBatch>();
    FBatch->Shared = shared;
    FBatch->Files = plan.Files;
    FBatch->Queue = plan.ToImport;
    FBatch->Reports = plan.Skipped;
    SetRunning(true);
    // Its end, however quick, reaches the caller after the start has returned.
    QMetaObject::invokeMethod(this, &TImportController::StartNextFile, Qt::QueuedConnection);
    return true;
}

// Prepares before it counts as running: what the source lacks raises with nothing started.
void TImportController::Launch(const TPageSource& source, const TImportRequest& request) {
    auto production = std::shared_ptr<TPageProduction>(source.Prepare(request));
    emit Started(source.Manners().RenderedMaximum);
    SetRunning(true);
    FWatcher.setFuture(TPageService::Instance().Run(
        [production = std::move(production), request,
         events = QueuedEvents()](QPromise<TImportResult>& promise) mutable {
            importJob(promise, production, request, events);
        }));
}

void TImportController::SetRunning(bool running) {
    if (FRunning == running)
        return;
    FRunning = running;
    emit RunningChanged(running);
}

void TImportController::Cancel() {
    if (!FRunning)
        return;
    if (FBatch)
        FBatch->Cancelled = true;
    FWatcher.future().cancel();
}

void TImportController::Ended() {
    QFuture<TImportResult> future = FWatcher.future();
    std::optional<QString> failure;
    try {
        future.waitForFinished();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (FBatch) {
        FileEnded(future, failure);
        return;
    }
    SetRunning(false);
    if (failure)
        emit Failed(*failure);
    else
        emit Finished(future.resultCount() > 0 ? future.result() : TImportResult{});
}

// The next file starts from the event loop, not from inside the watcher's own signal. A file
// whose archive cannot be listed or whose source lacks what it needs is reported, and the one
// after it tried.
void TImportController::StartNextFile() {
    TBatch& batch = *FBatch;
    while (!batch.Cancelled && batch.Next < batch.Queue.size()) {
        batch.Current = batch.Queue.at(batch.Next++);
        emit FileStarted(int(batch.Next), int(batch.Queue.size()));
        try {
            const TPageSource& source = sourceFor(batch.Current.FileName);
            TImportRequest request = batch.Shared;
            request.FileName = batch.Current.FileName;
            request.Title = batch.Current.Title;
            if (source.Manners().UsesEntries)
                request.Entries = source.Entries(request.FileName).value_or(QStringList());
            Launch(source, request);
            return;
        } catch (const std::exception& e) {
            batch.Reports << TBatchReport{batch.Current.FileName, batch.Current.Title,
                                          TBatchOutcome::Failed, 0, QString::fromUtf8(e.what())};
        }
    }
    EndBatch();
}

void TImportController::FileEnded(QFuture<TImportResult> future,
                                  const std::optional<QString>& failure) {
    TBatch& batch = *FBatch;
    TBatchReport report{batch.Current.FileName, batch.Current.Title, TBatchOutcome::Failed};
    if (failure) {
        report.Detail = *failure;
    } else if (future.resultCount() > 0) {
        const TImportResult result = future.result();
        report.Pages = result.Pages;
        report.Outcome =
            result.Pages > 0 ? TBatchOutcome::Imported : TBatchOutcome::NothingToImport;
        if (result.Pages > 0 && !result.Skipped.isEmpty())
            report.Detail = skippedEntriesMessage(result.Skipped);
    } else {
        // No result and no error: cancelled, or refused as taken by another writer.
        report.Outcome = future.isCanceled() || batch.Cancelled ? TBatchOutcome::Cancelled
                                                                : TBatchOutcome::TitleTaken;
    }
    batch.Reports << report;
    // Memory stays flat however many files the batch holds.
    TPageService::GiveBackFreedMemory();
    QMetaObject::invokeMethod(this, &TImportController::StartNextFile, Qt::QueuedConnection);
}

void TImportController::EndBatch() {
    const std::unique_ptr<TBatch> batch = std::move(FBatch);
    for (qsizetype i = batch->Next; i < batch->Queue.size(); ++i)
        batch->Reports << TBatchReport{batch->Queue.at(i).FileName, batch->Queue.at(i).Title,
                                       TBatchOutcome::Dropped};
    QHash<QString, qsizetype> place;
    for (qsizetype i = 0; i < batch->Files.size(); ++i)
        place.insert(batch->Files.at(i), i);
    QList<TBatchReport> reports = batch->Reports;
    std::stable_sort(reports.begin(), reports.end(),
                     [&place](const TBatchReport& a, const TBatchReport& b) {
                         return place.value(a.FileName) < place.value(b.FileName);
                     });
    SetRunning(false);
    emit BatchEnded(reports);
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
