// Thumbnail geometry of the desk: the place of a thumbnail, its size from a page's shape, and a
// random place on the desk.
#pragma once

#include <QMetaType>
#include <QPoint>
#include <QRandomGenerator>
#include <QSize>

// Thumbnail place of a title on the desk, in desk pixels; Right = Left + width.
struct TThumbRect {
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Right = 0;
    qint32 Bottom = 0;
    friend bool operator==(const TThumbRect&, const TThumbRect&) = default;
};
Q_DECLARE_METATYPE(TThumbRect)

// Longest side 120 pixels, the other scaled in proportion and rounded half to even.
QSize thumbnailSize(int width, int height);

// Left and top drawn uniformly from [0, desk extent - thumbnail extent); 0 when the desk is not
// larger than the thumbnail in that direction.
QPoint thumbnailPlace(QSize thumbnail, QSize desk, QRandomGenerator& random);

// A thumbnail of the given size at a random place on a desk of the given size.
TThumbRect thumbnailRect(QSize thumbnail, QSize desk, QRandomGenerator& random);
