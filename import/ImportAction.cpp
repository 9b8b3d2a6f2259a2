// The Open flow: dialog, title checks, the import on the page service, and the window's side of
// its end; the files dropped onto the main window; the word on a file that gave nothing.
#include "import/ImportAction.h"

#include "app/BusyCursor.h"
#include "app/ErrorReport.h"
#include "import/ImportController.h"
#include "import/ImportDialog.h"
#include "import/ImportRules.h"
#include "import/PageSource.h"
#include "import/PageSources.h"

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>

namespace {

// Long enough to be read; the page number panels come back afterwards.
constexpr int kStatusMessageMs = 10000;

// The one local file of a drag when the import takes it by its name; empty otherwise.
QString importableDroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return QString();
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.constFirst().isLocalFile())
        return QString();
    const QString file = urls.constFirst().toLocalFile();
    return isImportableFileName(file) ? file : QString();
}

} // namespace

TImportAction::TImportAction(QString databasePath, TImportHooks window, QWidget* parent)
    : QObject(parent)
    , FDatabasePath(std::move(databasePath))
    , FLibrary(std::move(window))
    , FWindow(parent)
    , FController(new TImportController(this)) {
    connect(FController, &TImportController::Finished, this,
            [this](const TImportResult& result) { Finish(result, QString()); });
    connect(FController, &TImportController::Failed, this,
            [this](const QString& message) { Finish({}, message); });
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
    if (dialog.exec() != QDialog::Accepted)
        return;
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

// A file no source takes by its name is passed over, as a drop refuses it; none is taken while an
// import runs or another dialog waits for an answer (a drop cannot reach the window then).
void TImportAction::OpenHandedFiles(const QStringList& files) {
    QStringList importable;
    for (const QString& file : files) {
        if (isImportableFileName(file))
            importable << file;
    }
    if (importable.isEmpty())
        return;
    QTimer::singleShot(0, this, [this, importable] {
        for (const QString& file : importable) {
            if (Running() || QApplication::activeModalWidget())
                return;
            Guarded([&] { OpenDroppedFile(file); });
        }
    });
}

// While an import runs, no file is taken: the pointer shows that a drop is refused.
void TImportAction::AcceptWhenImportable(QDropEvent* event) const {
    if (Running() || importableDroppedFile(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void TImportAction::Drop(QDropEvent* event) {
    const QString file = Running() ? QString() : importableDroppedFile(event->mimeData());
    if (file.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The file manager waits until the drop has ended: the dialog opens after it.
    QTimer::singleShot(0, this, [this, file] { Guarded([&] { OpenDroppedFile(file); }); });
}
