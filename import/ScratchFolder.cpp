// The scratch folder of the ZIP import and the check that keeps every entry inside it.
#include "import/ScratchFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

namespace {

[[noreturn]] void refuse(const QString& entryName) {
    throw EUnsafeEntryError(QStringLiteral("The archive entry \"%1\" would be written outside the "
                                           "scratch folder; nothing was imported.")
                                .arg(entryName)
                                .toStdString());
}

// Archives made on Windows may use "\" as separator: a ".." between backslashes is as much an
// escape there as between slashes.
bool escapes(const QString& entryName) {
    if (entryName.startsWith(QLatin1Char('/')) || entryName.startsWith(QLatin1Char('\\')))
        return true;
    if (entryName.size() >= 2 && entryName.at(1) == QLatin1Char(':'))
        return true;
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    return entryName.split(separators).contains(QStringLiteral(".."));
}

} // namespace

QString scratchFolderPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tmp");
}

QString scratchPathOf(const QString& folder, const QString& entryName) {
    if (entryName.isEmpty() || entryName.contains(QChar(0)) || escapes(entryName))
        refuse(entryName);
    const QString root = QDir::cleanPath(folder);
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + entryName);
    if (!path.startsWith(root + QLatin1Char('/')))
        refuse(entryName);
    return root + QLatin1Char('/') + entryName;
}
