// The Open action, entry of every import, and the page image name test shared by the imports.
#include "app/MainWindow.h"
#include "import/ImportDialog.h"
#include "import/ImportRules.h"

#include <QLineEdit>
#include <QScopeGuard>

bool TForm1::checkExt(const QString& ext) const {
    return isPageImageName(ext);
}

void TForm1::OpenExecute() {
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
