// Start-up against real database files: no password, the password gate with its exact match
// and its three ways out, and a database file that cannot be used.
#include "app/ErrorReport.h"
#include "app/MainWindow.h"
#include "app/PasswordDialog.h"
#include "app/SettingsPage.h"
#include "app/Startup.h"
#include "reader/LibraryView.h"
#include "reader/TitleListModel.h"
#include "store/PageStore.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/PageRows.h"
#include "tests/support/StoreWait.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <optional>

#include <SQLiteCpp/Database.h>

namespace {

// Appending a title first gives the file both tables; the password row is then written through a
// connection of this helper's own, which closes when the function returns, so the row is in the
// file before StartUp opens it. An empty QString stores an empty pass value, the second case of
// the no-password test.
void storePassword(const QString& databasePath, const QString& password) {
    appendTitle(databasePath, "Book", 1); // makes both tables
    SQLite::Database db(databasePath.toStdString(), SQLite::OPEN_READWRITE);
    SQLite::Statement insert(db, "insert into settings (pass) values (?)");
    insert.bind(1, password.toStdString());
    insert.exec();
}

// Types each text in turn and presses OK; after the last one, ends the dialog with finalAction.
// beforeOk, when given, runs before every OK.
void answerPasswords(QObject* context, QStringList texts,
                     std::function<void(TPasswordDlg*)> finalAction, int* shown,
                     std::function<void()> beforeOk = {}) {
    // Each time a TPasswordDlg goes modal, the handler counts it and then either ends it with
    // finalAction or types the next text and presses OK. Traced: with n texts where every one but
    // the last is refused and the last accepted, shown ends at n; with all n refused, shown ends
    // at n + 1 and finalAction ends the last showing.
    whenModal<TPasswordDlg>(
        context, [context, texts, finalAction, shown, beforeOk](TPasswordDlg* dialog) mutable {
            // The showing ended by finalAction is counted too, so shown is the number of times the
            // dialog appeared, not the number of passwords typed.
            ++*shown;
            if (texts.isEmpty()) {
                finalAction(dialog);
                return;
            }
            // The lambda is mutable and owns its copy of texts, so takeFirst consumes from that
            // copy and the recursive call gets only what is left.
            dialog->Password->setText(texts.takeFirst());
            // The next answer is armed before OK is clicked, so it is already waiting when a
            // refused password brings the dialog back.
            answerPasswords(context, texts, finalAction, shown, beforeOk);
            if (beforeOk)
                beforeOk();
            QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
        });
}

// The first store keeps its open file after the name is gone (Linux keeps the inode): the file
// is back at its path only when start-up opens the store a second time, which creates it.
void removeDatabaseFile(const QString& path) {
    QFile::remove(path);
}

// Another program takes the file for itself as soon as start-up builds its password dialog,
// right after the page store has opened.
class TLockWhenTheDialogIsBuilt : public QObject {
public:
    // The filter is installed on the whole application, so it also sees events sent to a dialog
    // that is still being built.
    explicit TLockWhenTheDialogIsBuilt(const QString& path)
        : FPath(path) {
        qApp->installEventFilter(this);
    }
    ~TLockWhenTheDialogIsBuilt() override { qApp->removeEventFilter(this); }

protected:
    // The first event of any kind that reaches a TPasswordDlg takes the exclusive lock; once
    // FLocker holds a value, later events leave it alone. Returning false lets every event still
    // reach its target.
    bool eventFilter(QObject* watched, QEvent*) override {
        if (!FLocker && qobject_cast<TPasswordDlg*>(watched))
            FLocker.emplace(FPath, TOtherProgramLock::TKind::Exclusive);
        return false;
    }

private:
    QString FPath;
    // Empty until the first dialog event, then holds the lock for as long as this filter lives.
    std::optional<TOtherProgramLock> FLocker;
};

// Stored as int in the data column. LockedBefore and LockedAfterOpening differ only in when the
// lock is taken: before StartUp begins, or once the page store is already open.
enum class TFault { NotADatabase, LockedBefore, LockedAfterOpening };

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    // Each test gets a fresh driver and collects every error report in reports, in place of the
    // program's own handler.
    void init() {
        driver = std::make_unique<QObject>();
        SetErrorReportHandler([this](const QString& m) { reports << m; });
    }
    // The driver goes first, so dialog answers still pending from this test cannot answer a dialog
    // of the next one; the store is dropped so the next StartUp begins without one.
    void cleanup() {
        driver.reset();
        SetErrorReportHandler({});
        reports.clear();
        DataModule4.reset();
    }

