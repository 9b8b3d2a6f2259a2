// TImportController: one import at a time, run as a job of the page service, whatever the page
// source; its progress and its end reach the controller's thread by queued signals.
#pragma once

#include "import/ImportJob.h"

#include <QFutureWatcher>
#include <QObject>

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
    // Stops the running import; it ends with nothing written and without a message.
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

private:
    void Ended();
    TImportEvents QueuedEvents();

    QFutureWatcher<TImportResult> FWatcher;
    bool FRunning = false;
};
