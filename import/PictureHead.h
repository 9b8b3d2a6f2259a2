// A picture's size read from the start of its file while the file is still packed: the rest of it
// is never unpacked before the size is known.
#pragma once

#include <QByteArray>
#include <QSize>

#include <functional>

// How far into an entry its picture's size is looked for: a JPEG's may follow large metadata
// blocks, and an SVG's needs the whole document.
inline constexpr qint64 kHeaderWindow = 1024 * 1024;
inline constexpr qint64 kSvgHeaderWindow = 16 * 1024 * 1024;

// Reads up to `size` bytes of the entry into `buffer`; 0 at its end. Raises on damaged data.
using TReadBlock = std::function<qint64(char* buffer, qint64 size)>;

// The size that the picture's header declares, looked for in the first kilobytes read and then
// in ever longer starts up to the window of its format; the bytes read are left in `head`.
// Invalid when the header declares none.
QSize declaredPictureSize(const TReadBlock& read, const QByteArray& format, QByteArray& head);
