// Fetches the page rows of one title through a connection of its own, so that it can run on a
// worker thread while the windows stay responsive, and be aborted from the main thread.
#pragma once

#include "store/PageStore.h"

#include <QString>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

struct sqlite3;

// The fetch was stopped by Abort().
class EFetchAborted : public std::runtime_error {
public:
    EFetchAborted()
        : std::runtime_error("The fetch was aborted") {}
};

class TTitleFetch {
public:
    explicit TTitleFetch(QString databasePath);

    // All rows whose TITLE equals the title exactly, ordered by PAGE_ID, without their images. Runs
    // on the calling thread; raises EFetchAborted after Abort(), or the database error.
    std::vector<TPageRow> Run(const QString& title);

    // Stops a running fetch without waiting for it; safe from any thread.
    void Abort();

private:
    QString FPath;
    std::atomic<bool> FAborted{false};
    std::mutex FHandleMutex;
    sqlite3* FHandle = nullptr;
};
