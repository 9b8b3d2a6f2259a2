// The Open action, entry of every import, with the files dropped onto the main window, the word
// on a file that gave nothing, and the page image name test shared by the imports.
#include "app/ErrorReport.h"
#include "app/MainWindow.h"
#include "import/ImportDialog.h"
#include "import/ImportRules.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScopeGuard>
#include <QStatusBar>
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

// While an import runs, no file is taken: the pointer shows that a drop is refused.
void acceptWhenImportable(QDropEvent* event, bool importRunning) {
    if (importRunning || importableDroppedFile(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

} // namespace

bool TForm1::checkExt(const QString& ext) const {
    return isPageImageName(ext);
}

void TForm1::OpenExecute() {
    // One import at a time: a second one would take the dialog's file, and the converter a PDF is
    // rendered with, from under the import that runs. Its commands are off; this is every other
    // way in.
    if (ImportRunning())
        return;
    auto drawDesk = qScopeGuard([this] { PaintBox1Paint(); });
    if (OKRightDlg->exec() != QDialog::Accepted)
        return;
    if (OKRightDlg->Edit1->text().isEmpty())
        return;
    if (importZip())
        return;
    // The PDF path decides itself when the desk is drawn.
    drawDesk.dismiss();
    importPdf();
}

void TForm1::ShowNothingToImport(const QString& fileName) {
    StatusBar1->showMessage(nothingToImportMessage(fileName), kStatusMessageMs);
}

// As if the file had been chosen in the dialog: a damaged archive is reported, and the dialog
// still opens with the title taken from the file's name.
void TForm1::OpenDroppedFile(const QString& fileName) {
    // The dialog's file belongs to the import that runs.
    if (ImportRunning())
        return;
    Guarded([&] { OKRightDlg->SetFileName(fileName); });
    OpenExecute();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    acceptWhenImportable(event, ImportRunning());
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    acceptWhenImportable(event, ImportRunning());
}

void TForm1::dropEvent(QDropEvent* event) {
    const QString file = ImportRunning() ? QString() : importableDroppedFile(event->mimeData());
    if (file.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The file manager waits until the drop has ended: the dialog opens after it.
    QTimer::singleShot(0, this, [this, file] { Guarded([&] { OpenDroppedFile(file); }); });
}
