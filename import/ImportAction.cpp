// The Open flow: dialog, title checks, the import on the page service, and the window's side of
// its end; the files dropped onto the main window; the word on a file that gave nothing.
#include "import/ImportAction.h"

#include "app/BusyCursor.h"
#include "app/ErrorReport.h"
#include "import/BatchSummary.h"
#include "import/ImportController.h"
#include "import/ImportDialog.h"
#include "import/ImportRules.h"
#include "import/PageSource.h"
#include "import/PageSources.h"

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

// Long enough to be read; the page number panels come back afterwards.
constexpr int kStatusMessageMs = 10000;

// Files a page source takes by their names, and folders to look into.
QStringList importablePaths(const QStringList& paths) {
    QStringList importable;
    for (const QString& path : paths) {
        if (isImportableFileName(path) || QFileInfo(path).isDir())
            importable << path;
    }
    return importable;
}

// The local files and folders of a drag that the import takes; files on other machines are not
// reached.
QStringList importableDroppedPaths(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return {};
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return importablePaths(paths);
}

bool anyImported(const QList<TBatchReport>& reports) {
    return std::any_of(reports.begin(), reports.end(), [](const TBatchReport& report) {
        return report.Outcome == TBatchOutcome::Imported;
    });
}

} // namespace

TImportAction::TImportAction(QString databasePath, TImportHooks window, QWidget* parent)
    : QObject(parent)
    , FDatabasePath(std::move(databasePath))
    , FLibrary(std::move(window))
    , FWindow(parent)
    , FController(new TImportController(this))
    , FFolderChooser(new QFileDialog(parent, QStringLiteral("Import folder")))
    , FSummary(new TBatchSummary(parent)) {
    FFolderChooser->setObjectName(QStringLiteral("FolderChooser"));
    FFolderChooser->setFileMode(QFileDialog::Directory);
    FFolderChooser->setOption(QFileDialog::ShowDirsOnly);
    FFolderChooser->setOption(QFileDialog::DontUseNativeDialog);
    connect(FController, &TImportController::Finished, this,
            [this](const TImportResult& result) { Finish(result, QString()); });
    connect(FController, &TImportController::Failed, this,
            [this](const QString& message) { Finish({}, message); });
    connect(FController, &TImportController::BatchEnded, this,
            [this](const QList<TBatchReport>& reports) { FinishBatch(reports); });
}

TImportAction::~TImportAction() = default;

bool TImportAction::Running() const {
    return FController->Running();
}

void TImportAction::OpenExecute() {
    // One import at a time: a second one would take the dialog's file, and the converter a PDF is
    // rendered with, from under the import that runs. Its commands are off; this is every other
    // way in.
    if (Running())
        return;
    auto drawDesk = qScopeGuard([this] { FLibrary.DrawDesk(); });
    TOKRightDlg& dialog = *OKRightDlg;
    if (dialog.exec() != QDialog::Accepted) {
        // A batch is taken for one answer of the dialog; the next Open starts afresh.
        dialog.ClearBatch();
        return;
    }
    if (!dialog.BatchFiles().isEmpty()) {
        StartBatch(dialog.BatchFiles(), dialog.CheckBox1->isChecked());
        drawDesk.dismiss();
        return;
    }
    const QString title = dialog.Edit1->text();
    if (title.isEmpty())
        return;
    const TPageSource& source = sourceFor(dialog.FileName());
    const TSourceManners manners = source.Manners();
    if (FLibrary.IsListed(title)) {
        if (manners.DocumentDialog) {
            dialog.ClearPdfPreview();
            dialog.Edit1->clear();
        }
        return;
    }
    const TImportRequest request{dialog.FileName(),
                                 FDatabasePath,
                                 title,
                                 dialog.CheckBox1->isChecked(),
                                 manners.UsesEntries ? dialog.TakeEntries() : QStringList(),
                                 FWindow->screen()};
    if (!FController->Start(source, request))
        return;
    FSource = &source;
    FFileName = request.FileName;
    FTitle = title;
    FBusy = std::make_unique<TBusyCursor>();
    // The end of the import draws the desk.
    drawDesk.dismiss();
}

void TImportAction::ImportFolderExecute() {
    if (Running())
        return;
    if (FFolderChooser->exec() != QDialog::Accepted || FFolderChooser->selectedFiles().isEmpty())
        return;
    OpenBatch(FFolderChooser->selectedFiles().mid(0, 1));
}

