// The picture control of the reading pages.
#include "reader/PagePicture.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
QCursor& leftZoneCursor() {
    static QCursor cursor(Qt::ArrowCursor);
    return cursor;
}
QCursor& rightZoneCursor() {
    static QCursor cursor(Qt::ArrowCursor);
    return cursor;
}
} // namespace

TImage::TImage(TFit fit, QWidget* parent)
    : QWidget(parent)
    , FFit(fit) {
    setMouseTracking(true);
}

void TImage::SetPicture(QImage picture) {
    FPicture = std::move(picture);
    update();
}

void TImage::SetCursorNumber(TCursorNumber number) {
    FCursorNumber = number;
    setCursor(ZoneCursor(number));
}

void TImage::SetZoneCursors(const QCursor& left, const QCursor& right) {
    leftZoneCursor() = left;
    rightZoneCursor() = right;
}

QCursor TImage::ZoneCursor(TCursorNumber number) {
    switch (number) {
    case TCursorNumber::Left:
        return leftZoneCursor();
    case TCursorNumber::Right:
        return rightZoneCursor();
    case TCursorNumber::Default:
        break;
    }
    return QCursor(Qt::ArrowCursor);
}

void TImage::paintEvent(QPaintEvent*) {
    if (FPicture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (FFit == TFit::Stretch) {
        painter.drawImage(rect(), FPicture);
        return;
    }
    QSize size = FPicture.size();
    size.scale(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.drawImage(target, FPicture);
}

void TImage::mousePressEvent(QMouseEvent* event) {
    if (OnMouseDown)
        OnMouseDown(event);
}

void TImage::mouseMoveEvent(QMouseEvent* event) {
    if (OnMouseMove)
        OnMouseMove(event);
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
    if (OnMouseUp)
        OnMouseUp(event);
}

void TImage::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt delivers the second press of a double click here: like any press it reaches the
    // press handler, after the double-click handler. Only the left button double-clicks.
    if (event->button() == Qt::LeftButton && OnDblClick)
        OnDblClick(event);
    if (OnMouseDown)
        OnMouseDown(event);
}
