// TImportAction: the Open flow of the main window: the import dialog, the title checks, the import
// controller, and what follows an import's end; also files dropped onto the window.
#pragma once

#include "import/ImportJob.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QDropEvent;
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

    // Handler of the action Open, entry of every import.
    void OpenExecute();
    // A PDF or archive dropped from a file manager: the import dialog with that file chosen.
    void OpenDroppedFile(const QString& fileName);
    // Files handed over by a later start of Kivaro, each taken as if dropped, one dialog after
    // the other once the hand-over has ended.
    void OpenHandedFiles(const QStringList& files);
    // The window's drag and drop: only one local file that a page source takes by its name, and
    // none while an import runs.
    void AcceptWhenImportable(QDropEvent* event) const;
    void Drop(QDropEvent* event);

private:
    void Finish(const TImportResult& result, const QString& failure);

    QString FDatabasePath;
    TImportHooks FLibrary;
    QWidget* FWindow;
    TImportController* FController;
    // Of the running import.
    const TPageSource* FSource = nullptr;
    QString FFileName;
    QString FTitle;
    std::unique_ptr<TBusyCursor> FBusy;
};
