// Acts on the next modal dialog of a given class as soon as it is shown, from inside its loop.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Polls until a modal widget of class Dialog is active, then runs the action on it once.
// Polling stops when the context object is destroyed, so that no test acts on the next one's
// dialogs.
template <typename Dialog>
void whenModal(QObject* context, std::function<void(Dialog*)> action, int attempts = 500) {
    QTimer::singleShot(10, context, [context, action, attempts] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            action(dialog);
            return;
        }
        if (attempts > 0)
            whenModal<Dialog>(context, action, attempts - 1);
    });
}
