// Set-up shared by the tests that work through the windows.
#include "tests/support/WindowFixture.h"

#include "app/ErrorReport.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "import/ImportController.h"
#include "reader/LibraryView.h"
#include "reader/TitleListModel.h"
#include "store/PageStore.h"

#include <QDir>
#include <QListView>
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
    windows = std::make_unique<TWindows>(*DataModule4, password);
    // The desk fills in the background; tests look at it complete.
    library().WaitForDesk();
}

QString TWindowFixture::path(const QString& name) const {
    return QDir(home->path()).filePath(name);
}

QStringList TWindowFixture::listed() {
    return library().Model().Titles();
}

TLibraryView& TWindowFixture::library() {
    return *Form1->LibraryView;
}

QListView* TWindowFixture::titleList() {
    return Form1->findChild<QListView*>(QStringLiteral("ListBox1"));
}

QWidget* TWindowFixture::deskWidget() {
    return Form1->findChild<QWidget*>(QStringLiteral("PaintBox1"));
}

TImportController& TWindowFixture::importController() {
    return *Form1->findChild<TImportController*>();
}

void TWindowFixture::waitForImportEnd() {
    // The end arrives by queued signal; the window's steps after it run within that signal.
    QTRY_VERIFY_WITH_TIMEOUT(!importController().Running(), 120000);
}
