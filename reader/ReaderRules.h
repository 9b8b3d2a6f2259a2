// Small decisions of the page reader that need no window: slider index and keys, the zones of a
// page under the pointer, and where the two pictures of a spread stand.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

// Cursor numbers of the reader's page zones; 0 is the default arrow.
enum class TCursorNumber { Default = 0, Left = 5, Right = 6 };

// The slider position read in reading order: mirrored while "&Return" is checked.
int sliderIndex(int position, int maximum, bool mirror);

// The position a key moves the slider to (Left and Up one step down, Right and Down one up,
// Page Up one page down, Page Down one page up, Home and End the ends); none for other keys.
std::optional<int> sliderKeyTarget(int key, int position, int maximum);

// Zone of a page under the pointer: left third cursor 5, right third cursor 6. Used for the
// single page and for the spread page itself; width is the page control's width.
TCursorNumber pageZone(int x, int width);

// Zone over one picture of a spread: x in the picture, offset = width / 2 - picture width.
TCursorNumber spreadPictureZone(int x, int pictureWidth, int width, bool leftPicture);

struct TSpreadGeometry {
    QRect Left;
    QRect Right;
};

// Places the two pictures of a spread so that they meet in the middle of the page, each as high
// as the page. With fitWidths each width follows its picture's proportions (when it has one);
// otherwise the current widths are kept.
TSpreadGeometry spreadGeometry(QSize page, QSize leftPicture, QSize rightPicture, int leftWidth,
                               int rightWidth, bool fitWidths);

// Top-left corner that centres a window of the given outer size over another window's outer
// rectangle; divisions truncate toward zero.
QPoint centredOver(const QRect& owner, QSize size);

// Screens worth decoding ahead after screen current (of count) is shown while reading moves in
// direction (+1 or -1): the next `ahead` screens that way, nearest first, then the one behind.
std::vector<int> readAheadScreens(int current, int count, int direction, int ahead);
