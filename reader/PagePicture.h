// The picture control of the reading pages TImage: a page drawn where its view places it, sharp
// from a picture scaled to its exact device pixels, with the zone cursor under the pointer and its
// mouse events handed to the reader's view.
#pragma once

#include "reader/ReaderRules.h"

#include <QCursor>
#include <QImage>
#include <QWidget>

#include <QRectF>

#include <functional>

// A picture control: either placed by its owner (centred and scaled to fit keeping proportions
// unless told otherwise), or stretched to its own geometry. Mouse events go to handlers of its
// owner, with positions in its coordinates.
class TImage : public QWidget {
    Q_OBJECT
public:
    enum class TFit { Proportional, Stretch };
    explicit TImage(TFit fit, QWidget* parent = nullptr);

    const QImage& Picture() const { return FPicture; }
    void SetPicture(QImage picture);

    // Where a proportional picture of this size is drawn in a control of that size.
    std::function<QRectF(QSizeF picture, QSizeF control)> Placer;
    // Where the picture is drawn now, in the control's coordinates.
    QRectF Target() const;
    // The size of Target in device pixels.
    QSize TargetDeviceSize() const;
    // Target's corner on the device pixel grid, where a sharp picture is drawn.
    QPointF DeviceCorner(const QRectF& target) const;

    // The picture shrunk to the target's device pixels; a picture of another size is ignored.
    void SetSharp(QImage sharp);
    // Shows the sharp picture: false while the page is drawn scaled at paint time.
    bool ShowsSharp() const;
    // Asked at paint time for a sharp picture of the device size, when none is held.
    std::function<QImage(QSize deviceSize)> FindSharp;
    // Finds the sharp picture for the target's size, or asks for it (SharpWanted) once.
    void WantSharp();

    // The zone cursor set by the last mouse move; presses act on it.
    TCursorNumber CursorNumber() const { return FCursorNumber; }
    void SetCursorNumber(TCursorNumber number);

    std::function<void(QMouseEvent*)> OnMouseDown;
    std::function<void(QMouseEvent*)> OnMouseMove;
    std::function<void(QMouseEvent*)> OnMouseUp;
    std::function<void(QMouseEvent*)> OnDblClick;
    std::function<void(QWheelEvent*)> OnWheel;

    // Cursors 5 and 6, loaded once by the main window.
    static void SetZoneCursors(const QCursor& left, const QCursor& right);
    static QCursor ZoneCursor(TCursorNumber number);

signals:
    // The picture is drawn scaled at paint time until a sharp one of this size comes.
    void SharpWanted(QSize deviceSize);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool NeedsSharp(QSize device) const;

    TFit FFit;
    QImage FPicture;
    QImage FSharp;
    // The size last asked for, so that repaints do not ask again.
    QSize FWanted;
    TCursorNumber FCursorNumber = TCursorNumber::Default;
};
