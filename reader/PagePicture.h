// The picture control of the reading pages TImage: a page drawn to fit or stretched, with the zone
// cursor under the pointer and its mouse events handed to the reader's view.
#pragma once

#include "reader/ReaderRules.h"

#include <QCursor>
#include <QImage>
#include <QWidget>

#include <functional>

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
