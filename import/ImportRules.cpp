// Small decisions of the imports: page image names, titles, numbering, spread mark, progress.
#include "import/ImportRules.h"

#include "store/PageImage.h"
#include "store/TitleInsert.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <limits>
#include <numeric>
#include <vector>

namespace {

// Row numbers are stored as 32-bit values, so no ID may go past this.
constexpr qint64 kMaxRowNumber = std::numeric_limits<qint32>::max();
// Skipped entries named in the status bar; the rest are counted.
constexpr qsizetype kNamedSkippedEntries = 3;

// The seven page image extensions, in their order, with Qt's decoder for each.
struct TPageImageExtension {
    const char* Extension;
    const char* Format;
};
// isPageImageName matches these extensions exactly, case included, while pageImageFormat first
// lowers the name's extension. That difference is how skippedEntries tells a capitalised extension
// apart.
constexpr TPageImageExtension kPageImageExtensions[] = {
    {".bmp", "bmp"}, {".jpg", "jpeg"},  {".jpeg", "jpeg"}, {".png", "png"},
    {".gif", "gif"}, {".webp", "webp"}, {".svg", "svg"}};

// The sum is taken in 64 bits, so it cannot overflow. For example, a largest value of 2147483647
// throws, with the column name in the message.
qint32 nextNumber(qint64 largest, const char* column) {
    if (largest + 1 > kMaxRowNumber)
        throw ENumberingError(QStringLiteral("No new title can be numbered: %1 has reached its "
                                             "largest value")
                                  .arg(QLatin1String(column))
                                  .toStdString());
    return qint32(largest + 1);
}

} // namespace

// Takes the text from the last dot, the dot included: "a.tar.gz" gives ".gz", and a name with no
// dot gives an empty string.
QString fileExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

// Case-sensitive: "01.png" is a page image, but "01.PNG" is not.
bool isPageImageName(const QString& name) {
    const QString extension = fileExtension(name);
    return std::any_of(
        std::begin(kPageImageExtensions), std::end(kPageImageExtensions),
        [&](const TPageImageExtension& e) { return extension == QLatin1String(e.Extension); });
}

QByteArray pageImageFormat(const QString& name) {
    const QString extension = fileExtension(name).toLower();
    for (const TPageImageExtension& e : kPageImageExtensions) {
        if (extension == QLatin1String(e.Extension))
            return e.Format;
    }
    return {};
}

// Unlike the page image test, this ignores case, so ".CBZ" counts.
bool isZipArchiveName(const QString& name) {
    const QString extension = fileExtension(name).toLower();
    return extension == QLatin1String(".zip") || extension == QLatin1String(".cbz");
}

bool isOtherArchiveName(const QString& name) {
    static const QStringList extensions{".rar", ".cbr", ".7z", ".cb7", ".tar", ".cbt"};
    return extensions.contains(fileExtension(name).toLower());
}

// Returns positions into paths, not the paths themselves. The stable sort keeps input order among
// names the collator calls equal, such as "A.png" and "a.png".
QList<qsizetype> naturalPageOrderIndices(const QStringList& paths) {
    // Numeric mode with one fixed language: the same order whatever the user's (Qt compares
    // the C locale byte by byte, numbers included).
    QCollator collator{QLocale(QLocale::English)};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QStringList> split;
    split.reserve(paths.size());
    for (const QString& path : paths)
        split.push_back(path.split(QLatin1Char('/')));
    // Compares one path component at a time. Where one path ends in a file and the other goes on
    // into a folder, the file comes first, so "a/2.png" sorts before "a/b/1.png". Otherwise
    // numeric collation puts "2" before "10".
    const auto before = [&](qsizetype a, qsizetype b) {
        const QStringList& left = split[size_t(a)];
        const QStringList& right = split[size_t(b)];
        for (qsizetype i = 0; i < std::min(left.size(), right.size()); ++i) {
            const bool leftIsFile = i == left.size() - 1;
            const bool rightIsFile = i == right.size() - 1;
            if (leftIsFile != rightIsFile)
                return leftIsFile;
            if (const int order = collator.compare(left[i], right[i]))
                return order < 0;
        }
        return false;
    };
    QList<qsizetype> order(paths.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), before);
    return order;
}

QStringList naturalPageOrder(QStringList paths) {
    QStringList sorted;
    sorted.reserve(paths.size());
    for (const qsizetype index : naturalPageOrderIndices(paths))
        sorted << paths[index];
    return sorted;
}

