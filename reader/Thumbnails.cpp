// Thumbnail geometry of the desk.
#include "reader/Thumbnails.h"

#include <QPoint>

#include <cmath>

namespace {
constexpr int kLongestSide = 120;

// std::nearbyint rounds in the default mode: to nearest, halves to even.
int roundHalfEven(double value) {
    return int(std::nearbyint(value));
}

int randomBelow(int bound, QRandomGenerator& random) {
    return bound > 0 ? int(random.bounded(bound)) : 0;
}
} // namespace

QSize thumbnailSize(int width, int height) {
    // A zero or negative side gives a 120 by 120 square.
    if (width <= 0 || height <= 0)
        return {kLongestSide, kLongestSide};
    // For example, 1500×1000 gives 120×80, and 1000×1414 gives 84.87, which rounds to 85, for
    // 85×120. A square page takes the second branch and gives 120×120.
    if (width > height)
        return {kLongestSide, roundHalfEven(double(kLongestSide) * height / width)};
    return {roundHalfEven(double(kLongestSide) * width / height), kLongestSide};
}

QPoint thumbnailPlace(QSize thumbnail, QSize desk, QRandomGenerator& random) {
    // bounded() returns a value in [0, bound). For example, a desk 800 wide and a thumbnail 120
    // wide give a left edge in [0, 680).
    const int left = randomBelow(desk.width() - thumbnail.width(), random);
    const int top = randomBelow(desk.height() - thumbnail.height(), random);
    return {left, top};
}

TThumbRect thumbnailRect(QSize thumbnail, QSize desk, QRandomGenerator& random) {
    const QPoint place = thumbnailPlace(thumbnail, desk, random);
    return {place.x(), place.y(), place.x() + thumbnail.width(), place.y() + thumbnail.height()};
}
