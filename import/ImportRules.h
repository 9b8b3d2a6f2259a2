// Small decisions of the imports, kept apart from the windows: which names are page images, the
// title a file suggests, the numbers of a new title, the spread mark and the extraction bar.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <stdexcept>

struct TTitleMaxima;

// The numbers of a new title would not fit the 32-bit ID or TITLE_ID columns.
class ENumberingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A picture larger than the reader can show: it is never stored.
class EPageTooLargeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raises EPageTooLargeError, naming `what` and the size, when a side of the page is longer than
// the reader can show.
void checkPageSize(QSize size, const QString& what);

// From the last "." of the name, with the "."; empty when the name has no ".".
QString fileExtension(const QString& name);

// True when the extension is one of the seven page image extensions, letter case included.
bool isPageImageName(const QString& name);

// Qt's decoder for a page image file by its extension in any letter case ("jpeg" for .JPG);
// empty when the extension is not one of the seven.
QByteArray pageImageFormat(const QString& name);

// A ZIP archive by its name: ".zip", or ".cbz" (a comic book archive), in any letter case.
bool isZipArchiveName(const QString& name);

// A RAR, 7z or tar archive by its name, comic book archives included (".cbr", ".cb7", ".cbt"),
// in any letter case.
bool isOtherArchiveName(const QString& name);

// Page paths ("/" between folders) in the order readers sort them: numbers by their value ("2.jpg"
// before "10.jpg"), letter case ignored, and in each folder its own files before the contents of
// its subfolders. Paths that compare equal keep their order.
QStringList naturalPageOrder(QStringList paths);
// The same order as positions in the list given.
QList<qsizetype> naturalPageOrderIndices(const QStringList& paths);

// Why an archive entry gave no page.
enum class TSkipReason {
    // A page image extension written in capitals (".JPG"): only the exact lower-case one is taken.
    CapitalExtension,
    NotPageImage,
};

struct TSkippedEntry {
    QString Name;
    TSkipReason Reason;
    bool operator==(const TSkippedEntry&) const = default;
};

// The entries that give no page, in their order; folder entries are no pages and not listed.
QList<TSkippedEntry> skippedEntries(const QStringList& entries);

// The status bar's word after an import that left entries out: how many, and the first few with
// their reasons.
QString skippedEntriesMessage(const QList<TSkippedEntry>& skipped);

// The status bar's word on a file that gave nothing to import: neither a PDF nor an archive with
// page images, or an archive whose pictures were all skipped for the capitals of their extension.
QString nothingToImportMessage(const QString& fileName, const QList<TSkippedEntry>& skipped = {});

// The file's name without its folder and without its last extension.
QString titleFromFileName(const QString& path);
// The title a file or folder suggests: a folder's whole name (a dot in it is no extension), a
// file's name as titleFromFileName gives it.
QString titleFromPath(const QString& path);

struct TTitleNumbers {
    qint32 IdNum = 1;
    qint32 TitleId = 1;
};

// ID of the new title's first row and its TITLE_ID: the largest values plus 1, or 1 and 1 in an
// empty table.
TTitleNumbers newTitleNumbers(const TTitleMaxima& maxima);

// ID of the row at this page index; raises when it would leave the 32-bit range.
qint32 pageRowId(qint32 idNum, int index);

// 1 for a page that the spread view always shows alone: wider than high, or the cover page.
qint32 subImageValue(QSize page, int index, bool cover);

// Position of the extraction bar (0..100) once an entry of this compressed size is written.
// Entries that compression made smaller show 0; a compressed size of 0 shows a full bar.
int extractionBarValue(qint64 position, qint64 compressedSize);
