// Set-up shared by the tests that work through the windows.
#include "WindowFixture.h"

#include "Unit4.h"
#include "app/ErrorReport.h"
#include "app/Startup.h"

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

void TWindowFixture::openWindows() {
    DataModule4 = std::make_unique<TDataModule4>();
    windows = std::make_unique<TWindows>(QString());
}
