// The ZIP import: every image entry of an archive becomes one page of a new title, stored by the
// title writer, with the extraction and encoding shown on the two progress bars.
#include "app/BusyCursor.h"
#include "app/MainWindow.h"
#include "import/ImportDialog.h"
#include "import/ImportRules.h"
#include "import/ScratchFolder.h"
#include "import/TitleWriter.h"
#include "import/ZipArchive.h"
#include "store/PageStore.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>

#include <algorithm>
#include <memory>

namespace {

void showProgress(TForm1& form) {
    form.ProgressBar1->setRange(0, 100);
    // A range of 0..0 would turn the bar into a busy indicator.
    form.ProgressBar2->setRange(0, std::max<int>(1, int(form.arr.size())));
    form.ProgressBar1->setValue(0);
    form.ProgressBar2->setValue(0);
    form.Panel1->show();
}

// Image files go to the page list in the order of the entry list; every other extracted file is
// deleted at once (a folder is not, and that failure is of no interest). Each page is measured
// here, so that a picture the reader could not show refuses the archive before any row is written.
void sortExtractedFiles(TForm1& form, const QString& scratch) {
    for (const QString& name : std::as_const(form.arr)) {
        const QString path = scratchPathOf(scratch, name);
        if (form.checkExt(name)) {
            checkPageSize(declaredPictureSize(path),
                          QStringLiteral("The picture \"%1\"").arg(name));
            form.fileList << path;
        } else {
            QFile::remove(path);
        }
    }
}

// Pages are decoded in order on this thread while earlier pages still compress on their
// encoders' workers.
void writePages(TForm1& form, TTitleWriter& writer) {
    for (const QString& file : std::as_const(form.fileList)) {
        form.StepProgress(form.ProgressBar2);
        writer.AddPicture(file);
    }
    writer.Commit();
}

// Steps from the numbering to the insert; an error leaves the store as it was. False when the
// archive holds no page image at all.
bool importArchive(TForm1& form, const QString& fileName, const QString& scratch) {
    SQLite::Database db = openStoreConnection(DataModule4->FileName());
    TTitleWriter writer(db, form.title, form.hyousi);
    makeScratchFolder(scratch);
    showProgress(form);
    form.fileList.clear();
    const TZipArchive archive(fileName);
    archive.ExtractTo(scratch, [&form](const QString& name, qint64 compressed, qint64 position) {
        form.zipProgress(name, compressed, position);
    });
    sortExtractedFiles(form, scratch);
    writePages(form, writer);
    // An entry list used up by an earlier import finds no pages in an archive that has some.
    const QStringList entries = archive.EntryNames();
    return std::any_of(entries.begin(), entries.end(),
                       [&form](const QString& name) { return form.checkExt(name); });
}

// Runs after every import, failed or not. The title list is rebuilt last: it is the one step
// that may itself fail.
void finishImport(TForm1& form, TBusyCursor& busy, const QString& scratch) {
    form.fileList.clear();
    form.arr.clear();
    busy.Restore();
    OKRightDlg->Edit1->clear();
    QDir(scratch).removeRecursively();
    form.Panel1->hide();
    form.rebuildTitleList();
}

} // namespace

bool TForm1::importZip() {
    const QString fileName = OKRightDlg->FileName();
    const QString scratch = scratchFolderPath();
    if (!isZipArchiveName(fileName))
        return false;
    title = OKRightDlg->Edit1->text();
    if (FindTitle(title) >= 0)
        return true;
    hyousi = OKRightDlg->CheckBox1->isChecked();
    TBusyCursor busy;
    bool hasPages = false;
    try {
        hasPages = importArchive(*this, fileName, scratch);
    } catch (...) {
        finishImport(*this, busy, scratch);
        throw;
    }
    finishImport(*this, busy, scratch);
    if (!hasPages)
        ShowNothingToImport(fileName);
    PaintBox1Paint();
    return true;
}

void TForm1::StepProgress(QProgressBar* bar) {
    bar->setValue(bar->value() + 1);
    bar->repaint();
}

void TForm1::zipProgress(const QString&, qint64 compressedSize, qint64 position) {
    ProgressBar1->setValue(extractionBarValue(position, compressedSize));
    ProgressBar1->repaint();
}
