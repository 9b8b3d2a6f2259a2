// A lock on the database file held by a second process, for tests of what Kivaro does and says
// when another program keeps the file locked.
#pragma once

#include <QProcess>
#include <QString>

class TOtherProgramLock {
public:
    enum class TKind { Read, Immediate, Exclusive };

    // Starts the other program and returns once it holds the lock: until Release, or for heldMs
    // milliseconds when heldMs is not negative. Held() tells whether it got the lock.
    TOtherProgramLock(const QString& databasePath, TKind kind, int heldMs = -1);
    // Releases the lock.
    ~TOtherProgramLock();
    TOtherProgramLock(const TOtherProgramLock&) = delete;
    TOtherProgramLock& operator=(const TOtherProgramLock&) = delete;

    bool Held() const { return FHeld; }
    // Lets go of the lock and waits until the other program has ended.
    void Release();

private:
    QProcess FProcess;
    bool FHeld = false;
};
