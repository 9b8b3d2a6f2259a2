// Fixtures of the import tests: ZIP archives written with libzip and pictures in every page format
// (GIF written by hand, since Qt reads GIF only).
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QSize>
#include <QString>

#include <vector>

struct TZipFixtureEntry {
    QString Name; // a name ending with "/" is a folder entry
    QByteArray Data;
    bool Stored = false; // kept uncompressed (so a flipped byte fails only the checksum)
};

// Writes the archive with the entries in this order (the order of its central directory).
void writeZip(const QString& path, const std::vector<TZipFixtureEntry>& entries);

// Writes an archive of one deflated entry: `head`, then zero bytes up to `size` in all, made as
// libzip reads them, so that a huge entry costs no memory.
void writeZeroFilledZip(const QString& path, const QString& entryName, const QByteArray& head,
                        qint64 size);

// The start of a PNG file whose header declares this size: signature, IHDR chunk and the start of
// the first IDAT chunk, no pixels.
QByteArray pngHeader(QSize size);

// Rewrites the uncompressed size that the archive records for the entry, in its local header and
// in the central directory, leaving the data as it is: an archive that lies about a size.
void setDeclaredSize(const QString& path, const QString& entryName, quint32 size);

// A picture file of the format named by the extension: bmp, jpg, jpeg, png, gif, webp or svg.
// SVG and GIF keep only fully transparent and opaque pixels.
QByteArray pictureFile(const QImage& image, const QString& extension);

struct TPictureEntry {
    QString Name;
    QSize Size; // a picture of this size in the format of the name's extension; empty: no bytes
};
using TPictureEntries = QList<TPictureEntry>;
Q_DECLARE_METATYPE(TPictureEntries)

// The bytes of the entry: a one-colour picture, or nothing.
QByteArray entryPicture(const TPictureEntry& entry);
std::vector<TZipFixtureEntry> pictureEntries(const TPictureEntries& entries);
