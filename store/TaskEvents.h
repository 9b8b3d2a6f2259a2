// What a long library task (an export, a backup, a check) is given by its caller: where its
// progress goes and how it sees a cancel.
#pragma once

#include <QtGlobal>

#include <functional>
#include <stdexcept>

// The task was cancelled; whatever it had written is gone.
class ETaskCancelled : public std::runtime_error {
public:
    ETaskCancelled()
        : std::runtime_error("The task was cancelled") {}
};

struct TTaskEvents {
    // Work done of the whole, in the task's own units (pages of a title, pages of the file).
    std::function<void(qint64 done, qint64 total)> Progress;
    std::function<bool()> Cancelled;

    void Report(qint64 done, qint64 total) const {
        if (Progress)
            Progress(done, total);
    }
    bool IsCancelled() const { return Cancelled && Cancelled(); }
    void StopIfCancelled() const {
        if (IsCancelled())
            throw ETaskCancelled();
    }
};
