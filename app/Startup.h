// Start-up: open the page store, ask for the stored password, create the windows.
#pragma once

#include <QString>

#include <memory>

class TPasswordDlg;
class TForm1;
class TForm3;
class TAboutBox;
class TOKRightDlg;
class TDataModule4;

// The program's windows, created hidden in this order and destroyed in reverse, over the page
// store they are given, which must outlive them. While they exist, the globals Form1, Form3,
// AboutBox and OKRightDlg point at them.
class TWindows {
public:
    TWindows(TDataModule4& store, const QString& currentPassword);
    ~TWindows();
    TWindows(const TWindows&) = delete;
    TWindows& operator=(const TWindows&) = delete;

private:
    std::unique_ptr<TForm1> FForm1;
    std::unique_ptr<TForm3> FForm3;
    std::unique_ptr<TAboutBox> FAboutBox;
    std::unique_ptr<TOKRightDlg> FOKRightDlg;
};

// Shows the dialog until it closes with anything but OK, or with OK and exactly the stored
// text; true when the right password was given.
bool AskPassword(TPasswordDlg& dialog, const QString& stored);

// Runs start-up up to the message loop: the windows when the main window may open, nothing
// when the password was not given or the page store cannot be opened (the error is reported).
std::unique_ptr<TWindows> StartUp();
