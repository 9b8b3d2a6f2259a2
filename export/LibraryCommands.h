// The commands that get the library out and keep it safe: "Export as CBZ…" on the title list's
// context menu, "Back up library…" in the Files menu and "Check library" in the Help menu. Each
// runs on the page service behind a progress window with Cancel; the main window stays usable.
#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QFutureWatcherBase;
class QWidget;
struct TLibraryCheck;

class TLibraryCommands : public QObject {
    Q_OBJECT
public:
    // What the commands need of the window; the defaults use file dialogs and message boxes.
    struct THooks {
        // The title the context menu acts on; empty when none is selected.
        std::function<QString()> SelectedTitle;
        // Where a file goes, suggested path given; empty when the user cancels.
        std::function<QString(const QString& caption, const QString& suggested,
                              const QString& filter)>
            AskTarget;
        // A short note of a task that went well.
        std::function<void(const QString& text)> ShowNote;
        // The check's answer.
        std::function<void(const QString& summary, const QString& details, bool sound)> ShowCheck;
    };

    TLibraryCommands(QString databasePath, THooks hooks, QWidget* window);
    // Cancels the tasks still running and waits for their end, which removes what they wrote.
    ~TLibraryCommands() override;

    THooks& Hooks() { return FHooks; }

    QAction* ExportCbz = nullptr;
    QAction* BackupLibrary = nullptr;
    QAction* CheckLibrary = nullptr;

    void ExportCbzExecute();
    void BackupLibraryExecute();
    void CheckLibraryExecute();

private:
    // Shows the task's progress with Cancel and hands its result, or its error to the standard
    // error report; the command is off while its task runs.
    template <typename Result>
    void Watch(QFuture<Result> future, QAction* command, const QString& label,
               std::function<void(const Result&)> done);
    QString DefaultFolder() const;

    QString FDatabasePath;
    THooks FHooks;
    QWidget* FWindow;
    // The watchers of the tasks that run.
    std::vector<QFutureWatcherBase*> FRunning;
};
