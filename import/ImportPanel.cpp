// The progress panel: what the import controller reports, and its Cancel.
#include "import/ImportPanel.h"

#include "import/ImportController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// Lays out the two vertical bars, the count and Cancel, starts hidden, and wires the controller's
// signals. Rendered goes straight to the first bar's setValue, so its value is read on whatever
// range Show or ShowTotal last set.
TImportPanel::TImportPanel(TImportController& controller, QWidget* parent)
    : QWidget(parent)
    , FController(controller) {
    setObjectName(QStringLiteral("Panel1"));
    setFixedWidth(72);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 2);
    layout->setSpacing(4);
    auto* bars = new QHBoxLayout;
    bars->setSpacing(0);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar2 = new QProgressBar(this);
    ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
    for (QProgressBar* bar : {ProgressBar1, ProgressBar2}) {
        bar->setOrientation(Qt::Vertical);
        bar->setFixedWidth(17);
        bar->setTextVisible(false);
        bars->addWidget(bar);
    }
    layout->addLayout(bars, 1);
    ImportCount = new QLabel(this);
    ImportCount->setObjectName(QStringLiteral("ImportCount"));
    ImportCount->setAlignment(Qt::AlignCenter);
    // A batch's count is too long for the panel's width on one line.
    ImportCount->setWordWrap(true);
    layout->addWidget(ImportCount);
    CancelImport = new QPushButton(QStringLiteral("Cancel"), this);
    CancelImport->setObjectName(QStringLiteral("CancelImport"));
    CancelImport->setShortcut(Qt::Key_Escape);
    layout->addWidget(CancelImport);
    // Show sets this range again before each import, so this range only holds until the first
    // Started.
    ProgressBar1->setRange(0, 100);
    hide();

    connect(CancelImport, &QPushButton::clicked, this, &TImportPanel::CancelImportClick);
    connect(&controller, &TImportController::Started, this, &TImportPanel::Show);
    connect(&controller, &TImportController::Total, this, &TImportPanel::ShowTotal);
    connect(&controller, &TImportController::Rendered, ProgressBar1, &QProgressBar::setValue);
    connect(&controller, &TImportController::Stored, this, &TImportPanel::ShowStored);
    connect(&controller, &TImportController::FileStarted, this, &TImportPanel::ShowFile);
    // When the run ends, the batch count goes back to 0, so the next single import shows the short
    // "x / y" count instead of the batch form.
    connect(&controller, &TImportController::RunningChanged, this, [this](bool running) {
        if (running)
            return;
        FFiles = 0;
        hide();
    });
}

void TImportPanel::Show(int renderedMaximum) {
    // A maximum of 0 means the first bar counts pages and takes its range from each Total. Any
    // other maximum, such as 100, is a scale of its own that ShowTotal leaves as it is.
    FRenderedCountsPages = renderedMaximum == 0;
    // A range of 0..0 would turn a bar into a busy indicator.
    ProgressBar1->setRange(0, std::max(1, renderedMaximum));
    ProgressBar1->setValue(0);
    // The second bar stays at 0..1 until a Total arrives.
    ProgressBar2->setRange(0, 1);
    ProgressBar2->setValue(0);
    ImportCount->clear();
    CancelImport->setEnabled(true);
    show();
}

void TImportPanel::ShowTotal(int pages) {
    // A total of 0 gives the range 0..1, so the count then reads "0 / 1".
    ProgressBar2->setRange(0, std::max(1, pages));
    if (FRenderedCountsPages)
        ProgressBar1->setRange(0, std::max(1, pages));
    ShowCount();
}

void TImportPanel::ShowStored(int pages) {
    ProgressBar2->setValue(pages);
    ShowCount();
}

// Only stores the numbers; the label takes them at the next Total or Stored.
void TImportPanel::ShowFile(int number, int count) {
    FFile = number;
    FFiles = count;
}

void TImportPanel::ShowCount() {
    // Both forms read the page numbers back from the second bar, so the text always matches it:
    // "file 2 of 5 — page 3 of 10" in a batch, "3 / 10" otherwise.
    if (FFiles > 0)
        ImportCount->setText(QStringLiteral("file %1 of %2 — page %3 of %4")
                                 .arg(FFile)
                                 .arg(FFiles)
                                 .arg(ProgressBar2->value())
                                 .arg(ProgressBar2->maximum()));
    else
        ImportCount->setText(
            QStringLiteral("%1 / %2").arg(ProgressBar2->value()).arg(ProgressBar2->maximum()));
}

void TImportPanel::CancelImportClick() {
    FController.Cancel();
    // Turned off so that a second click or Esc does not cancel again; Show turns it back on for
    // the next import.
    CancelImport->setEnabled(false);
}
