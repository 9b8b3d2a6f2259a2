// The application's standard error report: one place that shows a failure's text and lets the
// program go on. Every window handler runs through Guarded.
#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <type_traits>

// Shows the message in a message box (or hands it to the handler installed for tests).
void ShowErrorReport(const QString& message);

// True while a report is on the screen; its modal loop still delivers timer ticks.
bool ErrorReportShowing();

// Replaces the message box, e.g. by a recorder in tests; an empty function restores the box.
void SetErrorReportHandler(std::function<void(const QString&)> handler);

// Runs a handler; an exception ends it and goes to the standard error report. A handler that
// answers (e.g. whether it took a key) gives its answer, or the default one after a failure.
template <typename Handler> auto Guarded(Handler&& handler) -> decltype(handler()) {
    try {
        return handler();
    } catch (const std::exception& e) {
        ShowErrorReport(QString::fromUtf8(e.what()));
    }
    if constexpr (!std::is_void_v<decltype(handler())>)
        return {};
}
