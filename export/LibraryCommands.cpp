// Export, backup and check commands: a file chosen, the job started, its progress window.
#include "export/LibraryCommands.h"

#include "app/ErrorReport.h"
#include "export/LibraryTasks.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QLocale>
#include <QMessageBox>
#include <QProgressDialog>
#include <QStandardPaths>

namespace {

// A box shows this many of the check's lines; all of them are in its details.
constexpr int kShownLines = 12;

// Lines are counted without the empty ones. With 12 or fewer, the details come back unchanged.
// Fifteen lines give the first 12 and "… and 3 more (see the details)."
QString firstLines(const QString& details) {
    const QStringList lines = details.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() <= kShownLines)
        return details;
    return QStringList(lines.mid(0, kShownLines)).join(QLatin1Char('\n')) +
           QStringLiteral("\n… and %1 more (see the details).").arg(lines.size() - kShownLines);
}

// Only hooks left empty get a default, so a caller can replace any one of them. SelectedTitle gets
// none, so without it the export does nothing.
TLibraryCommands::THooks withDefaults(TLibraryCommands::THooks hooks, QWidget* window) {
    if (!hooks.AskTarget)
        hooks.AskTarget = [window](const QString& caption, const QString& suggested,
                                   const QString& filter) {
            // Returns an empty string when the dialog is cancelled, which the commands treat as
            // giving up.
            return QFileDialog::getSaveFileName(window, caption, suggested, filter);
        };
    // By default a note of success shows nothing.
    if (!hooks.ShowNote)
        hooks.ShowNote = [](const QString&) {};
    if (!hooks.ShowCheck)
        hooks.ShowCheck = [window](const QString& summary, const QString& details, bool sound) {
            // A sound library gets the information icon; a damaged one gets the warning icon.
            QMessageBox box(sound ? QMessageBox::Information : QMessageBox::Warning,
                            QStringLiteral("Check library"), summary, QMessageBox::Ok, window);
            box.setInformativeText(firstLines(details));
            box.setDetailedText(details);
            box.exec();
        };
    return hooks;
}

// SI units with one decimal, in the system locale: for example, 1,500,000 bytes gives "1.5 MB".
QString megabytes(qint64 bytes) {
    return QLocale::system().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

} // namespace

// The object is a child of the window, and the actions are children of this object. Their object
// names let them be found with findChild.
TLibraryCommands::TLibraryCommands(QString databasePath, THooks hooks, QWidget* window)
    : QObject(window)
    , FDatabasePath(std::move(databasePath))
    , FHooks(withDefaults(std::move(hooks), window))
    , FWindow(window) {
    ExportCbz = new QAction(QStringLiteral("Export as CBZ…"), this);
    ExportCbz->setObjectName(QStringLiteral("ExportCbz"));
    BackupLibrary = new QAction(QStringLiteral("Back up library…"), this);
    BackupLibrary->setObjectName(QStringLiteral("BackupLibrary"));
    CheckLibrary = new QAction(QStringLiteral("Check library"), this);
    CheckLibrary->setObjectName(QStringLiteral("CheckLibrary"));
    // Each command runs inside Guarded, as the finished handler below does.
    connect(ExportCbz, &QAction::triggered, this,
            [this] { Guarded([this] { ExportCbzExecute(); }); });
    connect(BackupLibrary, &QAction::triggered, this,
            [this] { Guarded([this] { BackupLibraryExecute(); }); });
    connect(CheckLibrary, &QAction::triggered, this,
            [this] { Guarded([this] { CheckLibraryExecute(); }); });
}

// Disconnecting first keeps the finished handlers from running on an object being destroyed. Each
// task is then cancelled and waited for. The watchers, as children, are deleted by QObject
// afterwards.
TLibraryCommands::~TLibraryCommands() {
    for (QFutureWatcherBase* watcher : FRunning) {
        watcher->disconnect(this);
        watcher->cancel();
        watcher->waitForFinished();
    }
}

