// The PDF path of the Open action: Ghostscript renders every page through its display device on
// this thread, and the title writer stores the pages in one transaction.
#include "app/BusyCursor.h"
#include "app/MainWindow.h"
#include "import/ImportDialog.h"
#include "import/ImportRules.h"
#include "import/PageRendering.h"
#include "import/TitleWriter.h"
#include "store/PageStore.h"

#include "gs/GS_Converter.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <memory>

namespace {

// A file that starts like a PDF but gave no page is damaged or locked; a file that does not is
// simply not a PDF, which is refused without a message.
bool startsLikePdf(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) && file.read(1024).contains("%PDF-");
}

// Ghostscript announces the page range of a PDF before it renders the first page.
int announcedPageCount(const QString& stdOutText) {
    static const QRegularExpression range(QStringLiteral("Processing pages (\\d+) through (\\d+)"));
    const QRegularExpressionMatch match = range.match(stdOutText);
    if (!match.hasMatch())
        return 0;
    return std::max(0, match.captured(2).toInt() - match.captured(1).toInt() + 1);
}

// Ghostscript's own words on what went wrong: its error list, or else the lines of its output
// that speak of an error (a damaged or locked PDF is reported there, not as an error code).
QString ghostscriptErrors(const TGS_PdfConverter& converter) {
    if (!converter.LastErrorList().isEmpty())
        return converter.LastErrors();
    QStringList lines;
    for (const QString& line : converter.StdOutLog()) {
        if (line.contains(QLatin1String("error"), Qt::CaseInsensitive))
            lines << line.trimmed();
    }
    return lines.join(u'\n');
}

} // namespace

EPdfImportError::EPdfImportError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

void TForm1::importPdf() {
    // A missing or too old Ghostscript library raises here, before anything has changed.
    pdf = std::make_unique<TGS_PdfConverter>();
    bool written = false;
    {
        TBusyCursor busy;
        const auto cleanUp = qScopeGuard([this, &busy] {
            pdf.reset();
            busy.Restore();
            OKRightDlg->ClearPdfPreview();
            OKRightDlg->Edit1->clear();
            Panel1->hide();
        });
        written = renderAndStorePdf(OKRightDlg->FileName());
    }
    if (written)
        PaintBox1Paint();
}

void TForm1::showPdfProgress() {
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    ProgressBar2->setRange(0, 1);
    ProgressBar2->setValue(0);
    Panel1->show();
    Panel1->repaint();
    pdf->OnStdOut = [this](const QString& text) {
        if (const int pages = announcedPageCount(text); pages > 0) {
            ProgressBar1->setRange(0, pages);
            ProgressBar1->repaint();
        }
    };
    pdf->GSDisplay->OnPage = [this](void*, int, int) {
        if (ProgressBar1->value() >= ProgressBar1->maximum())
            ProgressBar1->setMaximum(ProgressBar1->value() + 1);
        StepProgress(ProgressBar1);
        return 0;
    };
}

bool TForm1::renderAndStorePdf(const QString& fileName) {
    setStoredPageRendering(*pdf->Params, screen());
    pdf->UserParams().clear();
    showPdfProgress();
    // One name in a list: a single name would be split at ";".
    pdf->ToPdf(QStringList{fileName}, QString(), false);

    const int n = pdf->GSDisplay->PageCount();
    if (n == 0) {
        if (startsLikePdf(fileName))
            throw EPdfImportError(QStringLiteral("Ghostscript rendered no page of %1.\n%2")
                                      .arg(fileName, ghostscriptErrors(*pdf)));
        ShowNothingToImport(fileName);
        return false;
    }
    title = OKRightDlg->Edit1->text();
    if (FindTitle(title) >= 0)
        return false;
    hyousi = OKRightDlg->CheckBox1->isChecked();

    const QImage& first = pdf->GSDisplay->GetPage(0)->Bitmap();
    AddTitle(title, thumbnailRect(first.width(), first.height()));
    // A title whose rows were not written must not stay listed.
    auto unlist = qScopeGuard([this] { delete ListBox1->takeItem(ListBox1->count() - 1); });
    storePdfPages(n);
    unlist.dismiss();
    return true;
}

void TForm1::storePdfPages(int n) {
    SQLite::Database db = openStoreConnection(DataModule4->FileName());
    TTitleWriter writer(db, title, hyousi, [this](int) { StepProgress(ProgressBar2); });
    ProgressBar1->setRange(0, n);
    ProgressBar1->setValue(n);
    ProgressBar2->setRange(0, n);
    for (int i = 0; i < n; ++i)
        writer.AddPage(pdf->GSDisplay->GetPage(i)->Bitmap());
    writer.Commit();
}
