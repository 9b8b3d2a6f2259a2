// A short busy wait of the store's connections for one scope, for tests that only need a lock
// held longer than the wait.
#pragma once

#include "store/PageStore.h"

namespace testsupport {

inline constexpr int kShortStoreWaitMs = 300;
// The short wait as the busy messages tell it.
inline constexpr const char* kShortStoreWaitInWords = "0.3 seconds";

// Connections opened in the scope wait kShortStoreWaitMs; the wait before is restored at its end.
class TShortStoreWait {
public:
    TShortStoreWait()
        : FBefore(storeBusyTimeoutMs()) {
        setStoreBusyTimeoutMs(kShortStoreWaitMs);
    }
    ~TShortStoreWait() { setStoreBusyTimeoutMs(FBefore); }
    TShortStoreWait(const TShortStoreWait&) = delete;
    TShortStoreWait& operator=(const TShortStoreWait&) = delete;

private:
    int FBefore;
};

} // namespace testsupport
