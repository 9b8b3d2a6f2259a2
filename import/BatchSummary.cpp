// The summary of a batch import: a heading with the counts and a line per file.
#include "import/BatchSummary.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

// The heading, report and buttons take the dialog as parent, so they go with it; their object
// names let them be found by name.
TBatchSummary::TBatchSummary(QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("BatchSummary"));
    setWindowTitle(QStringLiteral("Import"));
    resize(560, 360);
    auto* layout = new QVBoxLayout(this);
    FHeading = new QLabel(this);
    FHeading->setObjectName(QStringLiteral("BatchHeading"));
    layout->addWidget(FHeading);
    FReport = new QPlainTextEdit(this);
    FReport->setObjectName(QStringLiteral("BatchReport"));
    FReport->setReadOnly(true);
    // No wrapping, so each file's report stays on one line.
    FReport->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(FReport, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

// Replaces any earlier report. `show()` rather than `exec()` keeps the window non-modal, and
// `raise` and `activateWindow` bring it to the front when it is already open.
void TBatchSummary::Show(const QList<TBatchReport>& reports) {
    FHeading->setText(batchSummaryHeading(reports));
    QStringList lines;
    for (const TBatchReport& report : reports)
        lines << batchReportLine(report);
    FReport->setPlainText(lines.join(u'\n'));
    show();
    raise();
    activateWindow();
}
