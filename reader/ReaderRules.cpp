// Small decisions of the page reader that need no window.
#include "reader/ReaderRules.h"

#include <cmath>

// Mirroring maps position p to maximum - p, so with maximum 9, position 2 reads as index 7.
int sliderIndex(int position, int maximum, bool mirror) {
    return mirror ? maximum - position : position;
}

// Targets are not clamped to 0..maximum here: position 0 with Left gives -1.
std::optional<int> sliderKeyTarget(int key, int position, int maximum) {
    constexpr int kStep = 1;
    constexpr int kPage = 1;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        return position - kStep;
    case Qt::Key_Right:
    case Qt::Key_Down:
        return position + kStep;
    case Qt::Key_PageUp:
        return position - kPage;
    case Qt::Key_PageDown:
        return position + kPage;
    case Qt::Key_Home:
        return 0;
    case Qt::Key_End:
        return maximum;
    default:
        return std::nullopt;
    }
}

// Thirds come from integer division: width 100 gives 33 and 66, so x 0 to 32 is Left, 67 to 99 is
// Right, and the rest is Default.
TCursorNumber pageZone(int x, int width) {
    if (x < width / 3)
        return TCursorNumber::Left;
    if (x > (2 * width) / 3)
        return TCursorNumber::Right;
    return TCursorNumber::Default;
}

// The offset is the gap between the page's left edge and a left picture that ends at the middle.
// Width 900 and picture 400 give offset 50, so the left picture is Left for x < 250. A right
// picture starts at 450, so x >= 150 lies past two thirds of the page.
TCursorNumber spreadPictureZone(int x, int pictureWidth, int width, bool leftPicture) {
    const int offset = width / 2 - pictureWidth;
    const int third = width / 3;
    if (leftPicture)
        return offset < third && x + offset < third ? TCursorNumber::Left : TCursorNumber::Default;
    if (offset > third)
        return TCursorNumber::Default;
    return x >= width / 6 ? TCursorNumber::Right : TCursorNumber::Default;
}

namespace {

// Width of a picture drawn at the given height, rounded to nearest with halves to even.
int proportionalWidth(QSize picture, int height, int current) {
    if (picture.isEmpty())
        return current;
    // A height of 800 over a 600x1200 picture gives a width of 400.
    return int(std::nearbyint(double(height) / picture.height() * picture.width()));
}

} // namespace

// Page 1000x800 with widths 400 and 450 gives Left (100,0,400,800) and Right (500,0,450,800).
TSpreadGeometry spreadGeometry(QSize page, QSize leftPicture, QSize rightPicture, int leftWidth,
                               int rightWidth, bool fitWidths) {
    const int height = page.height();
    if (fitWidths) {
        leftWidth = proportionalWidth(leftPicture, height, leftWidth);
        rightWidth = proportionalWidth(rightPicture, height, rightWidth);
    }
    const int middle = page.width() / 2;
    return {QRect(middle - leftWidth, 0, leftWidth, height), QRect(middle, 0, rightWidth, height)};
}

QPoint centredOver(const QRect& owner, QSize size) {
    return {owner.left() + (owner.width() - size.width()) / 2,
            owner.top() + (owner.height() - size.height()) / 2};
}

// current 5, count 8, direction +1 and ahead 3 give 6, 7, then 4; screen 8 is out of range and is
// dropped.
std::vector<int> readAheadScreens(int current, int count, int direction, int ahead) {
    std::vector<int> screens;
    const auto add = [&](int screen) {
        if (screen >= 0 && screen < count)
            screens.push_back(screen);
    };
    for (int step = 1; step <= ahead; ++step)
        add(current + step * direction);
    add(current - direction);
    return screens;
}
