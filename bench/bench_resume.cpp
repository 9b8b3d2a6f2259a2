// Keeping the reading place: what it adds to a turn (beside a session that keeps nothing, the
// floor) and how far the place in the file lags behind a reader who keeps turning.
#include "bench/Bench.h"

#include "reader/ReadingSession.h"
#include "reader/ReadingStateKeeper.h"
#include "store/PageStore.h"
#include "store/ReadingState.h"
#include "store/TitleFetch.h"
#include "tests/support/PageRows.h"
#include "tests/support/TempHome.h"

#include <QElapsedTimer>
#include <QTest>

#include <map>
#include <vector>

using kivaro::bench::percentile;
using kivaro::bench::report;

namespace {

constexpr int kPages = 200;
constexpr int kTurnGapMs = 40;
// Shorter than a round through the pages, so that every page is shown once.
constexpr int kTurningMs = 6000;

// Microseconds of each turn through every page.
std::vector<double> timeTurns(TReadingSession& session) {
    std::vector<double> times;
    QElapsedTimer clock;
    for (int screen = 0; screen < session.ScreenCount(); ++screen) {
        clock.start();
        session.Show(screen);
        times.push_back(double(clock.nsecsElapsed()) / 1e3);
    }
    return times;
}

} // namespace

KIVARO_BENCHMARK(reader_place_kept) {
    TempHome home;
    appendTitle(home.databasePath(), QStringLiteral("Bench"), kPages);
    TDataModule4 store;
    const std::vector<TPageRow> rows = TTitleFetch(store.FileName()).Run(QStringLiteral("Bench"));

    TReadingSession plain(store.FileName());
    plain.Open(rows);
    report(QStringLiteral("turn without a kept place (floor), median"),
           percentile(timeTurns(plain), 0.5), QStringLiteral("us"));

    TReadingSession session(store.FileName());
    TReadingStateKeeper keeper(session, store.FileName());
    keeper.Begin(rows);
    session.Open(rows);
    session.Show(0);
    report(QStringLiteral("turn with the place kept, median"), percentile(timeTurns(session), 0.5),
           QStringLiteral("us"));

    // A reader turning every kTurnGapMs: how old is the place the file holds, at worst?
    session.Show(0);
    keeper.WaitForWrites();
    const TReadingStateStore places(store.FileName());
    std::map<qint32, qint64> shownAt;
    QElapsedTimer clock;
    clock.start();
    qint64 worstLag = 0;
    int screen = 0;
    while (clock.elapsed() < kTurningMs) {
        screen = (screen + 1) % session.ScreenCount();
        session.Show(screen);
        shownAt[session.Screens()[size_t(screen)].Left] = clock.elapsed();
        QTest::qWait(kTurnGapMs);
        const std::optional<TReadingState> kept = places.Read(1);
        // The place is as old as the first turn after the page the file holds.
        const auto next = kept ? shownAt.upper_bound(kept->PAGE_ID) : shownAt.begin();
        if (next != shownAt.end())
            worstLag = std::max(worstLag, clock.elapsed() - next->second);
    }
    report(QStringLiteral("place in the file behind continuous turning, worst (target <= 2000)"),
           double(worstLag), QStringLiteral("ms"));
}
