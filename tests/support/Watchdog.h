// A watchdog for code that could hang: a test fails at once instead of waiting for ctest's
// timeout when the guarded scope does not end in time.
#pragma once

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace testsupport {

// Aborts the test program with `what` when still alive after `limit`.
class TWatchdog {
public:
    TWatchdog(std::chrono::seconds limit, const char* what)
        : FThread([this, limit, what] {
            std::unique_lock lock(FLock);
            if (!FEnded.wait_for(lock, limit, [this] { return FDone; }))
                qFatal("Hangs: %s", what);
        }) {}
    ~TWatchdog() {
        {
            const std::lock_guard lock(FLock);
            FDone = true;
        }
        FEnded.notify_all();
        FThread.join();
    }
    TWatchdog(const TWatchdog&) = delete;
    TWatchdog& operator=(const TWatchdog&) = delete;

private:
    std::mutex FLock;
    std::condition_variable FEnded;
    bool FDone = false;
    std::thread FThread;
};

} // namespace testsupport