void TImportAction::OpenBatch(const QStringList& paths) {
    if (Running())
        return;
    QStringList files;
    {
        const TBusyCursor walking;
        files = batchFiles(paths);
    }
    if (files.isEmpty()) {
        FLibrary.ShowNote(
            QStringLiteral("No file to import in %1").arg(paths.join(QStringLiteral(", "))),
            kStatusMessageMs);
        return;
    }
    OKRightDlg->SetBatch(files);
    OpenExecute();
}

// Titles listed already, or named twice in the batch, are set aside before the first file starts;
// the rest run one after the other under one busy cursor and one progress panel.
void TImportAction::StartBatch(const QStringList& files, bool cover) {
    const TBatchPlan plan = planBatch(files, FLibrary.IsListed);
    const TImportRequest shared{QString(), FDatabasePath, QString(), cover, {}, FWindow->screen()};
    if (!FController->StartBatch(plan, shared))
        return;
    FBusy = std::make_unique<TBusyCursor>();
}

void TImportAction::FinishBatch(const QList<TBatchReport>& reports) {
    FBusy.reset();
    const auto drawDesk = qScopeGuard([this] { Guarded(FLibrary.DrawDesk); });
    OKRightDlg->ClearBatch();
    OKRightDlg->Edit1->clear();
    OKRightDlg->ClearPdfPreview();
    FSummary->Show(reports);
    if (anyImported(reports))
        Guarded([this] {
            FLibrary.RebuildList();
            return true;
        });
}

// Runs after every import, failed, cancelled or not. The title list is rebuilt before a failure
// is reported: it is the one step that may itself fail.
void TImportAction::Finish(const TImportResult& result, const QString& failure) {
    FBusy.reset();
    const TSourceManners manners = FSource->Manners();
    const auto drawDesk = qScopeGuard([this] { Guarded(FLibrary.DrawDesk); });
    OKRightDlg->Edit1->clear();
    if (manners.DocumentDialog)
        OKRightDlg->ClearPdfPreview();
    if (manners.RebuildsTitleList && !Guarded([this] {
            FLibrary.RebuildList();
            return true;
        }))
        return;
    if (!failure.isEmpty()) {
        ShowErrorReport(failure);
        return;
    }
    if (result.NothingToImport)
        FLibrary.ShowNote(nothingToImportMessage(FFileName, result.Skipped), kStatusMessageMs);
    else if (!result.Skipped.isEmpty())
        FLibrary.ShowNote(skippedEntriesMessage(result.Skipped), kStatusMessageMs);
    if (!manners.RebuildsTitleList && result.Pages > 0)
        Guarded([&] { FLibrary.AddTitle(FTitle, result.FirstPageSize); });
}

// As if the file had been chosen in the dialog: a damaged archive is reported, and the dialog
// still opens with the title taken from the file's name.
void TImportAction::OpenDroppedFile(const QString& fileName) {
    // The dialog's file belongs to the import that runs.
    if (Running())
        return;
    Guarded([&] { OKRightDlg->SetFileName(fileName); });
    OpenExecute();
}

void TImportAction::OpenPaths(const QStringList& paths) {
    if (paths.size() == 1 && !QFileInfo(paths.constFirst()).isDir())
        OpenDroppedFile(paths.constFirst());
    else
        OpenBatch(paths);
}

// A file no source takes by its name is passed over, as a drop refuses it; none is taken while an
// import runs or another dialog waits for an answer (a drop cannot reach the window then).
void TImportAction::OpenHandedFiles(const QStringList& files) {
    const QStringList importable = importablePaths(files);
    if (importable.isEmpty())
        return;
    QTimer::singleShot(0, this, [this, importable] {
        if (Running() || QApplication::activeModalWidget())
            return;
        Guarded([&] { OpenPaths(importable); });
    });
}

// While an import runs, no file is taken: the pointer shows that a drop is refused.
void TImportAction::AcceptWhenImportable(QDropEvent* event) const {
    if (Running() || importableDroppedPaths(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void TImportAction::Drop(QDropEvent* event) {
    const QStringList paths = Running() ? QStringList() : importableDroppedPaths(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The file manager waits until the drop has ended: the dialog opens after it.
    QTimer::singleShot(0, this, [this, paths] { Guarded([&] { OpenPaths(paths); }); });
}
