// The ZIP path of the Open action: the archive is extracted and its page images stored on a
// worker, while the window shows the extraction and the pages written.
#include "app/BusyCursor.h"
#include "app/MainWindow.h"
#include "import/ImportDialog.h"
#include "import/ImportJob.h"
#include "import/ImportRules.h"
#include "import/ScratchFolder.h"
#include "reader/LibraryView.h"
#include "store/PageStore.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>

#include <utility>

bool TForm1::importZip() {
    const QString fileName = OKRightDlg->FileName();
    const QString scratch = scratchFolderPath();
    if (!isZipArchiveName(fileName))
        return false;
    title = OKRightDlg->Edit1->text();
    if (LibraryView->FindTitle(title) >= 0)
        return true;
    hyousi = OKRightDlg->CheckBox1->isChecked();
    const TImportRequest request{fileName, DataModule4->FileName(), title, hyousi};
    // The entry list is used up by the import, whatever its end.
    const QStringList entries = std::exchange(arr, {});
    TBusyCursor busy;
    // Runs after every import, failed or not. The title list is rebuilt last: it is the one step
    // that may itself fail.
    const auto finish = [&] {
        busy.Restore();
        OKRightDlg->Edit1->clear();
        QDir(scratch).removeRecursively();
        Panel1->hide();
        LibraryView->rebuildTitleList();
    };
    TImportResult result;
    try {
        result = runImport(TImportKind::Zip,
                           [&](const TImportEvents& events, const std::atomic<bool>& cancel) {
                               return importZipPages(request, entries, scratch, cancel, events);
                           });
    } catch (...) {
        finish();
        throw;
    }
    finish();
    if (result.NothingToImport)
        ShowNothingToImport(fileName);
    LibraryView->PaintBox1Paint();
    return true;
}
