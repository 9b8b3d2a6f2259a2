// The about box TAboutBox, shown from "&Help" → "&version".
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QPushButton* OKButton = nullptr;
};

extern TAboutBox* AboutBox;
