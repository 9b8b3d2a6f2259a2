// The reading place of the open title, written behind the reader's back.
#include "reader/ReadingStateKeeper.h"

#include "reader/ReadingSession.h"
#include "store/PageService.h"
#include "store/PageStore.h"

TReadingStateKeeper::TReadingStateKeeper(TReadingSession& session, QString databasePath,
                                         QObject* parent)
    : QObject(parent)
    , FSession(session)
    , FStore(std::move(databasePath)) {
    FTimer.setSingleShot(true);
    FTimer.setInterval(DefaultDelayMs);
    connect(&FTimer, &QTimer::timeout, this, &TReadingStateKeeper::StartWrite);
    connect(&FWatcher, &QFutureWatcher<TOutcome>::finished, this,
            &TReadingStateKeeper::WriteFinished);
    connect(&FSession, &TReadingSession::ScreenChanged, this, &TReadingStateKeeper::ScreenChanged);
    connect(&FSession, &TReadingSession::Closing, this, &TReadingStateKeeper::Closing);
}

TReadingStateKeeper::~TReadingStateKeeper() {
    if (FSession.IsOpen())
        Closing();
    WaitForWrites();
}

TReadingState TReadingStateKeeper::Begin(const std::vector<TPageRow>& pages) {
    WaitForWrites();
    FTitle = pages.empty() ? QString() : pages.front().TITLE;
    FTitleId = pages.empty() ? 0 : pages.front().TITLE_ID;
    const qint32 firstPage = pages.empty() ? 0 : pages.front().PAGE_ID;
    FWritten = FStore.Read(FTitleId);
    const TReadingState state = FWritten.value_or(TReadingState{FTitleId, firstPage});
    FFinished = state.FINISHED;
    FOpenedAt = 0;
    FTurned = false;
    // The place as the reader starts there needs no write until it changes.
    if (!FWritten)
        FWritten = state;
    return state;
}

std::optional<TReadingState> TReadingStateKeeper::Capture() const {
    // The session may still hold the title read before this one began.
    if (!FSession.IsOpen() || FSession.ScreenCount() == 0 || FTitleId == 0 ||
        FSession.Pages().front().TITLE_ID != FTitleId)
        return std::nullopt;
    TReadingState state = FWritten.value_or(TReadingState{FTitleId});
    state.TITLE_ID = FTitleId;
    state.PAGE_ID = FSession.Screens()[size_t(FSession.Current())].Left;
    state.FINISHED = FFinished || FSession.Current() == FSession.ScreenCount() - 1;
    state.SHIFT_PAGE_ID = FSession.ShiftPage();
    return state;
}

void TReadingStateKeeper::ScreenChanged() {
    std::optional<TReadingState> state = Capture();
    if (!state || FDisabled)
        return;
    // A title opened at its start and left again keeps its place: only a turn moves it.
    if (!FTurned) {
        if (FOpenedAt == 0)
            FOpenedAt = state->PAGE_ID;
        if (state->PAGE_ID == FOpenedAt && FWritten)
            state->PAGE_ID = FWritten->PAGE_ID;
        else
            FTurned = true;
    }
    FFinished = state->FINISHED;
    const bool known = FPending ? *FPending == *state : FWritten == state;
    if (known)
        return;
    FPending = state;
    emit ProgressChanged(FTitle,
                         {state->PAGE_ID, FSession.Pages().back().PAGE_ID, state->FINISHED});
    // Not restarted by later turns: while pages keep turning, a write still goes every delay.
    if (!FTimer.isActive() && !FWriting)
        FTimer.start();
}

void TReadingStateKeeper::Closing() {
    ScreenChanged();
    FTimer.stop();
    if (!FWriting)
        StartWrite();
    FTitleId = 0;
}

void TReadingStateKeeper::StartWrite() {
    if (!FPending || FWriting || FDisabled)
        return;
    FOnItsWay = *std::exchange(FPending, std::nullopt);
    FWriting = true;
    FWrite = TPageService::Instance().Run([store = FStore, state = FOnItsWay] {
        try {
            store.Write(state);
            return TOutcome::Written;
        } catch (const EStoreReadOnlyError&) {
            return TOutcome::NotKept;
        } catch (const std::exception&) {
            // A lock held elsewhere, a full disk: tried again later, without a word on every turn.
            return TOutcome::TryLater;
        }
    });
    FWatcher.setFuture(FWrite);
}

void TReadingStateKeeper::WriteFinished() {
    // A wait may have taken this write in already; the watcher then still tells of it.
    if (!FWriting || !FWrite.isFinished())
        return;
    FWriting = false;
    switch (FWrite.result()) {
    case TOutcome::Written:
        FWritten = FOnItsWay;
        break;
    case TOutcome::NotKept:
        FDisabled = true;
        FPending.reset();
        return;
    case TOutcome::TryLater:
        if (!FPending)
            FPending = FOnItsWay;
        break;
    }
    if (FPending)
        FTimer.start();
}

void TReadingStateKeeper::WaitForWrites() {
    FTimer.stop();
    // Each failure is given one more try here, so that a lock let go meanwhile loses nothing.
    for (int tries = 0; (FWriting || FPending) && tries < 4; ++tries) {
        StartWrite();
        if (!FWriting)
            break;
        FWrite.waitForFinished();
        WriteFinished();
        FTimer.stop();
    }
}
