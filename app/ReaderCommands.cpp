// The main window's commands for the reading view: fit, zoom, full screen and the key list.
#include "app/FullScreen.h"
#include "app/KeysHelp.h"
#include "app/MainWindow.h"
#include "reader/ReaderView.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>

void TForm1::CreateViewMenu(QMenu* setting, QMenu* help) {
    // Every command starts disabled; only FullScreen and KeysHelp are switched on here, and fit
    // and zoom wait for SetViewCommandsEnabled.
    const auto command = [this](const QString& caption, const QList<QKeySequence>& keys) {
        auto* created = new QAction(caption, this);
        created->setShortcuts(keys);
        created->setEnabled(false);
        return created;
    };
    FitPage = command(QStringLiteral("Fit &page"), {QKeySequence(Qt::CTRL | Qt::Key_0)});
    FitWidth = command(QStringLiteral("Fit &width"), {QKeySequence(Qt::Key_W)});
    FitHeight = command(QStringLiteral("Fit &height"), {QKeySequence(Qt::Key_H)});
    // Ctrl+= also zooms in, because on many layouts "+" shares a key with "=".
    ZoomIn = command(QStringLiteral("Zoom &in"), {QKeySequence(Qt::CTRL | Qt::Key_Plus),
                                                  QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    ZoomOut = command(QStringLiteral("Zoom &out"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    FullScreen = command(QStringLiteral("&Full screen"), {QKeySequence(Qt::Key_F11)});
    // Checkable, so toggled carries the new state to FFullScreen, which starts null;
    // CreateFullScreen must run before the first toggle.
    FullScreen->setCheckable(true);
    FullScreen->setEnabled(true);
    KeysHelp = command(QStringLiteral("&Keys and mouse"), {QKeySequence(Qt::Key_F1)});
    KeysHelp->setEnabled(true);

    connect(FitPage, &QAction::triggered, this, [this] { FReader->SetFit(TFitMode::Page); });
    connect(FitWidth, &QAction::triggered, this, [this] { FReader->SetFit(TFitMode::Width); });
    connect(FitHeight, &QAction::triggered, this, [this] { FReader->SetFit(TFitMode::Height); });
    connect(ZoomIn, &QAction::triggered, this, [this] { FReader->ZoomIn(); });
    connect(ZoomOut, &QAction::triggered, this, [this] { FReader->ZoomOut(); });
    connect(FullScreen, &QAction::toggled, this, [this](bool on) { FFullScreen->SetActive(on); });
    connect(KeysHelp, &QAction::triggered, this, [this] { ShowKeysHelp(); });

    QMenu* view = new QMenu(QStringLiteral("&View"), ActionMainMenuBar1);
    view->addActions({FitPage, FitWidth, FitHeight});
    view->addSeparator();
    view->addActions({ZoomIn, ZoomOut});
    view->addSeparator();
    view->addAction(FullScreen);
    ActionMainMenuBar1->insertMenu(setting->menuAction(), view);
    // With an empty help menu, value(0) is null and insertAction appends, so KeysHelp ends up
    // first in either case.
    help->insertAction(help->actions().value(0), KeysHelp);
    // The window holds them, so their keys work while the menu bar is concealed in full screen.
    addActions({FitPage, FitWidth, FitHeight, ZoomIn, ZoomOut, FullScreen, KeysHelp});
}

void TForm1::CreateFullScreen() {
    // FReader and the bars must already exist, because the menu bar, slider panel, tool bar and
    // status bar are handed over at creation.
    FFullScreen = new TFullScreen(
        *this, *PageControl1, {ActionMainMenuBar1, FReader->SliderPanel(), ToolBar2, StatusBar1});
    // The window manager may end full screen on its own.
    connect(FFullScreen, &TFullScreen::ActiveChanged, FullScreen, &QAction::setChecked);
}

void TForm1::SetViewCommandsEnabled(bool enabled) {
    // Only fit and zoom follow the reader; full screen and the key list stay enabled.
    for (QAction* command : {FitPage, FitWidth, FitHeight, ZoomIn, ZoomOut})
        command->setEnabled(enabled);
}

bool TForm1::TriggerByKey(const QKeyEvent* event) {
    // "+" is typed with Shift on many keyboards: Ctrl+Shift++ is Ctrl++ too.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Two candidates are tried: Ctrl+Shift with Key_Plus gives Ctrl+Shift++ and Ctrl++, and the
    // second one matches ZoomIn.
    const QKeySequence keys[] = {
        QKeySequence(QKeyCombination(modifiers, Qt::Key(event->key()))),
        QKeySequence(QKeyCombination(modifiers & ~Qt::ShiftModifier, Qt::Key(event->key())))};
    // The first enabled command whose shortcut matches wins; a disabled command's key falls
    // through to false, and the caller handles the key.
    for (QAction* command : {FitPage, FitWidth, FitHeight, ZoomIn, ZoomOut, FullScreen, KeysHelp,
                             ContinueReading, ShiftSpread})
        for (const QKeySequence& key : keys)
            if (command->isEnabled() && command->shortcuts().contains(key)) {
                command->trigger();
                return true;
            }
    return false;
}

void TForm1::ShowKeysHelp() {
    // A modal dialog on the stack: exec returns when the list is closed, and the dialog is
    // destroyed then.
    TKeysHelp(this).exec();
}
