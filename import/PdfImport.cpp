// The PDF path of the Open action: Ghostscript renders the pages on a worker, each page goes to
// the title writer as soon as it is finished, and the title is listed once its rows are written.
#include "app/BusyCursor.h"
#include "app/MainWindow.h"
#include "import/ImportDialog.h"
#include "import/ImportJob.h"
#include "import/PageRendering.h"
#include "reader/LibraryView.h"
#include "store/PageStore.h"

#include "gs/GS_Converter.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QScopeGuard>

void TForm1::importPdf() {
    // A missing or too old Ghostscript library raises here, before anything has changed.
    pdf = std::make_unique<TGS_PdfConverter>();
    const TImportRequest request{OKRightDlg->FileName(), DataModule4->FileName(),
                                 OKRightDlg->Edit1->text(), OKRightDlg->CheckBox1->isChecked()};
    TImportResult result;
    {
        TBusyCursor busy;
        const auto cleanUp = qScopeGuard([this, &busy] {
            pdf.reset();
            busy.Restore();
            OKRightDlg->ClearPdfPreview();
            OKRightDlg->Edit1->clear();
            Panel1->hide();
        });
        // Refused before rendering: the pages are stored while they are rendered.
        title = request.Title;
        if (LibraryView->FindTitle(title) >= 0)
            return;
        hyousi = request.Cover;
        setStoredPageRendering(*pdf->Params, screen());
        pdf->UserParams().clear();
        result = runImport(TImportKind::Pdf, [this, &request](const TImportEvents& events,
                                                              const std::atomic<bool>& cancel) {
            return importPdfPages(*pdf, request, cancel, events);
        });
    }
    if (result.NothingToImport)
        ShowNothingToImport(request.FileName);
    if (result.Pages == 0)
        return;
    LibraryView->AddTitle(title);
    LibraryView->PaintBox1Paint();
}
