// The application's standard error report.
#include "ErrorReport.h"

#include <QApplication>
#include <QMessageBox>

namespace {
std::function<void(const QString&)>& reportHandler() {
    static std::function<void(const QString&)> handler;
    return handler;
}
} // namespace

void SetErrorReportHandler(std::function<void(const QString&)> handler) {
    reportHandler() = std::move(handler);
}

void ShowErrorReport(const QString& message) {
    if (reportHandler()) {
        reportHandler()(message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Kivaro"), message, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}
