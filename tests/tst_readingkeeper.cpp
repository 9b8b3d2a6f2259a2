// The keeper of reading places over a real session and database file: a turn is written a short
// while later and never on its own path, continuous turning still writes, leaving writes at once,
// the end of a title is remembered, and a lock held elsewhere or a read-only file is borne quietly.
#include "reader/ReadingSession.h"
#include "reader/ReadingStateKeeper.h"
#include "store/PageStore.h"
#include "store/ReadingState.h"
#include "store/TitleFetch.h"
#include "tests/support/Bytes.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/PageRows.h"
#include "tests/support/TempHome.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

namespace {
constexpr int kDelayMs = 150;
} // namespace

class TestReadingKeeper : public QObject {
    Q_OBJECT
private slots:
    void init() {
        home = std::make_unique<TempHome>();
        appendTitle(home->databasePath(), QStringLiteral("Book"), 12);
        // The store makes the table, as at start-up.
        TDataModule4 store;
    }
    void cleanup() { home.reset(); }

    void turnIsWrittenAShortWhileLater() {
        TReadingSession session(home->databasePath());
        TReadingStateKeeper keeper(session, home->databasePath());
        keeper.SetDelay(kDelayMs);
        open(session, keeper);
        session.Show(3);
        // Nothing is written on the turn's own path.
        QVERIFY(!remembered());
        QTRY_COMPARE_WITH_TIMEOUT(page(), 4, 5000);
        session.Show(6);
        session.Close();
        keeper.WaitForWrites();
        QCOMPARE(page(), 7);
    }

    // Turning on without a pause still writes while it goes on: the delay is not started again
    // by every turn.
    void continuousTurningStillWrites() {
        TReadingSession session(home->databasePath());
        TReadingStateKeeper keeper(session, home->databasePath());
        keeper.SetDelay(kDelayMs);
        open(session, keeper);
        QElapsedTimer turning;
        turning.start();
        int screen = 0;
        while (!remembered() && turning.elapsed() < 8000) {
            session.Show(++screen % session.ScreenCount());
            QTest::qWait(kDelayMs / 3);
        }
        QVERIFY2(remembered(), "no place was written while the pages kept turning");
    }

    // Opening alone writes nothing; the last screen marks the title read to the end, which going
    // back keeps; the next opening starts from what was remembered.
    void endOfTheTitleIsRemembered() {
        TReadingSession session(home->databasePath());
        TReadingStateKeeper keeper(session, home->databasePath());
        TReadingState state = open(session, keeper);
        QCOMPARE(state, (TReadingState{1, 1}));
        session.Close();
        keeper.WaitForWrites();
        QVERIFY(!remembered());

        open(session, keeper);
        session.Show(session.ScreenCount() - 1);
        session.Show(2);
        session.Close();
        keeper.WaitForWrites();
        QCOMPARE(remembered(), std::optional<TReadingState>({1, 3, true}));

        session.SetSpreads(true);
        state = open(session, keeper, true);
        QCOMPARE(state, (TReadingState{1, 3, true}));
        session.ShiftSpread();
        session.Show(session.Current());
        session.Close();
        keeper.WaitForWrites();
        QCOMPARE(remembered(), std::optional<TReadingState>({1, 3, true, 3}));
    }

    // A title opened while another is still open: the one before keeps its place and lends none
    // to the next.
    void nextTitleTakesNoPlaceFromTheOneBefore() {
        appendTitle(home->databasePath(), QStringLiteral("Second"), 4);
        TReadingSession session(home->databasePath());
        TReadingStateKeeper keeper(session, home->databasePath());
        open(session, keeper);
        session.Show(11); // read to the end
        std::vector<TPageRow> second =
            TTitleFetch(home->databasePath()).Run(QStringLiteral("Second"));
        keeper.Begin(second);
        session.Open(std::move(second));
        session.Show(0);
        session.Close();
        keeper.WaitForWrites();
        QCOMPARE(remembered(), std::optional<TReadingState>({1, 12, true}));
        QVERIFY(!TReadingStateStore(home->databasePath()).Read(2));
    }

    // While another program keeps the file locked, a turn is not written and says nothing; once
    // the lock is gone, it is, without another turn.
    void lockHeldElsewhereIsTriedAgainLater() {
        TReadingSession session(home->databasePath());
        TReadingStateKeeper keeper(session, home->databasePath());
        keeper.SetDelay(kDelayMs);
        open(session, keeper);
        TOtherProgramLock lock(home->databasePath(), TOtherProgramLock::TKind::Immediate);
        QVERIFY(lock.Held());
        session.Show(5);
        // Long enough for a write to give up at least once.
        QTest::qWait(4 * kDelayMs + 2 * TReadingStateStore::WriteWaitMs);
        QVERIFY(!remembered());
        lock.Release();
        QTRY_COMPARE_WITH_TIMEOUT(page(), 6, 5000);
        QVERIFY(!keeper.Disabled());
    }

    void readOnlyFileKeepsNothingQuietly() {
        QVERIFY(QFile::setPermissions(home->databasePath(), QFile::ReadOwner));
        const QByteArray before = fileHash(home->databasePath());
        TReadingSession session(home->databasePath());
        TReadingStateKeeper keeper(session, home->databasePath());
        keeper.SetDelay(kDelayMs);
        open(session, keeper);
        session.Show(4);
        session.Close();
        keeper.WaitForWrites();
        QVERIFY(keeper.Disabled());
        QCOMPARE(fileHash(home->databasePath()), before);
    }

private:
    // Opens the title as the reader does: the remembered place first, then the session on it,
    // showing its first screen.
    TReadingState open(TReadingSession& session, TReadingStateKeeper& keeper, bool resume = false) {
        std::vector<TPageRow> rows = TTitleFetch(home->databasePath()).Run(QStringLiteral("Book"));
        const TReadingState state = keeper.Begin(rows);
        session.Open(std::move(rows), resume ? state.PAGE_ID : 0, state.SHIFT_PAGE_ID);
        session.Show(session.Current());
        return state;
    }
    std::optional<TReadingState> remembered() const {
        return TReadingStateStore(home->databasePath()).Read(1);
    }
    int page() const { return remembered() ? remembered()->PAGE_ID : 0; }

    std::unique_ptr<TempHome> home;
};

QTEST_MAIN(TestReadingKeeper)
#include "tst_readingkeeper.moc"
