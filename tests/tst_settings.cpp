// The settings page against a real store: password changes and their silent refusals, the
// next start asking for the new password, "*" in every password field, Enter and Esc on the page,
// stay on top, the about box.
#include "app/About.h"
#include "app/ErrorReport.h"
#include "app/MainWindow.h"
#include "app/PasswordDialog.h"
#include "app/SettingsPage.h"
#include "app/Startup.h"
#include "app/Widgets.h"
#include "reader/DeskThumbnails.h"
#include "reader/LibraryView.h"
#include "store/PageStore.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/PageRows.h"
#include "tests/support/StoreWait.h"
#include "tests/support/TempHome.h"
#include "tests/support/WindowFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <SQLiteCpp/Database.h>

#include <optional>

namespace {

// A control of the settings page, found by its name.
template <typename T> T* settingsControl(const char* name) {
    // Looks the control up by object name and type among the settings page's children, so it gives
    // null when the name or the type does not match; Form1 must already exist, so call it only
    // after the windows are open.
    return Form1->Settings->findChild<T*>(QLatin1String(name));
}

} // namespace

// Every test builds on the window fixture and adds driver, the object the modal handlers of
// whenModal are given; init makes a fresh one after the fixture, and cleanup drops it before the
// fixture's teardown, the reverse order.
class TestSettings : public TWindowFixture {
    Q_OBJECT
private slots:
    void init() {
        TWindowFixture::init();
        driver = std::make_unique<QObject>();
    }
    void cleanup() {
        driver.reset();
        TWindowFixture::cleanup();
    }

    void passwordChanges_data();
    void passwordChanges();
    void passwordThatCannotBeWrittenChangesNothing_data();
    void passwordThatCannotBeWrittenChangesNothing();
    void nextStartAsksForTheNewPassword();
    void passwordFieldsShowAStarPerCharacter_data();
    void passwordFieldsShowAStarPerCharacter();
    void enterAndEscOnThePage_data();
    void enterAndEscOnThePage();
    void stayOnTopAndIntervalEdit();
    void aboutBoxShowsItsTexts();
    void aboutPanelHasALoweredOuterAndARaisedInnerBevel();

private:
    // The password goes in through a short-lived store before the windows open, so start-up finds
    // it already in the file; an empty password writes nothing and leaves the file as the fixture
    // made it.
    void open(const QString& password) {
        if (!password.isEmpty())
            TDataModule4().WritePassword(password);
        openWindows(password);
        Form1->show();
    }
    // Types old and new password and presses the button; returns the message shown, if any.
    QString change(const QString& oldPassword, const QString& newPassword) {
        // Replacing driver discards handlers from an earlier change whose box never appeared, so
        // they cannot answer this change's box.
        driver = std::make_unique<QObject>(); // forget answers to boxes that never came
        Form1->Action1->trigger();
        settingsControl<QLineEdit>("Edit1")->setText(oldPassword);
        settingsControl<QLineEdit>("Edit2")->setText(newPassword);
        // The handler keeps its own copy of the pointer, so the string lives as long as any copy
        // of the handler does; when no box comes the string stays empty, and that is what a silent
        // refusal returns.
        auto message = std::make_shared<QString>();
        whenModal<QMessageBox>(driver.get(), [message](QMessageBox* box) {
            *message = box->text();
            box->accept();
        });
        QTest::mouseClick(settingsControl<QPushButton>("Button1"), Qt::LeftButton);
        // The short wait lets events queued by the click run before the message is read.
        QTest::qWait(30);
        return *message;
    }

    std::unique_ptr<QObject> driver;
};

void TestSettings::passwordChanges_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<bool>("changes");
    // Mixes ASCII with kanji so the row also checks that multi-byte text comes back unchanged.
    const QString longPassword = "twenty-one characters plus 漢字";
    QTest::newRow("no password, set one") << ""
                                          << ""
                                          << "abc" << true;
    QTest::newRow("remove with an empty new one") << "abc"
                                                  << "abc"
                                                  << "" << true;
    QTest::newRow("longer than the column, stored whole") << ""
                                                          << "" << longPassword << true;
    QTest::newRow("wrong old password") << "abc"
                                        << "abd"
                                        << "xyz" << false;
    // The comparison is case-sensitive: "ABC" does not match the stored "abc", so the change is
    // refused.
    QTest::newRow("old password in other case") << "abc"
                                                << "ABC"
                                                << "xyz" << false;
    QTest::newRow("new equals old") << "abc"
                                    << "abc"
                                    << "abc" << false;
}

