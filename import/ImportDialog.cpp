// The import dialog: chooser, title from the file name, and what the file's page source shows.
#include "import/ImportDialog.h"

#include "app/ErrorReport.h"
#include "import/ImportBatch.h"
#include "import/ImportRules.h"
#include "import/PageSource.h"
#include "import/PageSources.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

#include <utility>

// Starts null; nothing in this file assigns it.
TOKRightDlg* OKRightDlg = nullptr;

namespace {

const QString kCaption = QStringLiteral("ダイアログ");
const QString kTitleLabel = QStringLiteral("Title Name");
const QString kCoverBox = QStringLiteral("表紙あり");
const QString kNotice = QStringLiteral("読み込みには少々時間がかかります.");
const QString kOk = QStringLiteral("OK");
const QString kCancel = QStringLiteral("キャンセル");

// Sets the geometry and hands back the same pointer with its own type, so a control can be
// created, placed and stored in one expression.
template <typename Control>
Control* placed(Control* control, int left, int top, int width, int height) {
    control->setGeometry(left, top, width, height);
    return control;
}

} // namespace

void TPreviewImage::SetPicture(const QImage& picture) {
    FPicture = picture;
    update();
}

// An empty picture paints nothing, so clearing the picture blanks the box.
void TPreviewImage::paintEvent(QPaintEvent*) {
    if (FPicture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture keeps its proportions inside the box: a 400 by 300 picture in a 161 by 217 box
    // is drawn 161 by 120 from the top left, and the rest of the box stays unpainted.
    const QSize fitted = FPicture.size().scaled(size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(QPoint(0, 0), fitted), FPicture);
}

TOKRightDlg::TOKRightDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle(kCaption);
    setFixedSize(535, 301);

    Bevel1 = placed(new QFrame(this), 8, 8, 401, 281);
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Image1 and OleContainer1 share one rectangle; the frame, created later, lies above the image
    // and hides it while the frame is shown.
    Image1 = placed(new TPreviewImage(this), 32, 41, 161, 217);
    OleContainer1 = placed(new QFrame(this), 32, 41, 161, 217);
    OleContainer1->setFrameStyle(QFrame::Box | QFrame::Plain);
    OleContainer1->setAutoFillBackground(true);
    OleContainer1->setBackgroundRole(QPalette::Base);
    PdfPreview = new TPreviewImage(OleContainer1);
    // Set once, since the dialog's size is fixed: the PDF picture fills the frame inside its
    // border.
    PdfPreview->setGeometry(OleContainer1->contentsRect());

    Label1 = new QLabel(kTitleLabel, this);
    Label1->move(248, 28);
    Label1->adjustSize();
    Edit1 = placed(new QLineEdit(this), 224, 55, 121, 23);
    SpeedButton1 = placed(new QToolButton(this), 360, 54, 23, 22);
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    CheckBox1 = placed(new QCheckBox(kCoverBox, this), 240, 104, 97, 17);
    CheckBox1->setChecked(true);
    Label2 = placed(new QLabel(kNotice, this), 224, 168, 134, 30);
    Label2->setWordWrap(true);
    OKBtn = placed(new QPushButton(kOk, this), 444, 24, 75, 25);
    OKBtn->setDefault(true);
    CancelBtn = placed(new QPushButton(kCancel, this), 444, 54, 75, 25);

    OpenDialog1 = new QFileDialog(this);
    // Qt's own chooser matches name filters without regard to letter case.
    OpenDialog1->setNameFilter(importFileFilter());
    // Several files chosen at once are imported as a batch.
    OpenDialog1->setFileMode(QFileDialog::ExistingFiles);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);

    // Tab focus runs OK, Cancel, title, cover box, then the preview frame.
    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, Edit1);
    setTabOrder(Edit1, CheckBox1);
    setTabOrder(CheckBox1, OleContainer1);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(SpeedButton1, &QToolButton::clicked, this,
            [this] { Guarded([this] { SpeedButton1Click(); }); });
}

void TOKRightDlg::showEvent(QShowEvent* event) {
    // Centres the dialog on the screen it appears on; without a screen it stays where it is.
    if (const QScreen* shown = screen())
        move(shown->geometry().center() - rect().center());
    QDialog::showEvent(event);
}

void TOKRightDlg::SpeedButton1Click() {
    // The frame is shown again before choosing, so an image preview of the last file is covered
    // until the new file's preview replaces it.
    OleContainer1->show();
    // A cancelled chooser, or one that hands over no file, leaves the dialog as it was.
    if (OpenDialog1->exec() != QDialog::Accepted || OpenDialog1->selectedFiles().isEmpty())
        return;
    const QStringList chosen = OpenDialog1->selectedFiles();
    // One file is a single import; several go through batchFiles, which drops files no page source
    // takes, and SetBatch ignores an empty result.
    if (chosen.size() == 1)
        SetFileName(chosen.constFirst());
    else
        SetBatch(batchFiles(chosen));
}

void TOKRightDlg::SetFileName(const QString& fileName) {
    // A file chosen alone ends any batch, so the title field is editable again before the new
    // title goes into it.
    ClearBatch();
    OleContainer1->show();
    FFileName = fileName;
    Edit1->setText(titleFromPath(fileName));
    const TPageSource* source = recognisingSource(fileName);
    // A file no source recognises keeps its title but gets no preview, and the entries kept before
    // stay.
    if (!source)
        return;
    if (std::optional<QStringList> entries = source->Entries(fileName))
        FEntries = std::move(*entries);
    ShowPreview(fileName);
}

// A batch of no file is no batch: nothing changes.
void TOKRightDlg::SetBatch(const QStringList& files) {
    if (files.isEmpty())
        return;
    FBatchFiles = files;
    // FileName stays non-empty during a batch, pointing at the first file.
    FFileName = files.constFirst();
    FEntries.clear();
    // Five files show "5 files", a lone file "1 file".
    Edit1->setText(files.size() == 1 ? QStringLiteral("1 file")
                                     : QStringLiteral("%1 files").arg(files.size()));
    Edit1->setReadOnly(true);
    OleContainer1->show();
    // The last PDF preview is dropped so that the first file of the batch does not show beside it.
    PdfPreview->SetPicture(QImage());
    // A first file that cannot be shown is reported by its import, with the others.
    try {
        ShowPreview(files.constFirst());
    } catch (const std::exception&) {
    }
}

void TOKRightDlg::ClearBatch() {
    if (FBatchFiles.isEmpty())
        return;
    // Only leaving a batch clears the field; a title typed for a single file is kept.
    FBatchFiles.clear();
    Edit1->clear();
    Edit1->setReadOnly(false);
}

void TOKRightDlg::ShowPreview(const QString& fileName) {
    const TPageSource* source = recognisingSource(fileName);
    if (!source)
        return;
    const TSourcePreview preview = source->Preview(fileName);
    // A document's page goes into PdfPreview inside the frame; any other picture goes to Image1
    // and the frame is hidden to show it; a null picture leaves the preview as it was.
    if (preview.Document) {
        PdfPreview->SetPicture(preview.Picture);
    } else if (!preview.Picture.isNull()) {
        Image1->SetPicture(preview.Picture);
        OleContainer1->hide();
    }
}

QStringList TOKRightDlg::TakeEntries() {
    // Leaves FEntries empty, so the same entries are never handed to two imports.
    return std::exchange(FEntries, {});
}

void TOKRightDlg::ClearPdfPreview() {
    PdfPreview->SetPicture(QImage());
}
