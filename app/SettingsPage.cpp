// The settings page: its controls at their design places, the password change, stay on top.
#include "app/SettingsPage.h"

#include "app/ErrorReport.h"
#include "app/Widgets.h"
#include "reader/DeskThumbnails.h"
#include "store/PageStore.h"

#include <QAction>
#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace {

void place(QWidget* widget, const char* name, int left, int top, int width = -1, int height = -1) {
    widget->setObjectName(QLatin1String(name));
    widget->move(left, top);
    if (width > 0)
        widget->resize(width, height);
    else
        widget->adjustSize();
}

} // namespace

TSettingsPage::TSettingsPage(TDataModule4& store, QAction& back, QWidget* parent)
    : QWidget(parent)
    , FStore(store)
    , FBack(back) {
    setObjectName(QStringLiteral("TabSheet5"));
    CreateControls();
}

void TSettingsPage::CreateControls() {
    place(new QLabel(QStringLiteral("old password"), this), "Label1", 104, 80);
    FEdit1 = new QLineEdit(this);
    SetPasswordEcho(FEdit1);
    place(FEdit1, "Edit1", 223, 77, 121, 23);
    place(new QLabel(QStringLiteral("new password"), this), "Label2", 104, 144);
    FEdit2 = new QLineEdit(this);
    SetPasswordEcho(FEdit2);
    place(FEdit2, "Edit2", 223, 136, 121, 23);
    FButton1 = new QPushButton(QStringLiteral("変更"), this);
    place(FButton1, "Button1", 246, 235, 75, 25);
    FButton2 = new QPushButton(QStringLiteral("&Back"), this);
    place(FButton2, "Button2", 400, 235, 75, 25);
    FCheckBox1 = new QCheckBox(QStringLiteral("StayOnTop"), this);
    place(FCheckBox1, "CheckBox1", 544, 80, 97, 17);
    place(new QLabel(QStringLiteral("ページめくり"), this), "Label3", 560, 123);
    FEdit3 = new QLineEdit(QStringLiteral("0"), this);
    FEdit3->setEnabled(false);
    place(FEdit3, "Edit3", 640, 120, 41, 23);
    FUpDown1 = new TUpDown(FEdit3, this);
    place(FUpDown1, "UpDown1", 681, 120, 16, 23);
    FResumeBox = new QCheckBox(QStringLiteral("Open titles where I stopped"), this);
    place(FResumeBox, "ResumeBox", 544, 170);

    setTabOrder(FEdit1, FEdit2);
    setTabOrder(FEdit2, FButton1);
    setTabOrder(FButton1, FButton2);
    setTabOrder(FButton2, FCheckBox1);
    setTabOrder(FCheckBox1, FEdit3);
    setTabOrder(FEdit3, FResumeBox);

    connect(FButton1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });
    connect(FButton2, &QPushButton::clicked, &FBack, &QAction::trigger);
    connect(FCheckBox1, &QCheckBox::clicked, this,
            [this] { Guarded([this] { CheckBox1Click(); }); });
    connect(FCheckBox1, &QCheckBox::toggled, this, &TSettingsPage::TurnAllowedChanged);
    connect(FResumeBox, &QCheckBox::clicked, this, &TSettingsPage::OpenWhereStoppedChanged);
    FUpDown1->OnClick = [this] { emit TurnIntervalChanged(FUpDown1->Position()); };
    installEventFilter(this);
    for (QWidget* control : findChildren<QWidget*>())
        control->installEventFilter(this);
}

void TSettingsPage::SetOpenWhereStopped(bool resume) {
    FResumeBox->setChecked(resume);
}

void TSettingsPage::Entered() {
    FEdit1->setFocus();
}

void TSettingsPage::Button1Click() {
    // Refusals are silent: the page keeps the typed texts.
    if (FEdit1->text() != FCurrentPassword)
        return;
    if (FEdit2->text() == FEdit1->text())
        return;
    // Written first: a password that cannot be stored leaves the page and the current password
    // as they were. SQLite keeps the whole text: a password longer than the column's 20
    // characters is stored whole, never shortened, since start-up compares the whole text.
    FStore.WritePassword(FEdit2->text());
    // From now on the desk keeps its thumbnails in memory: the files go at once.
    if (!FEdit2->text().isEmpty())
        TThumbnailCache::RemoveAll();
    FCurrentPassword = FEdit2->text();
    FEdit1->clear();
    FEdit2->clear();
    emit SheetWanted(TSheets::pgLibrary);

    QMessageBox message(QMessageBox::NoIcon, QString(),
                        QStringLiteral("パスワードを変更いたしました。"), QMessageBox::Ok);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        message.adjustSize();
        message.move(screen->geometry().center() - message.rect().center());
    }
    message.exec();
}

void TSettingsPage::CheckBox1Click() {
    const bool onTop = FCheckBox1->isChecked();
    QWidget* shell = window();
    const bool wasVisible = shell->isVisible();
    shell->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    // Changing window flags hides a window; show it again as it was.
    if (wasVisible)
        shell->show();
    FEdit3->setEnabled(onTop);
}

bool TSettingsPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !isVisible())
        return QWidget::eventFilter(watched, event);
    // Enter clicks the button that has the focus, else the default button "変更"; Esc goes back.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        auto* focused = qobject_cast<QPushButton*>(watched);
        (focused ? focused : FButton1)->click();
        return true;
    }
    if (key == Qt::Key_Escape) {
        FBack.trigger();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
