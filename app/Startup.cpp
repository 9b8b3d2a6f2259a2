// Start-up: page store, password gate, windows.
#include "app/Startup.h"

#include "app/About.h"
#include "app/ErrorReport.h"
#include "app/MainWindow.h"
#include "app/PasswordDialog.h"
#include "app/SettingsPage.h"
#include "import/ImportDialog.h"
#include "reader/LoadingWindow.h"
#include "store/PageStore.h"

#include <QLineEdit>

#include <optional>

TWindows::TWindows(TDataModule4& store, const QString& currentPassword) {
    FForm1 = std::make_unique<TForm1>(store);
    Form1 = FForm1.get();
    Form1->Settings->SetCurrentPassword(currentPassword);
    FForm3 = std::make_unique<TForm3>(FForm1.get());
    Form3 = FForm3.get();
    FAboutBox = std::make_unique<TAboutBox>();
    AboutBox = FAboutBox.get();
    FOKRightDlg = std::make_unique<TOKRightDlg>();
    OKRightDlg = FOKRightDlg.get();
}

TWindows::~TWindows() {
    OKRightDlg = nullptr;
    FOKRightDlg.reset();
    AboutBox = nullptr;
    FAboutBox.reset();
    Form3 = nullptr;
    FForm3.reset();
    Form1 = nullptr;
    FForm1.reset();
}

bool AskPassword(TPasswordDlg& dialog, const QString& stored) {
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            return false;
        if (dialog.Password->text() == stored)
            return true;
    }
}

namespace {

// Opens the page store; an error is reported and leaves no store.
bool OpenPageStore() {
    if (Guarded([] {
            DataModule4 = std::make_unique<TDataModule4>();
            return true;
        }))
        return true;
    DataModule4.reset();
    return false;
}

// Reads the stored password; an error (the file locked by another program) is reported and
// leaves no store, as when it cannot be opened.
std::optional<QString> ReadStoredPassword() {
    auto password = Guarded([] { return std::optional<QString>(DataModule4->ReadPassword()); });
    if (!password)
        DataModule4.reset();
    return password;
}

} // namespace

std::unique_ptr<TWindows> StartUp() {
    // Without its database Kivaro can neither list nor store anything: after the report the
    // program ends instead of opening a main window that fails on every action.
    if (!OpenPageStore())
        return nullptr;
    auto passwordDlg = std::make_unique<TPasswordDlg>();
    const std::optional<QString> read = ReadStoredPassword();
    if (!read)
        return nullptr;
    const QString& stored = *read;
    if (stored.isEmpty())
        return std::make_unique<TWindows>(*DataModule4, stored);

    if (!AskPassword(*passwordDlg, stored))
        return nullptr;
    auto windows = std::make_unique<TWindows>(*DataModule4, stored);
    passwordDlg.reset();
    // Closed and opened again once the password was given; the windows keep the same store.
    if (!Guarded([] {
            DataModule4->Reopen();
            return true;
        })) {
        windows.reset();
        DataModule4.reset();
        return nullptr;
    }
    return windows;
}
