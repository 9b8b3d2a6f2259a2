// The settings page against a real store: password changes and their silent refusals, the
// next start asking for the new password, Enter and Esc on the page, stay on top, the about box.
#include "ModalDriver.h"
#include "TempHome.h"
#include "Unit4.h"
#include "app/About.h"
#include "app/ErrorReport.h"
#include "app/PASSWORD.h"
#include "app/Startup.h"
#include "app/Unit1.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void init() {
        home = std::make_unique<TempHome>();
        driver = std::make_unique<QObject>();
        SetErrorReportHandler([this](const QString& m) { reports << m; });
    }
    void cleanup() {
        driver.reset();
        windows.reset();
        DataModule4.reset();
        SetErrorReportHandler({});
        reports.clear();
        home.reset();
    }

    void passwordChanges_data();
    void passwordChanges();
    void nextStartAsksForTheNewPassword();
    void enterChangesAndEscGoesBack();
    void stayOnTopAndIntervalEdit();
    void aboutBoxShowsItsTexts();

private:
    void open(const QString& password) {
        DataModule4 = std::make_unique<TDataModule4>();
        if (!password.isEmpty())
            DataModule4->WritePassword(password);
        windows = std::make_unique<TWindows>(password);
        Form1->show();
    }
    // Types old and new password and presses the button; returns the message shown, if any.
    QString change(const QString& oldPassword, const QString& newPassword) {
        driver = std::make_unique<QObject>(); // forget answers to boxes that never came
        Form1->Action1->trigger();
        Form1->Edit1->setText(oldPassword);
        Form1->Edit2->setText(newPassword);
        auto message = std::make_shared<QString>();
        whenModal<QMessageBox>(driver.get(), [message](QMessageBox* box) {
            *message = box->text();
            box->accept();
        });
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
        QTest::qWait(30);
        return *message;
    }

    std::unique_ptr<TempHome> home;
    std::unique_ptr<QObject> driver;
    std::unique_ptr<TWindows> windows;
    QStringList reports;
};

void TestSettings::passwordChanges_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<bool>("changes");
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
    open(stored);
    const QString message = change(oldPassword, newPassword);
    const QString expected = changes ? newPassword : stored;
    QCOMPARE(Form1->currentPassword, expected);
    QCOMPARE(DataModule4->ReadPassword(), expected);
    QCOMPARE(TDataModule4().ReadPassword(), expected); // written to the file at once
    if (changes) {
        QCOMPARE(message, QString("パスワードを変更いたしました。"));
        QCOMPARE(Form1->ActivePage(), int(TForm1::pgLibrary));
        QVERIFY(Form1->Edit1->text().isEmpty() && Form1->Edit2->text().isEmpty());
    } else {
        QVERIFY(message.isEmpty());
        QCOMPARE(Form1->ActivePage(), int(TForm1::pgSettings));
        QCOMPARE(Form1->Edit1->text(), oldPassword);
        QCOMPARE(Form1->Edit2->text(), newPassword);
    }
    QVERIFY(reports.isEmpty());
}

void TestSettings::nextStartAsksForTheNewPassword() {
    open(QString());
    QVERIFY(!change("", "first").isEmpty());
    QVERIFY(change("", "second").isEmpty()); // the old one is "first" now
    QVERIFY(!change("first", "second").isEmpty());
    windows.reset();
    DataModule4.reset();

    QStringList typed;
    whenModal<TPasswordDlg>(driver.get(), [&typed](TPasswordDlg* dialog) {
        typed << "asked";
        dialog->Password->setText("second");
        QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
    });
    windows = StartUp();
    QVERIFY(windows);
    QCOMPARE(typed, QStringList({"asked"}));
    QCOMPARE(Form1->currentPassword, QString("second"));
}

void TestSettings::enterChangesAndEscGoesBack() {
    open(QString());
    Form1->Action1->trigger();
    QCOMPARE(Form1->ActivePage(), int(TForm1::pgSettings));
    Form1->Edit2->setText("typed");
    bool shown = false;
    whenModal<QMessageBox>(driver.get(), [&shown](QMessageBox* box) {
        shown = true;
        box->accept();
    });
    QTest::keyClick(Form1->Edit2, Qt::Key_Return);
    QTest::qWait(30);
    QVERIFY(shown);
    QCOMPARE(Form1->currentPassword, QString("typed"));

    Form1->Action1->trigger();
    QTest::keyClick(Form1->Edit1, Qt::Key_Escape);
    QCOMPARE(Form1->ActivePage(), int(TForm1::pgLibrary));
}

void TestSettings::stayOnTopAndIntervalEdit() {
    open(QString());
    QVERIFY(!Form1->Edit3->isEnabled());
    QCOMPARE(Form1->Edit3->text(), QString("0"));
    QTest::mouseClick(Form1->CheckBox1, Qt::LeftButton, {}, QPoint(5, 8));
    QVERIFY(Form1->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(Form1->Edit3->isEnabled());
    QVERIFY(Form1->isVisible());
    QTest::mouseClick(Form1->CheckBox1, Qt::LeftButton, {}, QPoint(5, 8));
    QVERIFY(!(Form1->windowFlags() & Qt::WindowStaysOnTopHint));
    QVERIFY(!Form1->Edit3->isEnabled());
    QVERIFY(Form1->isVisible());
}

void TestSettings::aboutBoxShowsItsTexts() {
    open(QString());
    bool shown = false;
    whenModal<TAboutBox>(driver.get(), [&shown](TAboutBox* box) {
        shown = true;
        QCOMPARE(box->windowTitle(), QString("バージョン情報"));
        QCOMPARE(box->size(), QSize(294, 212));
        QCOMPARE(box->ProductName->text(), QString("製品名: Kivaro"));
        QCOMPARE(box->Version->text(), QString("バージョン:2.20"));
        QCOMPARE(box->Comments->text(), QString("GhostScript"));
        QVERIFY(!box->ProgramIcon->pixmap().isNull());
        QTest::keyClick(box, Qt::Key_Return);
    });
    Form1->version->trigger();
    QVERIFY(shown);
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
