// TBatchSummary: the one window that says, at the end of a batch import, what became of each file.
#pragma once

#include "import/ImportBatch.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;

// Not modal: the window goes on while it is read. Its widgets are named BatchHeading and
// BatchReport (one line per file).
class TBatchSummary : public QDialog {
    Q_OBJECT
public:
    explicit TBatchSummary(QWidget* parent = nullptr);
    void Show(const QList<TBatchReport>& reports);

private:
    QLabel* FHeading = nullptr;
    QPlainTextEdit* FReport = nullptr;
};
