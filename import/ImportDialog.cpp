// The import dialog: chooser, title from the file name, entry list and preview of an archive.
#include "import/ImportDialog.h"

#include "app/ErrorReport.h"
#include "app/MainWindow.h"
#include "gs/GS_Converter.h"
#include "import/ImportRules.h"
#include "import/PageEncoder.h"
#include "import/ZipArchive.h"
#include "store/PageImage.h"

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

TOKRightDlg* OKRightDlg = nullptr;

namespace {

const QString kCaption = QStringLiteral("ダイアログ");
const QString kTitleLabel = QStringLiteral("Title Name");
const QString kCoverBox = QStringLiteral("表紙あり");
const QString kNotice = QStringLiteral("読み込みには少々時間がかかります.");
const QString kOk = QStringLiteral("OK");
const QString kCancel = QStringLiteral("キャンセル");
// Enough to recognise the first page in a 161 x 217 box.
constexpr int kPreviewDpi = 24;
// Qt's own chooser matches name filters without regard to letter case. A .cbz file is a ZIP
// archive of a comic book.
const QString kFilter = QStringLiteral("PDF, ZIP, CBZ (*.PDF *.ZIP *.CBZ)");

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

void TPreviewImage::paintEvent(QPaintEvent*) {
    if (FPicture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize fitted = FPicture.size().scaled(size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(QPoint(0, 0), fitted), FPicture);
}

TOKRightDlg::TOKRightDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle(kCaption);
    setFixedSize(535, 301);

    Bevel1 = placed(new QFrame(this), 8, 8, 401, 281);
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Image1 = placed(new TPreviewImage(this), 32, 41, 161, 217);
    OleContainer1 = placed(new QFrame(this), 32, 41, 161, 217);
    OleContainer1->setFrameStyle(QFrame::Box | QFrame::Plain);
    OleContainer1->setAutoFillBackground(true);
    OleContainer1->setBackgroundRole(QPalette::Base);
    PdfPreview = new TPreviewImage(OleContainer1);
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
    OpenDialog1->setNameFilter(kFilter);
    OpenDialog1->setFileMode(QFileDialog::AnyFile);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);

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
    if (const QScreen* shown = screen())
        move(shown->geometry().center() - rect().center());
    QDialog::showEvent(event);
}

void TOKRightDlg::SpeedButton1Click() {
    OleContainer1->show();
    if (OpenDialog1->exec() != QDialog::Accepted || OpenDialog1->selectedFiles().isEmpty())
        return;
    SetFileName(OpenDialog1->selectedFiles().constFirst());
}

void TOKRightDlg::SetFileName(const QString& fileName) {
    OleContainer1->show();
    FFileName = fileName;
    Edit1->setText(titleFromFileName(fileName));
    const QString extension = fileExtension(fileName).toLower();
    if (extension == QLatin1String(".pdf"))
        ShowPdfPreview(fileName);
    else if (isZipArchiveName(fileName))
        ShowZipPreview(fileName);
}

void TOKRightDlg::ShowZipPreview(const QString& fileName) {
    const TZipArchive archive(fileName);
    const QStringList names = archive.EntryNames();
    if (Form1)
        Form1->arr = names;
    if (names.isEmpty() || !Form1 || !Form1->checkExt(names.constFirst()))
        return;
    allowLargePictures();
    QImage picture;
    if (!picture.loadFromData(archive.ReadEntry(0)))
        throw EPictureDecodeError(
            QStringLiteral("The first picture \"%1\" of the archive %2 cannot "
                           "be decoded")
                .arg(names.constFirst(), fileName)
                .toStdString());
    Image1->SetPicture(picture);
    OleContainer1->hide();
}

// Page 1 rendered small by Kivaro's own Ghostscript binding. A preview is a convenience: when
// Ghostscript is missing or the file renders no page, the box simply stays empty.
void TOKRightDlg::ShowPdfPreview(const QString& fileName) {
    ClearPdfPreview();
    try {
        TGS_PdfConverter renderer;
        renderer.Params->Device = QStringLiteral("display");
        renderer.Params->DDpi = kPreviewDpi;
        renderer.UserParams() = {QStringLiteral("-dFirstPage=1"), QStringLiteral("-dLastPage=1")};
        renderer.ToPdf(QStringList{fileName}, QString(), false);
        if (renderer.GSDisplay->PageCount() > 0)
            PdfPreview->SetPicture(renderer.GSDisplay->GetPage(0)->Bitmap().copy());
    } catch (const std::exception&) {
        // No preview, and no error: the import itself reports what is wrong with the file.
    }
}

void TOKRightDlg::ClearPdfPreview() {
    PdfPreview->SetPicture(QImage());
}
