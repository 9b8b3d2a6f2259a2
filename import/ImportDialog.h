// The import dialog TOKRightDlg: file, title and cover flag of the next import, with a preview.
#pragma once

#include <QDialog>
#include <QImage>
#include <QStringList>

class QCheckBox;
class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// A picture scaled to fit the box keeping its proportions, anchored at the top left.
class TPreviewImage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    const QImage& Picture() const { return FPicture; }
    void SetPicture(const QImage& picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage FPicture;
};

class TOKRightDlg : public QDialog {
    Q_OBJECT
public:
    explicit TOKRightDlg(QWidget* parent = nullptr);

    void SpeedButton1Click();

    // The chosen file, full path; empty when no file was ever chosen.
    QString FileName() const { return FFileName; }
    // Takes the file as the chooser hands it over: title, entry list of an archive, and the
    // preview of its page source. Raises when an archive or its first picture cannot be read; the
    // title is set by then.
    void SetFileName(const QString& fileName);
    // Takes several files as one batch: each becomes a title named after its file, so the title
    // field shows how many files there are and cannot be edited; the preview is the first file's.
    // A file chosen alone afterwards ends the batch.
    void SetBatch(const QStringList& files);
    // The files of the batch; empty when a single file is chosen.
    const QStringList& BatchFiles() const { return FBatchFiles; }
    // Back to a single file: the title field editable and empty.
    void ClearBatch();
    // Drops the PDF preview; every PDF import that rendered its file does so.
    void ClearPdfPreview();
    // The entries of the archive chosen last, kept for the next import.
    const QStringList& Entries() const { return FEntries; }
    // Hands the entries to an import, which uses them up whatever its end.
    QStringList TakeEntries();

    QFrame* Bevel1 = nullptr;
    TPreviewImage* Image1 = nullptr;
    // Covers Image1; shows the preview of a PDF.
    QFrame* OleContainer1 = nullptr;
    // Page 1 of a chosen PDF, inside OleContainer1.
    TPreviewImage* PdfPreview = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QFileDialog* OpenDialog1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowPreview(const QString& fileName);

    QString FFileName;
    QStringList FBatchFiles;
    QStringList FEntries;
};

extern TOKRightDlg* OKRightDlg;
