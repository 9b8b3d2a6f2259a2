// The scratch folder of the ZIP import and the check that keeps every entry inside it.
#include "import/ScratchFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <unistd.h>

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
    // An entry that starts at a root, with either separator, is absolute and never lies inside the
    // folder.
    if (entryName.startsWith(QLatin1Char('/')) || entryName.startsWith(QLatin1Char('\\')))
        return true;
    // A second character ":" marks a drive, as in "C:pages/1.jpg", which a Windows path would
    // resolve outside the folder.
    if (entryName.size() >= 2 && entryName.at(1) == QLatin1Char(':'))
        return true;
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    // Any whole ".." component refuses the entry, even one that cleaning would bring back inside:
    // "a\..\b" splits into "a", "..", "b".
    return entryName.split(separators).contains(QStringLiteral(".."));
}

// "<pid>-<n>" as importScratchPath names it.
const QRegularExpression& importFolderName() {
    // The pid group cannot start with 0, so "0-3" or "012-1" are not import folders and are
    // removed as abandoned.
    static const QRegularExpression name(QStringLiteral("^([1-9][0-9]*)-[0-9]+$"));
    return name;
}

// A process that exists but belongs to someone else (EPERM) is alive too.
bool processAlive(qint64 pid) {
    // pid == pid_t(pid) rejects values that would change when narrowed for kill; signal 0 sends
    // nothing and only tests whether the process exists.
    return pid > 0 && pid == pid_t(pid) && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

bool ownerAlive(const QString& entryName) {
    const QRegularExpressionMatch match = importFolderName().match(entryName);
    // A name that does not match has no owner and counts as abandoned.
    return match.hasMatch() && processAlive(match.captured(1).toLongLong());
}

} // namespace

QString scratchFolderPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/kivaro/scratch");
}

// Pages of other people's books pass through this folder: other users must not read them.
void makeScratchFolder(const QString& folder) {
    constexpr QFile::Permissions kOwnerOnly =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFileInfo info(folder);
    const auto fail = [&folder](const QString& reason) {
        throw EScratchFolderError(QStringLiteral("The scratch folder %1 cannot be used: %2")
                                      .arg(folder, reason)
                                      .toStdString());
    };
    // A link is refused even when it points to a folder, so the scratch folder cannot be
    // redirected elsewhere.
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        fail(QStringLiteral("it is not a folder"));
    if (!info.exists()) {
        if (!QDir().mkpath(info.absolutePath()))
            fail(QStringLiteral("its parent folder cannot be made"));
        // A failed mkdir is accepted when the folder exists after all, made by another process in
        // between.
        if (!QDir().mkdir(folder, kOwnerOnly) && !QFileInfo(folder).isDir())
            fail(QStringLiteral("it cannot be made"));
    }
    // Applied also to a folder that already existed, so earlier wider permissions are narrowed.
    if (!QFile::setPermissions(folder, kOwnerOnly))
        fail(QStringLiteral("it cannot be made private"));
}

QString scratchPathOf(const QString& folder, const QString& entryName) {
    // An empty name, one with a NUL character, or one that escapes is refused before any path is
    // built.
    if (entryName.isEmpty() || entryName.contains(QChar(0)) || escapes(entryName))
        refuse(entryName);
    const QString root = QDir::cleanPath(folder);
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + entryName);
    // A second check on the cleaned path: it must lie strictly below the root, so an entry that
    // cleans to the root itself is refused too.
    if (!path.startsWith(root + QLatin1Char('/')))
        refuse(entryName);
    // The joined path is returned uncleaned; only the check used the cleaned one.
    return root + QLatin1Char('/') + entryName;
}

QString importScratchPath(const QString& scratch) {
    // Shared by every call in the process: the first folder ends in "-1", and the pid keeps
    // folders of different processes apart.
    static std::atomic<int> counter{0};
    return QStringLiteral("%1/%2-%3").arg(QDir::cleanPath(scratch)).arg(::getpid()).arg(++counter);
}

TImportFolder::TImportFolder() {
    const QString scratch = scratchFolderPath();
    makeScratchFolder(scratch);
    // Only the name is chosen here; the import folder itself is not created by this constructor.
    FPath = importScratchPath(scratch);
}

TImportFolder::~TImportFolder() {
    QDir(FPath).removeRecursively();
}

void removeAbandonedScratch(const QString& scratch) {
    const QFileInfoList entries = QDir(scratch).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        // Only real folders of a running owner are kept; every other entry is removed, links and
        // plain files by QFile::remove, so a link's target is never followed.
        if (entry.isDir() && !entry.isSymLink() && ownerAlive(entry.fileName()))
            continue;
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}
