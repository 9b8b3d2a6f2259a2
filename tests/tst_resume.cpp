// Resuming through the windows over a real page store: the place left is where "Continue
// reading" opens, the desk shows it, "Open titles where I stopped" resumes in a new window on the
// same HOME, and a shifted spread stays shifted after a restart.
#include "app/MainWindow.h"
#include "app/Preferences.h"
#include "app/SettingsPage.h"
#include "app/Startup.h"
#include "reader/LibraryView.h"
#include "reader/ReaderView.h"
#include "reader/TitleListModel.h"
#include "store/PageStore.h"
#include "tests/support/PageRows.h"
#include "tests/support/WindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QSlider>
#include <QtTest>

class TestResume : public TWindowFixture {
    Q_OBJECT
private slots:
    // QSettings finds the config folder once per process: one for the whole suite, emptied
    // before every test.
    void initTestCase() {
        QVERIFY(config.isValid());
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        QFile::remove(TPreferences().FileName());
    }
    void init() {
        TWindowFixture::init();
        QFile::remove(TPreferences().FileName());
        appendTitle(home->databasePath(), QStringLiteral("Book"), 12);
        appendTitle(home->databasePath(), QStringLiteral("Other"), 3);
    }
    void cleanup() { TWindowFixture::cleanup(); }

    void continueOpensWhereTheReaderLeft_data() {
        QTest::addColumn<bool>("spreads");
        QTest::addColumn<bool>("mirror");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("shown");
        QTest::newRow("single page") << false << false << 6 << "7";
        QTest::newRow("single page, mirrored slider") << false << true << 6 << "7";
        QTest::newRow("spread") << true << false << 3 << "7 , 8";
        QTest::newRow("last screen") << false << false << 11 << "12";
    }
    void continueOpensWhereTheReaderLeft() {
        QFETCH(bool, spreads);
        QFETCH(bool, mirror);
        QFETCH(int, index);
        QFETCH(QString, shown);
        start();
        Form1->Action2->setChecked(mirror);
        Form1->doubleScreen->setChecked(spreads);
        QVERIFY(open(QStringLiteral("Book")));
        goToIndex(index);
        QCOMPARE(Form1->StatusText(3), shown);
        Form1->BackExecute();
        // The desk shows the place at once, before it is written.
        const TReadingProgress progress = library().Model().Entry(0).Progress;
        QCOMPARE(progress.PageId, shown.section(' ', 0, 0).toInt());
        QCOMPARE(progress.Finished, index == 11);

        // Return opens at the start, as it always did; leaving without a turn keeps the place.
        QVERIFY(open(QStringLiteral("Book")));
        QCOMPARE(Form1->StatusText(3), spreads ? QStringLiteral("1 , 2") : QStringLiteral("1"));
        Form1->BackExecute();
        library().SelectTitle(0);
        Form1->ContinueReading->trigger();
        QCOMPARE(Form1->StatusText(3), shown);
        QCOMPARE(Form1->Reader().Session().Current(), index);
        QVERIFY(reports.isEmpty());
    }

    // A title never read opens at its start with "Continue reading", and another title's place
    // is not taken for it; opening one title from another, without going back to the library,
    // keeps each one's place.
    void eachTitleKeepsItsOwnPlace() {
        start();
        QVERIFY(open(QStringLiteral("Book")));
        goToIndex(5);
        library().SelectTitle(1);
        Form1->ContinueReading->trigger();
        QCOMPARE(Form1->Reader().Session().Pages().front().TITLE, QStringLiteral("Other"));
        QCOMPARE(Form1->StatusText(3), QStringLiteral("1"));
        goToIndex(1);
        library().SelectTitle(0);
        Form1->ContinueReading->trigger();
        QCOMPARE(Form1->StatusText(3), QStringLiteral("6"));
        library().SelectTitle(1);
        Form1->ContinueReading->trigger();
        QCOMPARE(Form1->StatusText(3), QStringLiteral("2"));
        QCOMPARE(library().Model().Entry(0).Progress.PageId, 6);
    }

    // The place outlives the program; with "Open titles where I stopped" checked on the settings
    // page, Return resumes in a new window too, and the box shows the choice.
    void preferenceResumesInANewWindow() {
        start();
        QVERIFY(open(QStringLiteral("Book")));
        goToIndex(8);
        Form1->BackExecute();
        auto* box = Form1->Settings->findChild<QCheckBox*>(QStringLiteral("ResumeBox"));
        QVERIFY(box && !box->isChecked());
        box->click();
        restart();
        box = Form1->Settings->findChild<QCheckBox*>(QStringLiteral("ResumeBox"));
        QVERIFY(box->isChecked());
        QVERIFY(open(QStringLiteral("Book")));
        QCOMPARE(Form1->StatusText(3), QStringLiteral("9"));
        // The place is kept when the window closes while the title is open.
        goToIndex(10);
        restart();
        QVERIFY(open(QStringLiteral("Book")));
        QCOMPARE(Form1->StatusText(3), QStringLiteral("11"));
        QCOMPARE(library().Model().Entry(0).Progress.PageId, 11);
    }

    // Key S in the spread view: the current screen's first page stands alone and the pairs after
    // it come one page later; the shift holds after a restart and S takes it back.
    void shiftSurvivesARestart() {
        start();
        Form1->doubleScreen->setChecked(true);
        QVERIFY(!Form1->ShiftSpread->isEnabled());
        QVERIFY(open(QStringLiteral("Book")));
        goToIndex(1);
        QCOMPARE(Form1->StatusText(3), QStringLiteral("3 , 4"));
        QTest::keyClick(Form1, Qt::Key_S);
        QCOMPARE(Form1->StatusText(3), QStringLiteral("3"));
        QCOMPARE(Form1->findChild<QSlider*>(QStringLiteral("TrackBar1"))->maximum(), 6);
        goToIndex(2);
        QCOMPARE(Form1->StatusText(3), QStringLiteral("4 , 5"));
        restart();
        Form1->doubleScreen->setChecked(true);
        QVERIFY(open(QStringLiteral("Book")));
        goToIndex(2);
        QCOMPARE(Form1->StatusText(3), QStringLiteral("4 , 5"));
        goToIndex(1);
        QTest::keyClick(Form1, Qt::Key_S);
        QCOMPARE(Form1->StatusText(3), QStringLiteral("3 , 4"));
        Form1->BackExecute();
        QVERIFY(!Form1->ShiftSpread->isEnabled());
        restart();
        Form1->doubleScreen->setChecked(true);
        QVERIFY(open(QStringLiteral("Book")));
        QCOMPARE(Form1->Reader().Session().ScreenCount(), 6);
    }

private:
    void start() {
        openWindows();
        Form1->show();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
    }
    // Closes the windows and the store as the program ends, and starts again on the same HOME.
    void restart() {
        windows.reset();
        DataModule4.reset();
        start();
    }
    bool open(const QString& title) {
        library().SelectTitle(listed().indexOf(title));
        Form1->ListBox1DblClick();
        // The loading window had the keys: they come back to the main window, as on a desktop.
        Form1->activateWindow();
        return QTest::qWaitForWindowActive(Form1) && Form1->Reader().Session().IsOpen();
    }
    void goToIndex(int index) {
        auto* slider = Form1->findChild<QSlider*>(QStringLiteral("TrackBar1"));
        slider->setValue(Form1->Action2->isChecked() ? slider->maximum() - index : index);
    }

    QTemporaryDir config;
};

QTEST_MAIN(TestResume)
#include "tst_resume.moc"
