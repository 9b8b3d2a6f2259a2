// Small decisions of the imports: page image names, titles, numbering, spread mark, progress.
#include "ImportRules.h"

#include "Unit4.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 kMaxRowNumber = std::numeric_limits<qint32>::max();

qint32 nextNumber(qint64 largest, const char* column) {
    if (largest + 1 > kMaxRowNumber)
        throw ENumberingError(QStringLiteral("No new title can be numbered: %1 has reached its "
                                             "largest value")
                                  .arg(QLatin1String(column))
                                  .toStdString());
    return qint32(largest + 1);
}

} // namespace

QString fileExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

bool isPageImageName(const QString& name) {
    const QStringList extensions{QStringLiteral(".bmp"),  QStringLiteral(".jpg"),
                                 QStringLiteral(".jpeg"), QStringLiteral(".png"),
                                 QStringLiteral(".gif"),  QStringLiteral(".webp"),
                                 QStringLiteral(".svg")};
    return extensions.contains(fileExtension(name), Qt::CaseSensitive);
}

QString titleFromFileName(const QString& path) {
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

TTitleNumbers newTitleNumbers(TDataModule4& store) {
    if (store.CountPages() == 0)
        return {};
    const qint32 idNum = nextNumber(store.MaxId(), "ID");
    const qint32 titleId = nextNumber(store.MaxTitleId(), "TITLE_ID");
    store.CloseQuery();
    return {idNum, titleId};
}

qint32 pageRowId(qint32 idNum, int index) {
    const qint64 id = qint64(idNum) + index;
    if (id > kMaxRowNumber)
        throw ENumberingError("The pages of the new title cannot be numbered: ID has reached its "
                              "largest value");
    return qint32(id);
}

qint32 subImageValue(QSize page, int index, bool cover) {
    return (page.width() > page.height() || (index == 0 && cover)) ? 1 : 0;
}

int extractionBarValue(qint64 position, qint64 compressedSize) {
    if (compressedSize <= 0)
        return 100;
    return int(std::clamp<qint64>(100 - position * 100 / compressedSize, 0, 100));
}
