// Export, backup and check through the main window: where the commands are, a progress window
// that leaves the window usable and whose Cancel leaves no file, results and errors told.
#include "app/MainWindow.h"
#include "export/LibraryCommands.h"
#include "reader/LibraryView.h"
#include "tests/support/PageRows.h"
#include "tests/support/WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStatusBar>
#include <QtTest>

namespace {

QStringList captions(const QList<QAction*>& actions) {
    QStringList texts;
    for (const QAction* action : actions)
        texts << action->text();
    return texts;
}

QMenu* menuNamed(const QString& title) {
    for (QAction* action : Form1->menuBar()->actions())
        if (action->text() == title)
            return action->menu();
    return nullptr;
}

} // namespace

class TestLibraryCommands : public TWindowFixture {
    Q_OBJECT
private slots:
    void commandsSitInTheirMenus();
    void exportRunsBehindAProgressWindowAndTellsItsEnd();
    void cancelOnTheProgressWindowLeavesNoFile_data();
    void cancelOnTheProgressWindowLeavesNoFile();
    void checkAnswerListsTheDamagedPage();
    void failedBackupGoesToTheErrorReport();

private:
    // Finds the one TLibraryCommands object among Form1's children. The tests set its Hooks so
    // that the file and check questions are answered in code instead of by a user.
    TLibraryCommands& commands() { return *Form1->findChild<TLibraryCommands*>(); }
    // Answers every file question with this path.
    void answerWith(const QString& target) {
        // The path is captured by value, so the answer stays valid after answerWith returns. The
        // three strings of each question are ignored.
        commands().Hooks().AskTarget = [target](const QString&, const QString&, const QString&) {
            return target;
        };
    }
    // The progress window is looked up by object name on each call. A null result means none
    // exists, which the tests expect right after a trigger (one must exist) and after a task (it
    // must be gone).
    QProgressDialog* progress() const {
        return Form1->findChild<QProgressDialog*>(QStringLiteral("TaskProgress"));
    }
    // A command's action is disabled while its task runs, as the export test checks. Its return to
    // enabled marks the task's end, and the wait allows up to 60 seconds.
    void waitForTasksEnd(QAction* command) {
        QTRY_VERIFY_WITH_TIMEOUT(command->isEnabled(), 60000);
    }
    // Each of the pages is a 500×700 noisy picture seeded with its own index, so no two pages are
    // alike. Twelve such pages give the cancel test a task that can be found and cancelled right
    // after the trigger.
    void bigTitle(const QString& title, int pages) {
        std::vector<TFixturePage> fixture;
        for (int i = 0; i < pages; ++i)
            fixture.push_back({noisyPage(500, 700, quint32(i)), 0});
        appendTitle(home->databasePath(), title, fixture);
    }
};

void TestLibraryCommands::commandsSitInTheirMenus() {
    appendTitle(home->databasePath(), "Title", 1);
    openWindows();
    auto* popup = Form1->findChild<QMenu*>(QStringLiteral("PopupMenu1"));
    QVERIFY(popup);
    QVERIFY(captions(popup->actions()).contains(QStringLiteral("Export as CBZ…")));
    QVERIFY(captions(menuNamed("&Files")->actions()).contains(QStringLiteral("Back up library…")));
    QVERIFY(captions(menuNamed("&Help")->actions()).contains(QStringLiteral("Check library")));
}