void TestSettings::passwordChanges() {
    QFETCH(QString, stored);
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(bool, changes);
    appendTitle(home->databasePath(), "Book", 1);
    open(stored);
    library().WaitForDesk();
    // Counts the files in the thumbnail folder; with no password the desk writes one for the
    // single title, and behind a password it writes none.
    const auto thumbnailFiles = [] {
        return QDir(TThumbnailCache::DefaultFolder()).entryList(QDir::Files).size();
    };
    QCOMPARE(thumbnailFiles(), stored.isEmpty() ? 1 : 0);
    const QString message = change(oldPassword, newPassword);
    const QString expected = changes ? newPassword : stored;
    // A password set on the page takes the files at once; none was written behind one.
    QCOMPARE(thumbnailFiles(), 0);
    QCOMPARE(Form1->Settings->CurrentPassword(), expected);
    // The open store's answer and that of a freshly opened store must agree, so the result is
    // checked both in memory and in the file.
    QCOMPARE(DataModule4->ReadPassword(), expected);
    QCOMPARE(TDataModule4().ReadPassword(), expected); // written to the file at once
    // A success shows a box with the fixed Japanese text, returns to the library and clears both
    // fields; a refusal shows no box, stays on settings and keeps what was typed.
    if (changes) {
        QCOMPARE(message, QString("パスワードを変更いたしました。"));
        QCOMPARE(Form1->ActivePage(), int(TForm1::pgLibrary));
        QVERIFY(settingsControl<QLineEdit>("Edit1")->text().isEmpty() &&
                settingsControl<QLineEdit>("Edit2")->text().isEmpty());
    } else {
        QVERIFY(message.isEmpty());
        QCOMPARE(Form1->ActivePage(), int(TForm1::pgSettings));
        QCOMPARE(settingsControl<QLineEdit>("Edit1")->text(), oldPassword);
        QCOMPARE(settingsControl<QLineEdit>("Edit2")->text(), newPassword);
    }
    QVERIFY(reports.isEmpty());
}

void TestSettings::passwordThatCannotBeWrittenChangesNothing_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reported");
    // Every row expects the change to fail with no box and with one report containing this text;
    // the two lock rows name who held the lock and the shortened wait in words.
    QTest::newRow("another program holds the write lock")
        << "other program"
        << QStringLiteral("is in use: another program has kept it locked for more than %1. "
                          "Nothing was written.")
               .arg(testsupport::kShortStoreWaitInWords);
    QTest::newRow("a connection of Kivaro's own holds the write lock")
        << "own lock"
        << QStringLiteral("is in use: Kivaro itself has kept it locked for more than %1. Nothing "
                          "was written.")
               .arg(testsupport::kShortStoreWaitInWords);
    QTest::newRow("read-only file") << "read-only"
                                    << "read-only";
}

void TestSettings::passwordThatCannotBeWrittenChangesNothing() {
    QFETCH(QString, fault);
    QFETCH(QString, reported);
    // Shortens how long the store waits for a lock, so the lock rows fail after that shorter wait.
    const testsupport::TShortStoreWait wait;
    TDataModule4().WritePassword("old");
    if (fault == "read-only")
        QVERIFY(QFile::setPermissions(home->databasePath(), QFile::ReadOwner));
    openWindows("old");
    Form1->show();
    std::optional<TOtherProgramLock> otherProgram;
    // Opened in every row, but only the "own lock" row starts a transaction on it.
    SQLite::Database own(home->databasePath().toStdString(), SQLite::OPEN_READONLY);
    if (fault == "other program") {
        otherProgram.emplace(home->databasePath(), TOtherProgramLock::TKind::Exclusive);
        QVERIFY(otherProgram->Held());
    } else if (fault == "own lock") {
        own.exec("begin exclusive");
    }
    const QString message = change("old", "new");
    otherProgram.reset();
    if (fault == "own lock")
        own.exec("rollback");
    QVERIFY(message.isEmpty());
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports[0].contains(reported), qPrintable(reports[0]));
    QCOMPARE(Form1->Settings->CurrentPassword(), QString("old"));
    QCOMPARE(TDataModule4().ReadPassword(), QString("old"));
    QCOMPARE(Form1->ActivePage(), int(TForm1::pgSettings));
    QCOMPARE(settingsControl<QLineEdit>("Edit1")->text(), QString("old"));
    QCOMPARE(settingsControl<QLineEdit>("Edit2")->text(), QString("new"));
}

