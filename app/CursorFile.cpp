// Reads a Windows .cur file into a QCursor. Qt decodes the picture through its ico plugin but
// drops the hotspot, which sits in the first directory entry (bytes 4..7 of the 16-byte entry
// that starts at offset 6).
#include "app/CursorFile.h"

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QtEndian>

QCursor LoadCursorFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QCursor(Qt::ArrowCursor);
    const QByteArray bytes = file.readAll();
    QImage image;
    if (bytes.size() < 22 || !image.loadFromData(bytes, "ICO"))
        return QCursor(Qt::ArrowCursor);
    const auto* entry = reinterpret_cast<const uchar*>(bytes.constData()) + 6;
    const int hotX = qFromLittleEndian<quint16>(entry + 4);
    const int hotY = qFromLittleEndian<quint16>(entry + 6);
    return QCursor(QPixmap::fromImage(image), hotX, hotY);
}
