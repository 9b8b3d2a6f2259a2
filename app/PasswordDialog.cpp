// The start-up password dialog: a fixed, always-on-top box at its designed screen place.
#include "app/PasswordDialog.h"

#include "app/Widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The flags keep the box at a fixed size and above other windows, and give it a title bar whose
// only button is close.
TPasswordDlg::TPasswordDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                          Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("パスワードダイアログ"));
    // The size and screen place are fixed, and every child geometry below is laid out inside this
    // 229 by 92 area.
    setFixedSize(229, 92);
    move(694, 519);

    Label1 = new QLabel(QStringLiteral("パスワードの入力:"), this);
    Label1->move(8, 9);
    Label1->adjustSize();
    Password = new QLineEdit(this);
    SetPasswordEcho(Password);
    Password->setGeometry(8, 27, 217, 23);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setGeometry(69, 59, 75, 25);
    // OK is the default button, so Return in the password field accepts the dialog; Cancel is kept
    // from becoming the default when it takes focus.
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("キャンセル"), this);
    CancelBtn->setGeometry(150, 59, 75, 25);
    CancelBtn->setAutoDefault(false);

    setTabOrder(Password, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
    // Typing starts in the password field, and Tab then moves to OK and on to Cancel.
    Password->setFocus();

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    // Cancel goes through CancelBtnClick, which rejects the dialog, so exec() returns
    // QDialog::Rejected.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

void TPasswordDlg::CancelBtnClick() {
    reject();
}
