// The start-up password dialog TPasswordDlg.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TPasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordDlg(QWidget* parent = nullptr);

    // Rejects the dialog; the constructor connects the Cancel button to it.
    void CancelBtnClick();

    QLabel* Label1 = nullptr;
    // Holds the typed password, with its echo set through SetPasswordEcho.
    QLineEdit* Password = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};
