// The import dialog.
#include "OKCANCL2.h"

TOKRightDlg* OKRightDlg = nullptr;

TOKRightDlg::TOKRightDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("ダイアログ"));
    // Together with the fixed-size window hint, the dialog stays at 535 by 301.
    setFixedSize(535, 301);
}
