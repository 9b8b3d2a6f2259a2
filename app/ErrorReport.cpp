// The application's standard error report.
#include "app/ErrorReport.h"

#include <QApplication>
#include <QMessageBox>
#include <QScopeGuard>

namespace {
// The static handler is constructed on the first call and lives until program exit. It stays empty
// until SetErrorReportHandler assigns one.
std::function<void(const QString&)>& reportHandler() {
    static std::function<void(const QString&)> handler;
    return handler;
}
bool reportShowing = false;
} // namespace

bool ErrorReportShowing() {
    return reportShowing;
}

void SetErrorReportHandler(std::function<void(const QString&)> handler) {
    reportHandler() = std::move(handler);
}

// When a handler is installed, it alone gets the message and reportShowing stays false.
void ShowErrorReport(const QString& message) {
    if (reportHandler()) {
        reportHandler()(message);
        return;
    }
    reportShowing = true;
    // The guard clears the flag when exec() returns or throws.
    const auto done = qScopeGuard([] { reportShowing = false; });
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Kivaro"), message, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}
