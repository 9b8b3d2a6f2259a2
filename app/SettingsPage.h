// The settings page: the start-up password change, stay on top (which also allows the automatic
// page turn) and the page-turn interval.
#pragma once

#include "app/Sheets.h"

#include <QString>
#include <QWidget>

class QAction;
class QCheckBox;
class QLineEdit;
class QPushButton;
class TDataModule4;
class TUpDown;

class TSettingsPage : public QWidget {
    Q_OBJECT
public:
    // The password is written to the store it is given, which outlives the page; back is the
    // shell's Back action, run by the "&Back" button and Esc.
    TSettingsPage(TDataModule4& store, QAction& back, QWidget* parent = nullptr);

    // The password that the old one typed is compared with; start-up sets it from the store.
    QString CurrentPassword() const { return FCurrentPassword; }
    void SetCurrentPassword(const QString& password) { FCurrentPassword = password; }

    // The page has just been switched to: typing goes to the old password.
    void Entered();

    // The check box "Open titles where I stopped", set from the preference at start-up.
    void SetOpenWhereStopped(bool resume);

    void Button1Click();
    void CheckBox1Click();

signals:
    // Connected directly by the shell: the page shows at once.
    void SheetWanted(TSheets::TPage page);
    // "StayOnTop" checked or not, however the box got its check.
    void TurnAllowedChanged(bool allowed);
    // The interval arrows moved the page-turn interval.
    void TurnIntervalChanged(int seconds);
    // "Open titles where I stopped" was checked or cleared by the user.
    void OpenWhereStoppedChanged(bool resume);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();

    TDataModule4& FStore;
    QAction& FBack;
    QString FCurrentPassword;
    QLineEdit* FEdit1 = nullptr;
    QLineEdit* FEdit2 = nullptr;
    QPushButton* FButton1 = nullptr;
    QPushButton* FButton2 = nullptr;
    QCheckBox* FCheckBox1 = nullptr;
    QLineEdit* FEdit3 = nullptr;
    TUpDown* FUpDown1 = nullptr;
    QCheckBox* FResumeBox = nullptr;
};
