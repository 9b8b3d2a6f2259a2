// The picture size of an entry's start, for every archive reader.
#include "import/PictureHead.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

namespace {

// The header is looked for in the first 4 KiB, then in starts four times as long.
constexpr qint64 kFirstHeaderRead = 4 * 1024;

} // namespace

// Qt's WebP and GIF readers refuse sequential devices: the start of the stream is read into a
// buffer instead, and lengthened only while no size is found in it.
QSize declaredPictureSize(const TReadBlock& read, const QByteArray& format, QByteArray& head) {
    const qint64 window = format == "svg" ? kSvgHeaderWindow : kHeaderWindow;
    head.clear();
    bool ended = false;
    for (qint64 wanted = kFirstHeaderRead;; wanted = std::min(wanted * 4, window)) {
        while (!ended && head.size() < wanted) {
            const qsizetype had = head.size();
            head.resize(wanted);
            const qint64 got = read(head.data() + had, wanted - had);
            head.resize(had + got);
            ended = got == 0;
        }
        QBuffer buffer(&head);
        buffer.open(QIODevice::ReadOnly);
        const QSize size = QImageReader(&buffer, format).size();
        if (size.isValid() || ended || head.size() >= window)
            return size;
    }
}
