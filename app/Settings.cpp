// The main window's way to the settings page and to the about box.
#include "app/About.h"
#include "app/MainWindow.h"
#include "app/SettingsPage.h"

void TForm1::Action1Execute() {
    SetActivePage(pgSettings);
    Settings->Entered();
}

void TForm1::versionExecute() {
    AboutBox->exec();
}