// The suggested name is the title's; while the export runs the window takes input (no modal
// window), and the status bar tells where the file went.
void TestLibraryCommands::exportRunsBehindAProgressWindowAndTellsItsEnd() {
    // The slash in the title is replaced by an underscore in the suggested file name, giving
    // "Long_Title.cbz" as checked below.
    bigTitle("Long/Title", 6);
    openWindows();
    library().SelectTitle(0);
    QString suggested;
    const QString target = path("exported.cbz");
    // The suggestion is captured by reference, so it can still be checked after the task ends.
    commands().Hooks().AskTarget = [&](const QString&, const QString& proposal, const QString&) {
        suggested = proposal;
        return target;
    };
    commands().ExportCbz->trigger();
    // This is checked straight after trigger, without waiting, so the progress window must already
    // exist and be visible while the export continues.
    QVERIFY(progress());
    QVERIFY(progress()->isVisible());
    // With no modal widget, the main window keeps taking input during the export.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(!commands().ExportCbz->isEnabled());
    waitForTasksEnd(commands().ExportCbz);
    QCOMPARE(QFileInfo(suggested).fileName(), QStringLiteral("Long_Title.cbz"));
    QVERIFY(QFileInfo::exists(target));
    QCOMPARE(Form1->statusBar()->currentMessage(),
             QStringLiteral("\"Long/Title\" was exported to %1 (6 pages).").arg(target));
    // QTRY is used because the progress window may only go away after the action is enabled again.
    QTRY_VERIFY(!progress());
    QVERIFY(reports.isEmpty());
}

void TestLibraryCommands::cancelOnTheProgressWindowLeavesNoFile_data() {
    QTest::addColumn<QString>("command");
    // Each row tag is the object name of the action, looked up below with findChild.
    QTest::newRow("export") << "ExportCbz";
    QTest::newRow("backup") << "BackupLibrary";
}

void TestLibraryCommands::cancelOnTheProgressWindowLeavesNoFile() {
    QFETCH(QString, command);
    bigTitle("Title", 12);
    openWindows();
    library().SelectTitle(0);
    const QString folder = path("out");
    QVERIFY(QDir().mkpath(folder));
    // Every question is answered with a file inside a new empty folder. Any file left behind,
    // hidden ones included, then shows in the entry list below.
    answerWith(folder + "/file");
    QAction* action = Form1->findChild<QAction*>(command);
    action->trigger();
    QVERIFY(progress());
    // The only push button of the progress window is taken as its Cancel.
    QTest::mouseClick(progress()->findChild<QPushButton*>(), Qt::LeftButton);
    waitForTasksEnd(action);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(reports.isEmpty());
    // After a cancel, the status bar tells no result.
    QCOMPARE(Form1->statusBar()->currentMessage(), QString());
}

void TestLibraryCommands::checkAnswerListsTheDamagedPage() {
    appendTitle(home->databasePath(), "Sound", 2);
    appendTitle(home->databasePath(), "Hurt", 2);
    // Adds a row for "Hurt" whose picture data is the bytes "broken". Four good pages plus this
    // row make the 5 pages of the summary, and the row is reported as page 3.
    appendRawRow(home->databasePath(), {40, 3, QByteArray("broken"), 2, "Hurt", 0});
    openWindows();
    QString summary;
    QString details;
    // The optional stays empty until ShowCheck is called, so has_value marks the end of the check.
    std::optional<bool> sound;
    commands().Hooks().ShowCheck = [&](const QString& s, const QString& d, bool ok) {
        summary = s;
        details = d;
        sound = ok;
    };
    // The check command is reached as the last action of the Help menu, not by its name.
    menuNamed("&Help")->actions().last()->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(sound.has_value(), 60000);
    QVERIFY(!*sound);
    QCOMPARE(summary, QStringLiteral("The library is damaged: 1 of 5 pages cannot be decoded."));
    QVERIFY2(details.startsWith("\"Hurt\", page 3: "), qPrintable(details));
    // No newline in the details means that exactly one damaged page is listed.
    QCOMPARE(details.count('\n'), 0);
}

void TestLibraryCommands::failedBackupGoesToTheErrorReport() {
    appendTitle(home->databasePath(), "Title", 2);
    openWindows();
    // The folder "missing" is never created, so the backup cannot write its copy there.
    answerWith(path("missing/copy.SDB"));
    commands().BackupLibrary->trigger();
    waitForTasksEnd(commands().BackupLibrary);
    QTRY_COMPARE(reports.size(), 1);
    QVERIFY2(reports.first().startsWith(path("missing/copy.SDB") + " cannot be written: "),
             qPrintable(reports.first()));
}

QTEST_MAIN(TestLibraryCommands)
#include "tst_library_commands.moc"
