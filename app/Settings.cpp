// The settings page of the main window (password change, stay on top) and the about box.
#include "app/About.h"
#include "app/MainWindow.h"
#include "store/PageStore.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>

void TForm1::Action1Execute() {
    SetActivePage(pgSettings);
    Edit1->setFocus();
}

void TForm1::Button1Click() {
    // Refusals are silent: the page keeps the typed texts.
    if (Edit1->text() != currentPassword)
        return;
    if (Edit2->text() == Edit1->text())
        return;
    // Written first: a password that cannot be stored leaves the page and the current password
    // as they were. SQLite keeps the whole text: a password longer than the column's 20
    // characters is stored whole, never shortened, since start-up compares the whole text.
    FStore.WritePassword(Edit2->text());
    currentPassword = Edit2->text();
    Edit1->clear();
    Edit2->clear();
    SetActivePage(pgLibrary);

    QMessageBox message(QMessageBox::NoIcon, QString(),
                        QStringLiteral("パスワードを変更いたしました。"), QMessageBox::Ok);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        message.adjustSize();
        message.move(screen->geometry().center() - message.rect().center());
    }
    message.exec();
}

void TForm1::CheckBox1Click() {
    const bool onTop = CheckBox1->isChecked();
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    // Changing window flags hides a window; show it again as it was.
    if (wasVisible)
        show();
    Edit3->setEnabled(onTop);
}

void TForm1::versionExecute() {
    AboutBox->exec();
}
