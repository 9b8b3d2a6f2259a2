// TImportController: one import at a time, run as a job of the page service, whatever the page
// source; its progress and its end reach the controller's thread by queued signals. A batch is a
// queue of such imports, one title per file, that runs as one.
#pragma once

#include "import/ImportBatch.h"
#include "import/ImportJob.h"

#include <QFutureWatcher>
#include <QObject>

#include <memory>
#include <optional>

class TPageSource;

class TImportController : public QObject {
    Q_OBJECT
public:
    explicit TImportController(QObject* parent = nullptr);
    // Cancels a running import and waits for its end, which rolls it back.
    ~TImportController() override;

    // Starts importing the file with the source into a new title. False, and nothing started,
    // while another import runs. What the source needs and lacks raises before anything starts.
    bool Start(const TPageSource& source, const TImportRequest& request);
    // Starts importing the plan's files one after the other, each into the title the plan gives
    // it, with the database, cover flag and screen of `shared`. A file that fails is reported and
    // the next one starts. False, and nothing started, while another import runs.
    bool StartBatch(const TBatchPlan& plan, const TImportRequest& shared);
    // Stops the running import; it ends with nothing written and without a message. In a batch,
    // the files not yet started are dropped; the titles finished before stay.
    void Cancel();
    bool Running() const { return FRunning; }

signals:
    // An import has started; the first bar's scale, 0 when it counts the pages of the total.
    void Started(int renderedMaximum);
    void RunningChanged(bool running);
    // Pages the import expects; may grow while a PDF renders.
    void Total(int pages);
    // PDF: pages rendered so far. ZIP: the extraction bar's value of the entry just written.
    void Rendered(int value);
    // Pages written into the transaction so far.
    void Stored(int pages);
    // The import ended: committed, or given nothing (a cancelled import gives no pages). Running()
    // is false by then.
    void Finished(const TImportResult& result);
    // The import failed and wrote nothing; the error's text.
    void Failed(const QString& message);
    // A batch's file is about to start: its number from 1 of the count of files to import.
    void FileStarted(int number, int count);
    // The batch ended: one report per file of the plan, in its order. Running() is false by then.
    void BatchEnded(const QList<TBatchReport>& reports);

private:
    struct TBatch;

    void Launch(const TPageSource& source, const TImportRequest& request);
    void Ended();
    void StartNextFile();
    void FileEnded(QFuture<TImportResult> future, const std::optional<QString>& failure);
    void EndBatch();
    void SetRunning(bool running);
    TImportEvents QueuedEvents();

    QFutureWatcher<TImportResult> FWatcher;
    bool FRunning = false;
    std::unique_ptr<TBatch> FBatch;
};
