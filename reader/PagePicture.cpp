// The picture control of the reading pages.
#include "reader/PagePicture.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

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
    FSharp = QImage();
    FWanted = QSize();
    update();
}

QRectF TImage::Target() const {
    if (FFit == TFit::Stretch)
        return QRectF(rect());
    if (Placer)
        return Placer(FPicture.size(), size());
    QSizeF fitted = FPicture.size();
    fitted.scale(size(), Qt::KeepAspectRatio);
    return {QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted};
}

QSize TImage::TargetDeviceSize() const {
    const QSizeF logical = Target().size() * devicePixelRatioF();
    return {qRound(logical.width()), qRound(logical.height())};
}

bool TImage::NeedsSharp(QSize device) const {
    return !device.isEmpty() &&
           (device.width() < FPicture.width() || device.height() < FPicture.height());
}

void TImage::SetSharp(QImage sharp) {
    if (sharp.isNull() || sharp.size() != TargetDeviceSize())
        return;
    FSharp = std::move(sharp);
    update();
}

bool TImage::ShowsSharp() const {
    return !FSharp.isNull() && FSharp.size() == TargetDeviceSize();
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

void TImage::WantSharp() {
    const QSize device = TargetDeviceSize();
    if (FPicture.isNull() || !NeedsSharp(device) || FSharp.size() == device)
        return;
    if (FindSharp) {
        if (QImage found = FindSharp(device); !found.isNull()) {
            FSharp = std::move(found);
            return;
        }
    }
    if (FWanted != device) {
        FWanted = device;
        emit SharpWanted(device);
    }
}

void TImage::paintEvent(QPaintEvent*) {
    if (FPicture.isNull())
        return;
    QPainter painter(this);
    const QRectF target = Target();
    const QSize device = TargetDeviceSize();
    if (NeedsSharp(device)) {
        WantSharp();
        if (FSharp.size() == device) {
            // One source pixel per device pixel, on the device pixel grid: nothing resamples.
            const qreal ratio = devicePixelRatioF();
            FSharp.setDevicePixelRatio(ratio);
            painter.drawImage(DeviceCorner(target), FSharp);
            return;
        }
    }
    // Until the sharp picture comes: the last sharp one, near the size and quick to sample while
    // zooming, else the page itself (also when enlarging, where sampling does no harm). A large
    // place is filled unfiltered for that moment: filtering it takes longer than a frame.
    constexpr qint64 kFilteredPixels = 1 << 20;
    painter.setRenderHint(QPainter::SmoothPixmapTransform,
                          qint64(device.width()) * device.height() <= kFilteredPixels);
    if (!FSharp.isNull() && NeedsSharp(device)) {
        FSharp.setDevicePixelRatio(1);
        painter.drawImage(target, FSharp);
    } else {
        painter.drawImage(target, FPicture);
    }
}

QPointF TImage::DeviceCorner(const QRectF& target) const {
    const qreal ratio = devicePixelRatioF();
    return {std::round(target.left() * ratio) / ratio, std::round(target.top() * ratio) / ratio};
}

void TImage::wheelEvent(QWheelEvent* event) {
    if (OnWheel)
        OnWheel(event);
    else
        QWidget::wheelEvent(event);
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
