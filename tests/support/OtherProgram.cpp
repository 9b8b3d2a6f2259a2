// A lock on the database file held by a second process.
#include "tests/support/OtherProgram.h"

// Waits at most 10 s for each chunk of output. FHeld is true only when the first line is "locked";
// silence or an early exit leave it false. A negative heldMs passes no time, so the helper holds
// until its input closes.
TOtherProgramLock::TOtherProgramLock(const QString& databasePath, TKind kind, int heldMs) {
    const QString kindName = kind == TKind::Read        ? QStringLiteral("read")
                             : kind == TKind::Immediate ? QStringLiteral("immediate")
                                                        : QStringLiteral("exclusive");
    QStringList arguments{databasePath, kindName};
    if (heldMs >= 0)
        arguments << QString::number(heldMs);
    // The helper's errors go to the test's output, while its standard output is read here.
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess.start(QStringLiteral(KIVARO_LOCK_HOLDER), arguments);
    while (FProcess.waitForReadyRead(10000)) {
        if (FProcess.canReadLine()) {
            FHeld = FProcess.readLine().trimmed() == "locked";
            break;
        }
    }
}

TOtherProgramLock::~TOtherProgramLock() {
    Release();
}

void TOtherProgramLock::Release() {
    if (FProcess.state() == QProcess::NotRunning)
        return;
    // Closing its input ends the helper's wait, so it rolls back. It is killed if it takes longer
    // than 30 s.
    FProcess.closeWriteChannel();
    if (!FProcess.waitForFinished(30000))
        FProcess.kill();
    FProcess.waitForFinished();
}
