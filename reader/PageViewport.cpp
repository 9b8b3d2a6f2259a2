// Fit, zoom and pan of the reading area.
#include "reader/PageViewport.h"

#include <algorithm>
#include <limits>

namespace {
// ToStart and ToEnd put the offset beyond any edge, and the next Clamped pulls it to the far edge,
// view minus drawn.
constexpr double kFar = std::numeric_limits<double>::max() / 4;

// Offset along one axis: centred when the drawn length fits, else kept within the edges.
double along(double offset, double drawn, double view) {
    // For example, drawn 600 in a view of 800 gives an offset of 100 on each side.
    if (drawn <= view)
        return (view - drawn) / 2;
    // The allowed range is [view - drawn, 0]: drawn 1200 in a view of 800 keeps the offset between
    // -400 and 0.
    return std::clamp(offset, view - drawn, 0.0);
}
} // namespace

void TPageViewport::SetFit(TFitMode fit) {
    FFit = fit;
    // Without a zoom, Scale goes back to following the fit mode.
    FZoom.reset();
    FOffset = {0, 0};
}

double TPageViewport::Scale(QSizeF content, QSizeF view) const {
    // A zoom, once set by ZoomBy, overrides every fit mode until SetFit.
    if (FZoom)
        return *FZoom;
    // Empty sizes would divide by zero below, so the scale is 1 for them.
    if (content.isEmpty() || view.isEmpty())
        return 1;
    const double across = view.width() / content.width();
    const double down = view.height() / content.height();
    switch (FFit) {
    case TFitMode::Width:
        return across;
    case TFitMode::Height:
        return down;
    case TFitMode::Page:
        break;
    }
    // Page fit takes the smaller factor, so both axes fit. Content 1000x1500 in a view of 800x600
    // gives 0.8 across and 0.4 down, so 0.4.
    return std::min(across, down);
}

QPointF TPageViewport::Clamped(QSizeF drawn, QSizeF view) const {
    return {along(FOffset.x(), drawn.width(), view.width()),
            along(FOffset.y(), drawn.height(), view.height())};
}

QRectF TPageViewport::Place(QSizeF content, QSizeF view) const {
    const QSizeF drawn = content * Scale(content, view);
    return {Clamped(drawn, view), drawn};
}

bool TPageViewport::Overflows(QSizeF content, QSizeF view) const {
    const QSizeF drawn = content * Scale(content, view);
    // Half a pixel of rounding is not worth a scroll.
    return drawn.width() > view.width() + 0.5 || drawn.height() > view.height() + 0.5;
}

bool TPageViewport::ZoomBy(double factor, QPointF anchor, QSizeF content, QSizeF view) {
    const double before = Scale(content, view);
    const double after = std::clamp(before * factor, MinZoom, MaxZoom);
    // The fuzzy compare also returns false when the clamp at MinZoom or MaxZoom left the scale
    // where it was.
    if (content.isEmpty() || qFuzzyCompare(before, after))
        return false;
    const QRectF place = Place(content, view);
    // The content point under the anchor, in the content's own pixels.
    const QPointF point = (anchor - place.topLeft()) / before;
    FZoom = after;
    // Anchor (400,300) over a top-left of (0,0) at scale 1, zoomed by 1.25, gives (400-500,
    // 300-375) = (-100,-75), which the next line keeps within the edges.
    FOffset = anchor - point * after;
    FOffset = Clamped(content * after, view);
    return true;
}

bool TPageViewport::PanBy(QPointF delta, QSizeF content, QSizeF view) {
    const QSizeF drawn = content * Scale(content, view);
    // The old offset is compared in its clamped form, so an out-of-range offset such as kFar does
    // not count as a move.
    const QPointF before = Clamped(drawn, view);
    FOffset = before + delta;
    FOffset = Clamped(drawn, view);
    return FOffset != before;
}

void TPageViewport::ToStart(bool rightToLeft) {
    FOffset = {rightToLeft ? -kFar : 0.0, 0.0};
}

void TPageViewport::ToEnd(bool rightToLeft) {
    FOffset = {rightToLeft ? 0.0 : -kFar, -kFar};
}
