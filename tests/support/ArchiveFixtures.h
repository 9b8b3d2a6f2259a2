// Fixtures of the RAR, 7z and tar imports: 7z and tar archives written with libarchive, RAR v4
// and v5 archives of stored (uncompressed) entries written byte by byte from the published format.
#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <vector>

enum class TArchiveFormat { Tar, SevenZip, Rar4, Rar5 };
Q_DECLARE_METATYPE(TArchiveFormat)

struct TArchiveFixtureEntry {
    // The bytes of the name as the archive stores them; a name ending with "/" is a folder.
    QByteArray Name;
    QByteArray Data;
};

// Writes the entries in this order. 7z stores names as Unicode: theirs must be UTF-8.
void writeArchive(const QString& path, TArchiveFormat format,
                  const std::vector<TArchiveFixtureEntry>& entries);

// The file name extension of the format, with its ".": ".cbt", ".cb7", ".cbr", ".rar".
QString archiveExtension(TArchiveFormat format);

// Rewrites the size that the tar header of the entry declares (its checksum made right again),
// leaving the data as it is: an archive that lies about a size.
void setTarDeclaredSize(const QString& path, const QByteArray& entryName, qint64 size);
