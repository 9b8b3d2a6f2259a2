// Small widgets standing in for the classic form controls: password fields and the up-down arrow
// pair tied to an edit.
#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;

// Makes the edit a password field that shows one "*" for every typed character (Qt's styles
// would show dots).
void SetPasswordEcho(QLineEdit* edit);

// Two arrow buttons that step a position and show it in the edit they are tied to.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    TUpDown(QLineEdit* associate, QWidget* parent = nullptr);

    int Position() const { return FPosition; }
    void SetPosition(int position);
    int Min = 0;
    int Max = 60;
    int Increment = 5;

    // Runs after an arrow click has moved the position.
    std::function<void()> OnClick;

    QToolButton* UpButton() const { return FUp; }
    QToolButton* DownButton() const { return FDown; }

private:
    void Step(int direction);

    QLineEdit* FAssociate;
    QToolButton* FUp;
    QToolButton* FDown;
    int FPosition = 0;
};
