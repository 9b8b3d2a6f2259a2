// The ZIP import: every image entry of an archive becomes one page of a new title, written in one
// transaction, with the extraction and encoding shown on the two progress bars.
#include "BusyCursor.h"
#include "ImportRules.h"
#include "OKCANCL2.h"
#include "ScratchFolder.h"
#include "Thread.h"
#include "Unit4.h"
#include "ZipArchive.h"
#include "app/Unit1.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>

#include <algorithm>
#include <deque>
#include <memory>

namespace {

// Level-9 compression takes far longer than decoding: pages compress side by side, one per
// core, but at most four at once since each holds a full bitmap and its BMP file.
constexpr int kMaxEncodersInFlight = 4;

size_t encodersInFlight() {
    return size_t(std::clamp(QThread::idealThreadCount(), 1, kMaxEncodersInFlight));
}

struct TPendingPage {
    std::unique_ptr<TMyThread> Encoder;
    QRect Rect;
};

void showProgress(TForm1& form) {
    form.ProgressBar1->setRange(0, 100);
    // A range of 0..0 would turn the bar into a busy indicator.
    form.ProgressBar2->setRange(0, std::max<int>(1, int(form.arr.size())));
    form.ProgressBar1->setValue(0);
    form.ProgressBar2->setValue(0);
    form.Panel1->show();
}

// Image files go to the page list in the order of the entry list; every other extracted file is
// deleted at once (a folder is not, and that failure is of no interest).
void sortExtractedFiles(TForm1& form, const QString& scratch) {
    for (const QString& name : std::as_const(form.arr)) {
        const QString path = scratchPathOf(scratch, name);
        if (form.checkExt(name))
            form.fileList << path;
        else
            QFile::remove(path);
    }
}

void writePages(TForm1& form) {
    const std::unique_ptr<TPageInsert> insert = DataModule4->BeginInsert();
    form.pageInsert = insert.get();
    const auto release = qScopeGuard([&form] { form.pageInsert = nullptr; });
    form.fillZipParams();
    insert->Commit();
}

// Steps from the numbering to the insert; an error leaves the store as it was.
void importArchive(TForm1& form, const QString& fileName, const QString& scratch) {
    const TTitleNumbers numbers = newTitleNumbers(*DataModule4);
    form.id_num = numbers.IdNum;
    form.title_id = numbers.TitleId;
    showProgress(form);
    form.fileList.clear();
    TZipArchive(fileName).ExtractTo(
        scratch, [&form](const QString& name, qint64 compressed, qint64 position) {
            form.zipProgress(name, compressed, position);
        });
    sortExtractedFiles(form, scratch);
    writePages(form);
}

// Runs after every import, failed or not. The title list is rebuilt last: it is the one step
// that may itself fail.
void finishImport(TForm1& form, TBusyCursor& busy, const QString& scratch) {
    form.fileList.clear();
    form.arr.clear();
    busy.Restore();
    OKRightDlg->Edit1->clear();
    QDir(scratch).removeRecursively();
    form.Panel1->hide();
    form.rebuildTitleList();
}

} // namespace

bool TForm1::importZip() {
    const QString fileName = OKRightDlg->FileName();
    const QString scratch = scratchFolderPath();
    if (fileExtension(fileName).toLower() != QLatin1String(".zip"))
        return false;
    title = OKRightDlg->Edit1->text();
    if (FindTitle(title) >= 0)
        return true;
    hyousi = OKRightDlg->CheckBox1->isChecked();
    TBusyCursor busy;
    try {
        importArchive(*this, fileName, scratch);
    } catch (...) {
        finishImport(*this, busy, scratch);
        throw;
    }
    finishImport(*this, busy, scratch);
    PaintBox1Paint();
    return true;
}

// Pages are decoded in order on this thread while earlier pages still compress on their
// encoders' workers; rows are added in page order, so the stored bytes are those of encoding one
// page at a time.
void TForm1::fillZipParams() {
    if (!pageInsert)
        throw std::logic_error("fillZipParams: no insert is open");
    std::deque<TPendingPage> pending;
    int collected = 0;
    const auto collect = [&] {
        TPendingPage& page = pending.front();
        const TPageRow row{pageRowId(id_num, collected),
                           collected + 1,
                           page.Encoder->Stream(),
                           title_id,
                           title,
                           subImageValue(page.Rect.size(), collected, hyousi)};
        pageInsert->Add(row);
        pending.pop_front();
        ++collected;
    };
    const size_t inFlight = encodersInFlight();
    for (int i = 0; i < fileList.size(); ++i) {
        ProgressBar2->setValue(ProgressBar2->value() + 1);
        ProgressBar2->repaint();
        QRect rect;
        auto encoder = std::make_unique<TMyThread>(fileList[i], rect);
        pending.push_back({std::move(encoder), rect});
        if (pending.size() >= inFlight)
            collect();
    }
    while (!pending.empty())
        collect();
}

void TForm1::zipProgress(const QString&, qint64 compressedSize, qint64 position) {
    ProgressBar1->setValue(extractionBarValue(position, compressedSize));
    ProgressBar1->repaint();
}
