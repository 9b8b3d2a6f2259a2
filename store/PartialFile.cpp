// The temporary file beside its target, synced and renamed when complete.
#include "store/PartialFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Turns an errno value into the system's message text for the error messages below.
QString errnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Opens the path with the given flags and fsyncs it; returns false when either the open or the
// fsync fails.
bool syncPath(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

TPartialFile::TPartialFile(QString target, TReaders readers)
    : FTarget(std::move(target)) {
    // OwnerOnly gives 0600; otherwise read and write for everyone, which the process umask still
    // narrows at open.
    const mode_t mode = readers == TReaders::OwnerOnly
                            ? S_IRUSR | S_IWUSR
                            : S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
    const QFileInfo info(FTarget);
    const QString folder = info.absolutePath();
    // A hidden name in the same folder, so the rename stays on one file system.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Yields, for target /d/a.sdb, a name like /d/.a.sdb.00c0ffee.part: the random number is
        // padded to 8 hex digits.
        const QString name =
            QStringLiteral("%1/.%2.%3.part")
                .arg(folder, info.fileName())
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        // O_EXCL makes a name already taken fail with EEXIST, which only moves on to the next
        // attempt; any other error raises at once.
        const int fd = ::open(QFile::encodeName(name).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            ::close(fd);
            FTemporary = name;
            return;
        }
        if (errno != EEXIST)
            throw ETargetError(QStringLiteral("%1 cannot be written: %2. Nothing was written.")
                                   .arg(FTarget, errnoText(errno))
                                   .toStdString());
    }
    throw ETargetError(QStringLiteral("%1 cannot be written: no temporary name is free beside it.")
                           .arg(FTarget)
                           .toStdString());
}

// Removes the temporary file unless Commit got as far as the rename.
TPartialFile::~TPartialFile() {
    if (!FCommitted && !FTemporary.isEmpty())
        QFile::remove(FTemporary);
}

void TPartialFile::Commit() {
    // The data is synced before the rename, so the target never names a file whose contents are
    // not yet on disk.
    if (!syncPath(FTemporary, O_RDONLY))
        RaiseWriteError(errno);
    if (::rename(QFile::encodeName(FTemporary).constData(),
                 QFile::encodeName(FTarget).constData()) != 0)
        RaiseWriteError(errno);
    // Set right after the rename, so the destructor no longer deletes what is now the target; the
    // folder sync below cannot undo it and its result is ignored.
    FCommitted = true;
    // The new name itself is on disk once its folder is.
    syncPath(QFileInfo(FTarget).absolutePath(), O_RDONLY | O_DIRECTORY);
}

int TPartialFile::ProbeWriteError() const {
    const int fd =
        ::open(QFile::encodeName(FTemporary).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // More than a database page or a ZIP buffer: a full disk or a size limit cannot take it.
    const QByteArray block(1 << 20, '\0');
    const ssize_t written = ::write(fd, block.constData(), size_t(block.size()));
    // Appends 1 MiB to the temporary file: a short write means ENOSPC, a failed one its errno, and
    // a full one EIO, since room was not the cause.
    const int error = written == ssize_t(block.size()) ? EIO : (written < 0 ? errno : ENOSPC);
    ::close(fd);
    return error;
}

void TPartialFile::RaiseWriteError(int error) const {
    // These three errors mean no room, whether from the disk, a file size limit or a quota.
    if (error == ENOSPC || error == EFBIG || error == EDQUOT)
        throw ETargetFullError(
            QStringLiteral("%1 cannot be written: the disk (or the file's size limit) has no "
                           "room left for it. Nothing was left behind.")
                .arg(FTarget)
                .toStdString());
    throw ETargetError(QStringLiteral("%1 cannot be written: %2. Nothing was left behind.")
                           .arg(FTarget, errnoText(error))
                           .toStdString());
}