void TestSettings::nextStartAsksForTheNewPassword() {
    open(QString());
    // The first change succeeds from no password; the second is refused because the old password
    // is now "first", which the third then supplies.
    QVERIFY(!change("", "first").isEmpty());
    QVERIFY(change("", "second").isEmpty()); // the old one is "first" now
    QVERIFY(!change("first", "second").isEmpty());
    // Windows go before the store, the same order restart uses, so that StartUp below begins as a
    // new run would.
    windows.reset();
    DataModule4.reset();

    QStringList typed;
    // Registered before StartUp because the password dialog is modal inside it; typed records each
    // time it is shown, and the check at 614 expects exactly one.
    whenModal<TPasswordDlg>(driver.get(), [&typed](TPasswordDlg* dialog) {
        typed << "asked";
        dialog->Password->setText("second");
        QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
    });
    windows = StartUp();
    QVERIFY(windows);
    QCOMPARE(typed, QStringList({"asked"}));
    QCOMPARE(Form1->Settings->CurrentPassword(), QString("second"));
}

void TestSettings::passwordFieldsShowAStarPerCharacter_data() {
    QTest::addColumn<QString>("field");
    QTest::newRow("old password") << "Edit1";
    QTest::newRow("new password") << "Edit2";
    QTest::newRow("start-up password") << "Password";
}

void TestSettings::passwordFieldsShowAStarPerCharacter() {
    QFETCH(QString, field);
    open(QString());
    Form1->Action1->trigger(); // the settings page
    TPasswordDlg dialog;
    QLineEdit* edit = field == "Edit1"   ? settingsControl<QLineEdit>("Edit1")
                      : field == "Edit2" ? settingsControl<QLineEdit>("Edit2")
                                         : dialog.Password;
    // The dialog is built on its own, so its window has to be shown for the key clicks to arrive;
    // for Edit1 and Edit2 the window is Form1.
    edit->window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(edit->window()));
    // The text has seven characters, including a space and "!", so seven stars are expected
    // whatever the field.
    QTest::keyClicks(edit, QStringLiteral("pa55 w!"));
    QCOMPARE(edit->text(), QStringLiteral("pa55 w!"));
    QCOMPARE(edit->displayText(), QStringLiteral("*******"));
}

void TestSettings::enterAndEscOnThePage_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("changes");
    QTest::addColumn<int>("page");
    const int library = TForm1::pgLibrary;
    const int settings = TForm1::pgSettings;
    // Enter goes to the focused button, else to the default button "変更".
    QTest::newRow("Enter in the new password") << "Edit2" << int(Qt::Key_Return) << true << library;
    QTest::newRow("keypad Enter in the old password")
        << "Edit1" << int(Qt::Key_Enter) << true << library;
    QTest::newRow("Enter on StayOnTop") << "CheckBox1" << int(Qt::Key_Return) << true << library;
    QTest::newRow("Enter on the change button")
        << "Button1" << int(Qt::Key_Return) << true << library;
    QTest::newRow("Enter on the back button")
        << "Button2" << int(Qt::Key_Return) << false << library;
    QTest::newRow("Esc in the old password") << "Edit1" << int(Qt::Key_Escape) << false << library;
    QTest::newRow("other key") << "Edit2" << int(Qt::Key_F5) << false << settings;
}

void TestSettings::enterAndEscOnThePage() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, changes);
    QFETCH(int, page);
    open(QString());
    // The window must be active first, or setFocus would not make the control the focus widget and
    // the check at 678 would fail.
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    Form1->Action1->trigger();
    QCOMPARE(Form1->ActivePage(), int(TForm1::pgSettings));
    settingsControl<QLineEdit>("Edit2")->setText("typed");
    const QMap<QString, QWidget*> controls{{"Edit1", settingsControl<QLineEdit>("Edit1")},
                                           {"Edit2", settingsControl<QLineEdit>("Edit2")},
                                           {"Button1", settingsControl<QPushButton>("Button1")},
                                           {"Button2", settingsControl<QPushButton>("Button2")},
                                           {"CheckBox1", settingsControl<QCheckBox>("CheckBox1")}};
    QWidget* focused = controls.value(focus);
    QVERIFY(focused);
    focused->setFocus();
    QCOMPARE(QApplication::focusWidget(), focused);
    bool shown = false;
    whenModal<QMessageBox>(driver.get(), [&shown](QMessageBox* box) {
        shown = true;
        box->accept();
    });
    QTest::keyClick(focused, Qt::Key(key));
    QTest::qWait(30);
    QCOMPARE(shown, changes);
    // With no change the store keeps no password, so an empty string is expected.
    QCOMPARE(Form1->Settings->CurrentPassword(), changes ? QString("typed") : QString());
    QCOMPARE(Form1->ActivePage(), page);
    QVERIFY(reports.isEmpty());
}

