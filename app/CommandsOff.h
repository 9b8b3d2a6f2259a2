// Commands turned off for the length of one scope, each given its own state back afterwards.
#pragma once

#include <QAction>
#include <QWidget>

#include <initializer_list>
#include <utility>
#include <vector>

// The constructor records each widget's and action's enabled state, then disables it. The
// destructor puts back exactly the recorded state, so an item that was already disabled stays
// disabled. Every pointer must still be valid when the destructor runs.
class TCommandsOff {
public:
    TCommandsOff(std::initializer_list<QWidget*> widgets, std::initializer_list<QAction*> actions) {
        for (QWidget* widget : widgets) {
            FWidgets.emplace_back(widget, widget->isEnabled());
            widget->setEnabled(false);
        }
        for (QAction* action : actions) {
            FActions.emplace_back(action, action->isEnabled());
            action->setEnabled(false);
        }
    }
    ~TCommandsOff() {
        for (const auto& [widget, enabled] : FWidgets)
            widget->setEnabled(enabled);
        for (const auto& [action, enabled] : FActions)
            action->setEnabled(enabled);
    }
    // Copying is blocked, because two copies would each restore the same states at their own end
    // of scope.
    TCommandsOff(const TCommandsOff&) = delete;
    TCommandsOff& operator=(const TCommandsOff&) = delete;

private:
    std::vector<std::pair<QWidget*, bool>> FWidgets;
    std::vector<std::pair<QAction*, bool>> FActions;
};
