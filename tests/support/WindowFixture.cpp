// Set-up shared by the tests that work through the windows.
#include "tests/support/WindowFixture.h"

#include "app/ErrorReport.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "import/ImportController.h"
#include "store/PageStore.h"

#include <QDir>
#include <QListWidget>
#include <QtTest>

TWindowFixture::TWindowFixture() = default;
TWindowFixture::~TWindowFixture() = default;

void TWindowFixture::init() {
    home = std::make_unique<TempHome>();
    SetErrorReportHandler([this](const QString& message) { reports << message; });
}

void TWindowFixture::cleanup() {
    windows.reset();
    DataModule4.reset();
    SetErrorReportHandler({});
    reports.clear();
    home.reset();
}

void TWindowFixture::openWindows(const QString& password) {
    DataModule4 = std::make_unique<TDataModule4>();
    windows = std::make_unique<TWindows>(password);
    // The desk fills in the background; tests look at it complete.
    Form1->WaitForDesk();
}

QString TWindowFixture::path(const QString& name) const {
    return QDir(home->path()).filePath(name);
}

QStringList TWindowFixture::listed() {
    QStringList titles;
    for (int i = 0; i < Form1->ListBox1->count(); ++i)
        titles << Form1->ListBox1->item(i)->text();
    return titles;
}

TImportController& TWindowFixture::importController() {
    return *Form1->findChild<TImportController*>();
}

void TWindowFixture::waitForImportEnd() {
    // The end arrives by queued signal; the window's steps after it run within that signal.
    QTRY_VERIFY_WITH_TIMEOUT(!importController().Running(), 120000);
}