QString TLibraryCommands::DefaultFolder() const {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Nothing happens when no title is selected or the file dialog is cancelled.
void TLibraryCommands::ExportCbzExecute() {
    const QString title = FHooks.SelectedTitle ? FHooks.SelectedTitle() : QString();
    if (title.isEmpty())
        return;
    // The suggestion is the title's file name in the Documents folder.
    const QString target = FHooks.AskTarget(QStringLiteral("Export as CBZ"),
                                            QDir(DefaultFolder()).filePath(cbzFileName(title)),
                                            QStringLiteral("Comic book archives (*.cbz)"));
    if (target.isEmpty())
        return;
    Watch<int>(startCbzExport(FDatabasePath, title, target), ExportCbz,
               QStringLiteral("Exporting \"%1\"…").arg(title), [this, title, target](int pages) {
                   FHooks.ShowNote(QStringLiteral("\"%1\" was exported to %2 (%3 pages).")
                                       .arg(title, target)
                                       .arg(pages));
               });
}

// The suggested name carries today's date.
void TLibraryCommands::BackupLibraryExecute() {
    const QString target =
        FHooks.AskTarget(QStringLiteral("Back up library"),
                         QDir(DefaultFolder()).filePath(backupFileName(QDate::currentDate())),
                         QStringLiteral("Kivaro libraries (*.SDB);;All files (*)"));
    if (target.isEmpty())
        return;
    Watch<qint64>(startBackup(FDatabasePath, target), BackupLibrary,
                  QStringLiteral("Backing up the library…"), [this, target](qint64 bytes) {
                      FHooks.ShowNote(QStringLiteral("The library was backed up to %1 (%2).")
                                          .arg(target, megabytes(bytes)));
                  });
}

// The check writes no file, so no target is asked.
void TLibraryCommands::CheckLibraryExecute() {
    Watch<TLibraryCheck>(
        startCheck(FDatabasePath), CheckLibrary, QStringLiteral("Checking the library…"),
        [this](const TLibraryCheck& check) {
            FHooks.ShowCheck(checkSummary(check), checkDetails(check), check.Sound());
        });
}

template <typename Result>
void TLibraryCommands::Watch(QFuture<Result> future, QAction* command, const QString& label,
                             std::function<void(const Result&)> done) {
    // The command is enabled again only in the finished handler, so one task per command runs at a
    // time.
    command->setEnabled(false);
    auto* watcher = new QFutureWatcher<Result>(this);
    // Listed so that the destructor can cancel and wait for it.
    FRunning.push_back(watcher);
    // Not modal: the window goes on while the task runs.
    auto* progress = new QProgressDialog(label, QStringLiteral("Cancel"), 0, 0, FWindow);
    progress->setObjectName(QStringLiteral("TaskProgress"));
    progress->setWindowModality(Qt::NonModal);
    // With both turned off, reaching the maximum neither hides nor resets the window. It goes away
    // only when the task has finished.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    // A zero duration shows the window at once instead of after Qt's delay.
    progress->setMinimumDuration(0);
    connect(watcher, &QFutureWatcherBase::progressRangeChanged, progress,
            &QProgressDialog::setRange);
    connect(watcher, &QFutureWatcherBase::progressValueChanged, progress,
            &QProgressDialog::setValue);
    // Cancel only asks the future to stop. The task sees it through its events and ends, and
    // finished then follows.
    connect(progress, &QProgressDialog::canceled, watcher, &QFutureWatcherBase::cancel);
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, progress, command, done = std::move(done)] {
                // Copied before the watcher is scheduled for deletion.
                QFuture<Result> ended = watcher->future();
                // Removed from the list so the destructor never touches a watcher that is already
                // queued for deletion.
                std::erase(FRunning, watcher);
                // Hidden at once: a message box about the end would otherwise show beside it.
                progress->hide();
                progress->deleteLater();
                watcher->deleteLater();
                command->setEnabled(true);
                // waitForFinished rethrows an exception the task stored, and Guarded receives it.
                // A cancelled task stored no result, so done is not called.
                Guarded([&] {
                    ended.waitForFinished();
                    if (ended.resultCount() > 0)
                        done(ended.result());
                });
            });
    // The future is set after all connections are made, so even a task that has already ended
    // still delivers finished to them.
    watcher->setFuture(future);
    progress->show();
}