void TestSettings::stayOnTopAndIntervalEdit() {
    open(QString());
    QVERIFY(!settingsControl<QLineEdit>("Edit3")->isEnabled());
    QCOMPARE(settingsControl<QLineEdit>("Edit3")->text(), QString("0"));
    // The point (5, 8) lies inside the checkbox near its left edge, so each click toggles it.
    QTest::mouseClick(settingsControl<QCheckBox>("CheckBox1"), Qt::LeftButton, {}, QPoint(5, 8));
    QVERIFY(Form1->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(settingsControl<QLineEdit>("Edit3")->isEnabled());
    // Qt hides a widget when its window flags change, so the visibility checks after each toggle
    // show that the window is shown again.
    QVERIFY(Form1->isVisible());
    QTest::mouseClick(settingsControl<QCheckBox>("CheckBox1"), Qt::LeftButton, {}, QPoint(5, 8));
    QVERIFY(!(Form1->windowFlags() & Qt::WindowStaysOnTopHint));
    QVERIFY(!settingsControl<QLineEdit>("Edit3")->isEnabled());
    QVERIFY(Form1->isVisible());
}

void TestSettings::aboutBoxShowsItsTexts() {
    open(QString());
    // The box is only looked at inside its loop; the checks run once it is closed, so that a
    // failing one cannot leave the box open. A box that Return does not close is closed after a
    // while and fails the test.
    struct TSeen {
        // Holds copies of what the box showed, taken inside its loop; ClosedByReturn starts true
        // and is set false only by the fallback timer.
        QString Title, ProductName, Version, Comments;
        QSize Size;
        bool Icon = false;
        bool ClosedByReturn = true;
    };
    std::optional<TSeen> seen;
    whenModal<TAboutBox>(driver.get(), [&seen](TAboutBox* box) {
        seen = TSeen{box->windowTitle(),   box->ProductName->text(),
                     box->Version->text(), box->Comments->text(),
                     box->size(),          !box->ProgramIcon->pixmap().isNull()};
        // After 2000 ms the timer rejects the box and records that Return had not closed it; it is
        // tied to the box as its context object.
        QTimer::singleShot(2000, box, [box, &seen] {
            seen->ClosedByReturn = false;
            box->reject();
        });
        QTest::keyClick(box, Qt::Key_Return);
    });
    // Triggering the action opens the modal box, and the handler above runs while it is open.
    Form1->version->trigger();
    QVERIFY(seen);
    QVERIFY(seen->ClosedByReturn);
    QCOMPARE(seen->Title, QString("バージョン情報"));
    QCOMPARE(seen->Size, QSize(294, 212));
    QCOMPARE(seen->ProductName, QString("製品名: Kivaro"));
    QCOMPARE(seen->Version, QString("バージョン:2.20"));
    QCOMPARE(seen->Comments, QString("GhostScript"));
    QVERIFY(seen->Icon);
}

void TestSettings::aboutPanelHasALoweredOuterAndARaisedInnerBevel() {
    TAboutBox box;
    // Renders the panel into an image, so its edge pixels can be compared with the palette's Dark
    // and Light colours.
    const QImage panel = box.Panel1->grab().toImage();
    const QRgb dark = box.Panel1->palette().color(QPalette::Dark).rgb();
    const QRgb light = box.Panel1->palette().color(QPalette::Light).rgb();
    const int right = panel.width() - 1;
    const int bottom = panel.height() - 1;
    // Lowered outside: dark above and left, light below and right; raised inside the other way.
    QCOMPARE(panel.pixel(0, 40), dark);
    QCOMPARE(panel.pixel(40, 0), dark);
    QCOMPARE(panel.pixel(right, 40), light);
    QCOMPARE(panel.pixel(40, bottom), light);
    QCOMPARE(panel.pixel(1, 40), light);
    QCOMPARE(panel.pixel(40, 1), light);
    QCOMPARE(panel.pixel(right - 1, 40), dark);
    QCOMPARE(panel.pixel(40, bottom - 1), dark);
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
