// The window's side of a running import: the progress panel with its page count and Cancel, the
// commands that are off meanwhile, and the wait that keeps the window answering.
#include "app/MainWindow.h"
#include "import/ImportJob.h"
#include "reader/ReaderView.h"
#include "store/PageStore.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QToolBar>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Turns commands off for its lifetime and gives each its own state back afterwards.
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
    TCommandsOff(const TCommandsOff&) = delete;
    TCommandsOff& operator=(const TCommandsOff&) = delete;

private:
    std::vector<std::pair<QWidget*, bool>> FWidgets;
    std::vector<std::pair<QAction*, bool>> FActions;
};

} // namespace

TImportResult TForm1::runImport(TImportKind kind, const TImportWork& work) {
    showImportProgress(kind);
    const TCommandsOff off(
        {ActionMainMenuBar1, PageControl1, Reader().SliderPanel(), ToolBar2},
        {Open, Action3, Back, doubleScreen, ReversePage, Delete, Action1, Action2, version});
    FImportCancel = false;
    FImportRunning = true;
    const auto ended = qScopeGuard([this] {
        FImportRunning = false;
        // The rows were written through the worker's own connection: the desk reads them anew.
        DataModule4->CloseQuery();
    });
    const TImportEvents events = importEvents(kind);
    TImportResult result;
    try {
        runOffThisThread([&] { result = work(events, FImportCancel); });
    } catch (const EImportCancelled&) {
        return {};
    }
    return result;
}

void TForm1::showImportProgress(TImportKind kind) {
    ProgressBar1->setRange(0, kind == TImportKind::Zip ? 100 : 1);
    ProgressBar1->setValue(0);
    ProgressBar2->setRange(0, 1);
    ProgressBar2->setValue(0);
    ImportCount->clear();
    CancelImport->setEnabled(true);
    Panel1->show();
}

// The reports come from the import's worker: each is queued to this window's thread.
TImportEvents TForm1::importEvents(TImportKind kind) {
    const auto queued = [this](auto update) {
        return [this, update](int value) {
            QMetaObject::invokeMethod(
                this, [update, value] { update(value); }, Qt::QueuedConnection);
        };
    };
    TImportEvents events;
    events.Total = queued([this, kind](int pages) {
        // A range of 0..0 would turn the bar into a busy indicator.
        ProgressBar2->setRange(0, std::max(1, pages));
        if (kind == TImportKind::Pdf)
            ProgressBar1->setRange(0, std::max(1, pages));
        ShowImportCount();
    });
    events.Rendered = queued([this](int value) { ProgressBar1->setValue(value); });
    events.Stored = queued([this](int pages) {
        ProgressBar2->setValue(pages);
        ShowImportCount();
    });
    return events;
}

void TForm1::ShowImportCount() {
    ImportCount->setText(
        QStringLiteral("%1 / %2").arg(ProgressBar2->value()).arg(ProgressBar2->maximum()));
}

void TForm1::CancelImportClick() {
    FImportCancel = true;
    CancelImport->setEnabled(false);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The import ends by its Cancel, which leaves everything as it was.
    if (FImportRunning) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
