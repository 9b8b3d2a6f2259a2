// TPageViewport: how the current screen sits in the reading area: its fit mode, zoom and pan.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

enum class TFitMode { Page, Width, Height };

// The content is the screen's pages at their own pixels (a spread's two side by side); the view is
// the reading area. Where the drawn content is smaller than the view along an axis it is centred;
// where larger, the pan decides which part shows.
class TPageViewport {
public:
    static constexpr double MinZoom = 0.25;
    static constexpr double MaxZoom = 8.0;
    static constexpr double ZoomStep = 1.25;

    TFitMode Fit() const { return FFit; }
    // The zoom as a scale of the pages' own pixels; none while the fit mode rules.
    std::optional<double> Zoom() const { return FZoom; }
    // A fit mode drops the zoom and starts at the top of the page.
    void SetFit(TFitMode fit);

    double Scale(QSizeF content, QSizeF view) const;
    QRectF Place(QSizeF content, QSizeF view) const;
    // The drawn content is larger than the view along some axis.
    bool Overflows(QSizeF content, QSizeF view) const;

    // Multiplies the scale by factor within the zoom's bounds, keeping the content point under
    // anchor (view coordinates) where it is. False when the scale stays.
    bool ZoomBy(double factor, QPointF anchor, QSizeF content, QSizeF view);
    // Moves the content by delta, as far as its edges allow; false when it did not move.
    bool PanBy(QPointF delta, QSizeF content, QSizeF view);

    // The start of a screen in reading order: its top, and its left or (right to left) its right.
    void ToStart(bool rightToLeft);
    // The end: its bottom, and its right or (right to left) its left.
    void ToEnd(bool rightToLeft);

private:
    // The content's top-left corner relative to the view's, along axes where it overflows.
    QPointF Clamped(QSizeF drawn, QSizeF view) const;

    TFitMode FFit = TFitMode::Page;
    std::optional<double> FZoom;
    QPointF FOffset;
};
