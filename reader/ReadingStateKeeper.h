// Keeps the reading place of the open title in the database file: written on the page service a
// short while after a turn (at least once a second while pages keep turning) and when the title
// is let go, never on the turn's own path.
#pragma once

#include "store/ReadingState.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class TReadingSession;
struct TPageRow;

class TReadingStateKeeper : public QObject {
    Q_OBJECT
public:
    // Longest time a turn waits before its place is written; a crash loses no more than this
    // and one write.
    static constexpr int DefaultDelayMs = 1000;

    TReadingStateKeeper(TReadingSession& session, QString databasePath, QObject* parent = nullptr);
    // Writes what is not written yet, and waits for it.
    ~TReadingStateKeeper() override;

    void SetDelay(int milliseconds) { FTimer.setInterval(milliseconds); }

    // The remembered state of the title whose pages are given, read after every write still on
    // its way; the title's first page and nothing else when none is remembered. The session's
    // turns are kept for this title from now on; the first screen shown is where it was opened.
    TReadingState Begin(const std::vector<TPageRow>& pages);
    // Blocks until no write is on its way or waiting.
    void WaitForWrites();
    // True once a write found the file read-only or without its table: nothing is kept then.
    bool Disabled() const { return FDisabled; }

signals:
    // The open title's progress changed (said at once, before it is written).
    void ProgressChanged(const QString& title, const TReadingProgress& progress);

private:
    std::optional<TReadingState> Capture() const;
    void ScreenChanged();
    void Closing();
    void StartWrite();
    void WriteFinished();

    TReadingSession& FSession;
    TReadingStateStore FStore;
    QTimer FTimer;
    // What became of a write.
    enum class TOutcome { Written, NotKept, TryLater };
    QFutureWatcher<TOutcome> FWatcher;
    QFuture<TOutcome> FWrite;
    bool FWriting = false;
    bool FDisabled = false;
    // The open title, its first page and whether it was read to the end before.
    QString FTitle;
    qint32 FTitleId = 0;
    bool FFinished = false;
    // The page first shown after opening, and whether the reader has turned away from it since.
    qint32 FOpenedAt = 0;
    bool FTurned = false;
    // What the file holds (as far as known), what is still to go, and what is on its way.
    std::optional<TReadingState> FWritten;
    std::optional<TReadingState> FPending;
    TReadingState FOnItsWay;
};
