// Small widgets standing in for the classic form controls: picture box and the up-down arrow
// pair tied to an edit.
#pragma once

#include "reader/ReaderRules.h"

#include <QImage>
#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;

// A picture control: either centred and scaled to fit keeping proportions, or stretched to its
// own geometry. Mouse events go to handlers of its owner, with positions in its coordinates.
class TImage : public QWidget {
    Q_OBJECT
public:
    enum class TFit { Proportional, Stretch };
    explicit TImage(TFit fit, QWidget* parent = nullptr);

    const QImage& Picture() const { return FPicture; }
    void SetPicture(QImage picture);

    // The zone cursor set by the last mouse move; presses act on it.
    TCursorNumber CursorNumber() const { return FCursorNumber; }
    void SetCursorNumber(TCursorNumber number);

    std::function<void(QMouseEvent*)> OnMouseDown;
    std::function<void(QMouseEvent*)> OnMouseMove;
    std::function<void(QMouseEvent*)> OnMouseUp;
    std::function<void(QMouseEvent*)> OnDblClick;

    // Cursors 5 and 6, loaded once by the main window.
    static void SetZoneCursors(const QCursor& left, const QCursor& right);
    static QCursor ZoneCursor(TCursorNumber number);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TFit FFit;
    QImage FPicture;
    TCursorNumber FCursorNumber = TCursorNumber::Default;
};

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
