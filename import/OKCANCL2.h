// The import dialog TOKRightDlg: file, title and cover flag of the next import, with a preview.
#pragma once

#include <QDialog>

class TOKRightDlg : public QDialog {
    Q_OBJECT
public:
    explicit TOKRightDlg(QWidget* parent = nullptr);
};

extern TOKRightDlg* OKRightDlg;
