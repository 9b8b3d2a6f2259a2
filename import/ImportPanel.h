// TImportPanel: the progress panel of a running import at the main window's right edge: two
// vertical bars, the pages written of the total (in a batch, of which file), and Cancel (Esc).
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class TImportController;

// Shown while the controller runs an import; its widgets keep the design's object names (Panel1,
// ProgressBar1, ProgressBar2, ImportCount, CancelImport).
class TImportPanel : public QWidget {
    Q_OBJECT
public:
    explicit TImportPanel(TImportController& controller, QWidget* parent = nullptr);

private:
    void Show(int renderedMaximum);
    void ShowTotal(int pages);
    void ShowStored(int pages);
    void ShowCount();
    void ShowFile(int number, int count);
    void CancelImportClick();

    TImportController& FController;
    QProgressBar* ProgressBar1 = nullptr;
    QProgressBar* ProgressBar2 = nullptr;
    QLabel* ImportCount = nullptr;
    QPushButton* CancelImport = nullptr;
    // The first bar counts the pages of the total (a PDF) rather than a scale of its own.
    bool FRenderedCountsPages = false;
    // The file of a batch that runs, from 1, of the batch's count; a count of 0 outside a batch.
    int FFile = 0;
    int FFiles = 0;
};