// Folders (names ending in "/") and page images are left out. Each other entry gets
// CapitalExtension when its lowered extension is known, as in "01.JPG", and NotPageImage
// otherwise.
QList<TSkippedEntry> skippedEntries(const QStringList& entries) {
    QList<TSkippedEntry> skipped;
    for (const QString& name : entries) {
        if (name.endsWith(QLatin1Char('/')) || isPageImageName(name))
            continue;
        skipped.append({name, pageImageFormat(name).isEmpty() ? TSkipReason::NotPageImage
                                                              : TSkipReason::CapitalExtension});
    }
    return skipped;
}

// For example, five skipped entries give "5 entries skipped: a (…), b (…), c (…) and 2 more".
QString skippedEntriesMessage(const QList<TSkippedEntry>& skipped) {
    QStringList named;
    for (const TSkippedEntry& entry :
         skipped.first(std::min<qsizetype>(skipped.size(), kNamedSkippedEntries))) {
        named << QStringLiteral("%1 (%2)").arg(entry.Name,
                                               entry.Reason == TSkipReason::CapitalExtension
                                                   ? QStringLiteral("extension in capitals")
                                                   : QStringLiteral("not a page image"));
    }
    const QString more =
        skipped.size() > kNamedSkippedEntries
            ? QStringLiteral(" and %1 more").arg(skipped.size() - kNamedSkippedEntries)
            : QString();
    return QStringLiteral("%1 %2 skipped: %3%4")
        .arg(skipped.size())
        .arg(skipped.size() == 1 ? QStringLiteral("entry") : QStringLiteral("entries"))
        .arg(named.join(QStringLiteral(", ")), more);
}

QString nothingToImportMessage(const QString& fileName, const QList<TSkippedEntry>& skipped) {
    const QString name = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
    QStringList capitals;
    for (const TSkippedEntry& entry : skipped) {
        if (entry.Reason == TSkipReason::CapitalExtension)
            capitals << entry.Name;
    }
    // Without a capitalised picture, the file held nothing pictorial at all, so the message says
    // so. Otherwise it names up to three of the capitalised pictures.
    if (capitals.isEmpty())
        return QStringLiteral("%1 is neither a PDF nor an archive with page images: nothing was "
                              "imported.")
            .arg(name);
    const QString first = capitals.first(std::min<qsizetype>(capitals.size(), kNamedSkippedEntries))
                              .join(QStringLiteral(", "));
    return QStringLiteral("Every picture of %1 was skipped for the capitals in its extension "
                          "(%2%3); only lower-case extensions are imported: nothing was imported.")
        .arg(name, first,
             capitals.size() > kNamedSkippedEntries
                 ? QStringLiteral(" and %1 more").arg(capitals.size() - kNamedSkippedEntries)
                 : QString());
}

// Drops the folder part and the last extension only: "dir/Vol.1.pdf" gives "Vol.1", and "README"
// stays "README".
QString titleFromFileName(const QString& path) {
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString titleFromPath(const QString& path) {
    const QFileInfo info(path);
    return info.isDir() ? QDir(path).dirName() : titleFromFileName(path);
}

// With no pages stored yet, the defaults of TTitleNumbers are used. Otherwise each number follows
// its column's largest value.
TTitleNumbers newTitleNumbers(const TTitleMaxima& maxima) {
    if (maxima.Pages == 0)
        return {};
    return {nextNumber(maxima.LargestId, "ID"), nextNumber(maxima.LargestTitleId, "TITLE_ID")};
}

// The page index is added in 64 bits. For example, an idNum of 2147483640 with index 10 throws
// instead of wrapping around.
qint32 pageRowId(qint32 idNum, int index) {
    const qint64 id = qint64(idNum) + index;
    if (id > kMaxRowNumber)
        throw ENumberingError("The pages of the new title cannot be numbered: ID has reached its "
                              "largest value");
    return qint32(id);
}

void checkPageSize(QSize size, const QString& what) {
    if (pageSizeShowable(size))
        return;
    throw EPageTooLargeError(QStringLiteral("%1 is %2 x %3 pixels, but a page can be at most %4 "
                                            "pixels a side; nothing was imported.")
                                 .arg(what)
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(kMaxPageSide)
                                 .toStdString());
}

// Marks a landscape page, or the first page when it is a cover: 1200x800 gives 1, and 800x1200
// gives 1 only at index 0 with cover set. A square page gives 0.
qint32 subImageValue(QSize page, int index, bool cover) {
    return (page.width() > page.height() || (index == 0 && cover)) ? 1 : 0;
}

// Counts down from 100 as the position grows: position 250 of 1000 gives 75, and a position past
// the end is clamped to 0. A size of 0 or less returns 100 rather than dividing by zero.
int extractionBarValue(qint64 position, qint64 compressedSize) {
    if (compressedSize <= 0)
        return 100;
    return int(std::clamp<qint64>(100 - position * 100 / compressedSize, 0, 100));
}
