// TImportAction: the Open flow of the main window: the import dialog, the title checks, the import
// controller, and what follows an import's end; also files dropped onto the window.
#pragma once

#include "import/ImportBatch.h"
#include "import/ImportJob.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QDropEvent;
class QFileDialog;
class TBatchSummary;
class TBusyCursor;
class TImportController;
class TPageSource;

// The window as the import sees it: the title list and desk, and the status bar. The shell wires
// these.
struct TImportHooks {
    // A title listed already, letter case ignored.
    std::function<bool(const QString& title)> IsListed;
    // A title with pages was stored: append it with a place on the desk for its first page.
    std::function<void(const QString& title, QSize firstPage)> AddTitle;
    // Every title listed anew from the store, each with a new place on the desk.
    std::function<void()> RebuildList;
    std::function<void()> DrawDesk;
    // A short note in the status bar, gone after a while.
    std::function<void(const QString& text, int milliseconds)> ShowNote;
};

class TImportAction : public QObject {
    Q_OBJECT
public:
    // The window is the parent, and gives the screen pages are rendered for.
    TImportAction(QString databasePath, TImportHooks window, QWidget* parent);
    ~TImportAction() override;

    TImportController& Controller() const { return *FController; }
    bool Running() const;

    // Handler of the action Open, entry of every import. A dialog that holds a batch imports
    // each of its files into a title of its own, the cover flag for all of them.
    void OpenExecute();
    // Handler of the action "Import folder…": a folder chosen, then the dialog with every
    // importable file below it as a batch.
    void ImportFolderExecute();
    // Files and folders taken as one batch: the dialog with the importable files among them, or a
    // note in the status bar when there is none.
    void OpenBatch(const QStringList& paths);
    // A PDF or archive dropped from a file manager: the import dialog with that file chosen.
    void OpenDroppedFile(const QString& fileName);
    // Files handed over by a later start of Kivaro (or named on the command line), taken as if
    // dropped once the hand-over has ended.
    void OpenHandedFiles(const QStringList& files);
    // The window's drag and drop: local files that a page source takes by their names, and
    // folders; one such file opens the dialog with it, anything more a batch. None while an import
    // runs.
    void AcceptWhenImportable(QDropEvent* event) const;
    void Drop(QDropEvent* event);

    // The folder chooser of "Import folder…".
    QFileDialog* FolderChooser() const { return FFolderChooser; }

private:
    void Finish(const TImportResult& result, const QString& failure);
    void StartBatch(const QStringList& files, bool cover);
    void FinishBatch(const QList<TBatchReport>& reports);
    // One file opens the dialog with it chosen, several or a folder open a batch.
    void OpenPaths(const QStringList& paths);

    QString FDatabasePath;
    TImportHooks FLibrary;
    QWidget* FWindow;
    TImportController* FController;
    // Of the running import.
    const TPageSource* FSource = nullptr;
    QString FFileName;
    QString FTitle;
    std::unique_ptr<TBusyCursor> FBusy;
    QFileDialog* FFolderChooser;
    TBatchSummary* FSummary;
};