    void noPasswordOpensTheMainWindow_data();
    void noPasswordOpensTheMainWindow();
    void onlyTheIdenticalPasswordOpens_data();
    void onlyTheIdenticalPasswordOpens();
    void wrongThreeTimesThenRight();
    void dialogLooksAsDesigned();
    void leavingTheDialogEndsTheProgram_data();
    void leavingTheDialogEndsTheProgram();
    void unusableDatabaseIsReportedAndEndsQuietly_data();
    void unusableDatabaseIsReportedAndEndsQuietly();

private:
    std::unique_ptr<QObject> driver; // pending dialog answers die with it
    QStringList reports;
};

void TestStartup::noPasswordOpensTheMainWindow_data() {
    QTest::addColumn<bool>("emptyRow");
    QTest::newRow("settings without rows") << false;
    QTest::newRow("empty pass value") << true;
}

// Either there is no settings row, or the row holds an empty pass value; both must count as no
// password.
void TestStartup::noPasswordOpensTheMainWindow() {
    QFETCH(bool, emptyRow);
    TempHome home;
    if (emptyRow)
        storePassword(home.databasePath(), QString());
    int shown = 0;
    answerPasswords(
        driver.get(), {}, [](TPasswordDlg* d) { d->reject(); }, &shown);
    const std::unique_ptr<TWindows> windows = StartUp();
    QVERIFY(windows);
    QVERIFY(Form1);
    // No password means no dialog at all: the final reject is armed but never runs.
    QCOMPARE(shown, 0);
    QCOMPARE(Form1->Settings->CurrentPassword(), QString());
    QVERIFY(reports.isEmpty());
}

void TestStartup::onlyTheIdenticalPasswordOpens_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("opens");
    QTest::newRow("identical") << "Secret 秘密" << true;
    QTest::newRow("other letter case") << "secret 秘密" << false;
    QTest::newRow("trailing blank") << "Secret 秘密 " << false;
    QTest::newRow("last character missing") << "Secret 秘" << false;
    QTest::newRow("empty") << "" << false;
}

void TestStartup::onlyTheIdenticalPasswordOpens() {
    QFETCH(QString, typed);
    QFETCH(bool, opens);
    TempHome home;
    // The stored password mixes letter cases, a blank and non-ASCII characters, so each data row
    // changes exactly one of these.
    storePassword(home.databasePath(), "Secret 秘密");
    int shown = 0;
    // A refused password brings the dialog back; Cancel then ends the program.
    answerPasswords(
        driver.get(), {typed},
        [](TPasswordDlg* d) { QTest::mouseClick(d->CancelBtn, Qt::LeftButton); }, &shown,
        [&home] { removeDatabaseFile(home.databasePath()); });
    // A null result means the program is to end.
    const std::unique_ptr<TWindows> windows = StartUp();
    QCOMPARE(bool(windows), opens);
    // A refused password shows the dialog a second time, where Cancel ends it, so 2; the identical
    // password is accepted at the first showing, so 1.
    QCOMPARE(shown, opens ? 1 : 2);
    // Only the right password opens the store a second time.
    QCOMPARE(QFile::exists(home.databasePath()), opens);
    if (opens) {
        QCOMPARE(Form1->Settings->CurrentPassword(), QString("Secret 秘密"));
        // The windows were made from the first opening, which still read the title.
        QCOMPARE(Form1->LibraryView->Model().rowCount(), 1);
    }
}

// Traced: "a" and "b" are refused, "PW" is refused for its letter case, and "pw" opens. The file
// is removed before every OK, but only the accepted password makes start-up open the store again
// and create the file anew; the final reject never runs.
void TestStartup::wrongThreeTimesThenRight() {
    TempHome home;
    storePassword(home.databasePath(), "pw");
    int shown = 0;
    answerPasswords(
        driver.get(), {"a", "b", "PW", "pw"}, [](TPasswordDlg* d) { d->reject(); }, &shown,
        [&home] { removeDatabaseFile(home.databasePath()); });
    const std::unique_ptr<TWindows> windows = StartUp();
    QVERIFY(windows);
    // Three refusals plus the accepted showing.
    QCOMPARE(shown, 4);
    // The second opening made a new, empty file, and it serves the rest of the run.
    QVERIFY(QFile::exists(home.databasePath()));
    // The recreated file has no settings row, so the password reads empty even though "pw" was
    // stored before.
    QCOMPARE(DataModule4->ReadPassword(), QString());
    QCOMPARE(Form1->LibraryView->Model().rowCount(), 1);
    QVERIFY(reports.isEmpty());
}

