// Thumbnail geometry of the desk: size from a page's shape, and a random place on the desk.
#pragma once

#include <QPoint>
#include <QRandomGenerator>
#include <QSize>

// Longest side 120 pixels, the other scaled in proportion and rounded half to even.
QSize thumbnailSize(int width, int height);

// Left and top drawn uniformly from [0, desk extent - thumbnail extent); 0 when the desk is not
// larger than the thumbnail in that direction.
QPoint thumbnailPlace(QSize thumbnail, QSize desk, QRandomGenerator& random);