// The dialog is built on its own, without StartUp, and checked against its fixed size, position,
// flags and texts.
void TestStartup::dialogLooksAsDesigned() {
    TPasswordDlg dialog;
    QCOMPARE(dialog.windowTitle(), QString("パスワードダイアログ"));
    QCOMPARE(dialog.size(), QSize(229, 92));
    QCOMPARE(dialog.pos(), QPoint(694, 519));
    QVERIFY(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(dialog.Password->echoMode(), QLineEdit::Password);
    QCOMPARE(dialog.OKBtn->text(), QString("OK"));
    QCOMPARE(dialog.CancelBtn->text(), QString("キャンセル"));
    QVERIFY(dialog.OKBtn->isDefault());
}

void TestStartup::leavingTheDialogEndsTheProgram_data() {
    // 0 is Esc in the password field, 1 the Cancel button, 2 closing the window.
    QTest::addColumn<int>("way");
    QTest::newRow("Esc") << 0;
    QTest::newRow("Cancel button") << 1;
    QTest::newRow("close box") << 2;
}

void TestStartup::leavingTheDialogEndsTheProgram() {
    QFETCH(int, way);
    TempHome home;
    storePassword(home.databasePath(), "pw");
    int shown = 0;
    answerPasswords(
        driver.get(), {},
        [way](TPasswordDlg* d) {
            if (way == 0)
                QTest::keyClick(d->Password, Qt::Key_Escape);
            else if (way == 1)
                QTest::mouseClick(d->CancelBtn, Qt::LeftButton);
            else
                d->close();
        },
        &shown);
    const std::unique_ptr<TWindows> windows = StartUp();
    // Every way out ends start-up without windows and without a main form.
    QVERIFY(!windows);
    QVERIFY(!Form1);
    QCOMPARE(shown, 1);
    // Leaving the dialog is not an error, so nothing is reported.
    QVERIFY(reports.isEmpty());
}

void TestStartup::unusableDatabaseIsReportedAndEndsQuietly_data() {
    QTest::addColumn<int>("fault");
    QTest::newRow("not a database") << int(TFault::NotADatabase);
    QTest::newRow("locked by another program") << int(TFault::LockedBefore);
    QTest::newRow("locked once the store is open") << int(TFault::LockedAfterOpening);
}

void TestStartup::unusableDatabaseIsReportedAndEndsQuietly() {
    QFETCH(int, fault);
    TempHome home;
    const testsupport::TShortStoreWait wait;
    const QString path = home.databasePath();
    std::optional<TOtherProgramLock> locker;
    std::optional<TLockWhenTheDialogIsBuilt> lateLocker;
    // NotADatabase fills the file with 4096 'x' bytes; LockedBefore holds the lock before StartUp
    // runs; LockedAfterOpening takes it only when the password dialog is built.
    switch (TFault(fault)) {
    case TFault::NotADatabase: {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        break;
    }
    case TFault::LockedBefore:
        storePassword(path, "pw");
        locker.emplace(path, TOtherProgramLock::TKind::Exclusive);
        QVERIFY(locker->Held());
        break;
    case TFault::LockedAfterOpening:
        storePassword(path, "pw");
        lateLocker.emplace(path);
        break;
    }
    int shown = 0;
    // The "pw" answer is armed in case a dialog goes modal; shown staying 0 proves none did. In
    // the late-lock case the dialog is built, which takes the lock, yet it is never shown.
    answerPasswords(
        driver.get(), {"pw"}, [](TPasswordDlg* d) { d->reject(); }, &shown);
    const std::unique_ptr<TWindows> windows = StartUp();
    QVERIFY(!windows);
    QVERIFY(!Form1);
    QVERIFY(!DataModule4);
    QCOMPARE(shown, 0);
    // Exactly one report, and it names the database path; both locked cases also carry the lock
    // wording.
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports[0].contains(path), qPrintable(reports[0]));
    if (TFault(fault) != TFault::NotADatabase)
        QVERIFY2(reports[0].contains("another program has kept it locked"), qPrintable(reports[0]));
    // The garbage file still holds its 4096 'x' bytes, so start-up neither overwrote nor recreated
    // it.
    if (TFault(fault) == TFault::NotADatabase) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray(4096, 'x'));
    }
}

// A full application object, not a GUI-less one, because start-up builds dialogs and windows and
// the lock filter uses qApp.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
