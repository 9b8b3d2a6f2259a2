// File → Open with PDFs made by Ghostscript's pdfwrite: pages and their spread marks, numbering,
// a title imported twice, a text file, a damaged PDF, a damaged page among good ones, a run that
// Ghostscript ends at an error, anti-aliased text at the screen's pixel density, and the preview of
// the import dialog.
#include "app/ErrorReport.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "import/ImportController.h"
#include "import/ImportDialog.h"
#include "reader/LibraryView.h"
#include "reader/TitleListModel.h"
#include "store/PageImage.h"
#include "store/PageStore.h"
#include "tests/support/Bytes.h"
#include "tests/support/GsFixtures.h"
#include "tests/support/ImportFixtures.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/PageRows.h"
#include "tests/support/StoreWait.h"
#include "tests/support/WindowFixture.h"

#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QStatusBar>
#include <QtTest>

#include <limits>
#include <optional>

namespace {

// A PDF of pages of the given sizes in points, each filled with a grey of its own.
void writePdf(const QString& path, const QList<QSize>& pages) {
    QString program = "%!PS\n";
    int shade = 0;
    for (const QSize& page : pages) {
        program +=
            QString("<< /PageSize [%1 %2] >> setpagedevice\n").arg(page.width()).arg(page.height());
        program += QString("0.%1 setgray 0 0 %2 %3 rectfill showpage\n")
                       .arg(++shade)
                       .arg(page.width())
                       .arg(page.height());
    }
    QFile source(path + ".ps");
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.write(program.toLatin1());
    source.close();
    QProcess gs;
    gs.start("gs", {"-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite",
                    "-sOutputFile=" + path, source.fileName()});
    QVERIFY(gs.waitForFinished(30000));
    QCOMPARE(gs.exitCode(), 0);
}

const QSize kPortrait(72, 96); // 1 x 1.33 inch
const QSize kLandscape(96, 72);

} // namespace

class TestPdfImport : public TWindowFixture {
    Q_OBJECT
private slots:

    void pagesAndSpreadMarks_data();
    void pagesAndSpreadMarks();
    void numberingContinuesFromTheLargestValues();
    void newTitleLiesOnTheDesk();
    void sameTitleTwiceRendersThenRefuses();
    void textFileStoresNothingAndSaysSo();
    void damagedPdfIsReportedAndStoresNothing();
    void everyPageGhostscriptRendersIsStored_data();
    void everyPageGhostscriptRendersIsStored();
    void failedImportRemovesTheListedTitleAgain_data();
    void failedImportRemovesTheListedTitleAgain();
    void textPageIsAntiAliasedAtThePixelDensity();
    void dialogPreviewsThePdfsFirstPage();
    void cancelWhileRunningChangesNothing_data();
    void cancelWhileRunningChangesNothing();

private:
    void runOpen(const QString& file, const QString& title, bool cover) {
        QTimer::singleShot(0, [=] {
            OKRightDlg->SetFileName(file);
            OKRightDlg->Edit1->setText(title);
            OKRightDlg->CheckBox1->setChecked(cover);
            OKRightDlg->OKBtn->click();
        });
        Form1->Open->trigger();
        waitForImportEnd();
    }
    void verifyFinished() {
        QVERIFY(Form1->findChild<QWidget*>("Panel1")->isHidden());
        QVERIFY(!QApplication::overrideCursor());
        // The converter lives inside the import's job.
        QVERIFY(!importController().Running());
        QVERIFY(OKRightDlg->Edit1->text().isEmpty());
        QVERIFY(OKRightDlg->PdfPreview->Picture().isNull());
    }
};

void TestPdfImport::pagesAndSpreadMarks_data() {
    QTest::addColumn<QList<QSize>>("pages");
    QTest::addColumn<bool>("cover");
    QTest::addColumn<QList<int>>("subImages");
    QTest::newRow("cover ticked, portrait first, landscape page 3")
        << QList<QSize>{kPortrait, kPortrait, kLandscape, kPortrait} << true
        << QList<int>{1, 0, 1, 0};
    QTest::newRow("cover cleared, all portrait")
        << QList<QSize>{kPortrait, kPortrait, kPortrait} << false << QList<int>{0, 0, 0};
    QTest::newRow("cover cleared, landscape first")
        << QList<QSize>{kLandscape, kPortrait} << false << QList<int>{1, 0};
}

void TestPdfImport::pagesAndSpreadMarks() {
    QFETCH(QList<QSize>, pages);
    QFETCH(bool, cover);
    QFETCH(QList<int>, subImages);
    writePdf(path("doc.pdf"), pages);
    openWindows();
    runOpen(path("doc.pdf"), "Doc", cover);
    QVERIFY2(reports.isEmpty(), qPrintable(reports.join('\n')));

    const std::vector<TPageRow> rows = storedRows(home->databasePath());
    QCOMPARE(int(rows.size()), pages.size());
    for (int i = 0; i < pages.size(); ++i) {
        const TPageRow& row = rows[size_t(i)];
        QCOMPARE(row.ID, i + 1);
        QCOMPARE(row.PAGE_ID, i + 1);
        QCOMPARE(row.TITLE_ID, 1);
        QCOMPARE(row.TITLE, QString("Doc"));
        QCOMPARE(row.SUBIMAGE, subImages[i]);
        QCOMPARE(quint8(row.IMAGE[0]), quint8(0x78));
        QCOMPARE(quint8(row.IMAGE[1]), quint8(0xDA));
        const TBmpInfo bmp = bmpInfo(inflateWithZlib(row.IMAGE));
        QVERIFY(bmp.Valid);
        QCOMPARE(bmp.BitsPerPixel, 24);
        QCOMPARE(bmp.Width > bmp.Height, pages[i].width() > pages[i].height());
    }
    QCOMPARE(listed().size(), 1);
    QCOMPARE(listed().value(0), QString("Doc"));
    verifyFinished();
}

void TestPdfImport::numberingContinuesFromTheLargestValues() {
    appendTitle(home->databasePath(), "First", 3);
    appendTitle(home->databasePath(), "Second", 2);
    writePdf(path("doc.pdf"), {kPortrait, kPortrait});
    openWindows();
    // With the first title gone, two rows remain: numbering by row count would give 3.
    DataModule4->DeleteTitle("First");
    runOpen(path("doc.pdf"), "Third", false);
    const std::vector<TPageRow> rows = storedRows(home->databasePath());
    QCOMPARE(rows.size(), size_t(4));
    QCOMPARE(rows[2].ID, 6); // gaps are not reused: the largest remaining ID is 5
    QCOMPARE(rows[2].TITLE_ID, 3);
    QCOMPARE(rows[3].ID, 7);
}

void TestPdfImport::newTitleLiesOnTheDesk() {
    // A library that is already on the desk: its desk query is open when the import starts.
    appendTitle(home->databasePath(), "Already there", 1);
    writePdf(path("doc.pdf"), {kPortrait});
    openWindows();
    runOpen(path("doc.pdf"), "Doc", false);
    // The new title's thumbnail is made in the background, as every other one.
    library().WaitForDesk();
    QCOMPARE(listed().size(), 2);
    const TThumbRect rect = library().Model().Entry(1).Rect;
    const QImage desk = deskWidget()->grab().toImage();
    // The page is filled with a dark grey (0.1); the desk and the other title are light.
    const QColor centre =
        desk.pixelColor((rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2);
    QVERIFY2(qGray(centre.rgb()) < 64, qPrintable(centre.name()));
    QVERIFY2(reports.isEmpty(), qPrintable(reports.join('\n')));
}

void TestPdfImport::sameTitleTwiceRendersThenRefuses() {
    writePdf(path("doc.pdf"), {kPortrait, kPortrait});
    openWindows();
    runOpen(path("doc.pdf"), "Twice", false);
    const QByteArray before = fileHash(home->databasePath());
    runOpen(path("doc.pdf"), "TWICE", false);
    QCOMPARE(fileHash(home->databasePath()), before);
    QCOMPARE(listed().size(), 1);
    QVERIFY(reports.isEmpty());
    verifyFinished();
}

void TestPdfImport::textFileStoresNothingAndSaysSo() {
    QFile text(path("notes.txt"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("Just some notes, no PDF at all.\n");
    text.close();
    openWindows();
    const QByteArray before = fileHash(home->databasePath());
    runOpen(text.fileName(), "Notes", false);
    QCOMPARE(fileHash(home->databasePath()), before);
    QCOMPARE(listed().size(), 0);
    QVERIFY2(reports.isEmpty(), qPrintable(reports.join('\n')));
    QCOMPARE(Form1->StatusBar1->currentMessage(),
             QStringLiteral("notes.txt is neither a PDF nor an archive with page images: nothing "
                            "was imported."));
    verifyFinished();
}

void TestPdfImport::damagedPdfIsReportedAndStoresNothing() {
    writePdf(path("doc.pdf"), {kPortrait, kPortrait, kPortrait});
    QFile pdf(path("doc.pdf"));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QByteArray bytes = pdf.readAll();
    pdf.close();
    // Keep the header, wreck everything after it.
    for (qsizetype i = 20; i < bytes.size(); i += 3)
        bytes[i] = char(bytes[i] ^ 0x55);
    QFile damaged(path("damaged.pdf"));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write(bytes);
    damaged.close();

    appendTitle(home->databasePath(), "Existing", 1);
    openWindows();
    const QByteArray before = fileHash(home->databasePath());
    runOpen(damaged.fileName(), "Damaged", false);
    QCOMPARE(fileHash(home->databasePath()), before);
    QCOMPARE(listed().size(), 1);
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports[0].contains("damaged.pdf"), qPrintable(reports[0]));
    verifyFinished();
}

void TestPdfImport::everyPageGhostscriptRendersIsStored_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("reported");
    QTest::newRow("page 2 of 3 draws an image its page lacks") << "image on page 2" << 3 << "";
    QTest::newRow("page 1 of 3 draws an image its page lacks") << "image on page 1" << 3 << "";
    QTest::newRow("a program that ends at an error after its first page")
        << "program" << 0 << "Error: /undefined";
}

// Ghostscript renders a page whose image is missing without it and goes on, as its own command
// does; a run that it ends at an error keeps none of the pages before it.
void TestPdfImport::everyPageGhostscriptRendersIsStored() {
    QFETCH(QString, file);
    QFETCH(int, stored);
    QFETCH(QString, reported);
    const QByteArray good = "0 0 1 rg 0 0 72 96 re f";
    const QByteArray damaged = "1 0 0 rg 0 0 72 96 re f q 72 0 0 96 0 0 cm /Im9 Do Q";
    QString name;
    if (file == "image on page 2") {
        name = gsfixtures::WritePdfOfContents(home->path(), "doc", {good, damaged, good});
    } else if (file == "image on page 1") {
        name = gsfixtures::WritePdfOfContents(home->path(), "doc", {damaged, good, good});
    } else {
        name = path("stops.ps");
        QVERIFY(gsfixtures::WriteFile(name, "%!PS\n<< /PageSize [72 96] >> setpagedevice\n"
                                            "0.5 setgray 0 0 72 96 rectfill showpage\n"
                                            "nosuchoperator\n"
                                            "0 setgray 0 0 72 96 rectfill showpage\n"));
    }
    QVERIFY(!name.isEmpty());
    appendTitle(home->databasePath(), "Existing", 1);
    openWindows();
    const QByteArray before = fileHash(home->databasePath());
    runOpen(name, "New", false);
    const std::vector<TPageRow> rows = storedRows(home->databasePath());
    if (reported.isEmpty()) {
        QVERIFY2(reports.isEmpty(), qPrintable(reports.join('\n')));
        QCOMPARE(int(rows.size()), 1 + stored);
        for (int page = 1; page <= stored; ++page) {
            const TPageRow& row = rows[size_t(page)];
            QCOMPARE(row.PAGE_ID, page);
            QCOMPARE(row.TITLE, QString("New"));
            QVERIFY(bmpInfo(inflateWithZlib(row.IMAGE)).Valid);
        }
        QCOMPARE(listed(), QStringList({"Existing", "New"}));
    } else {
        QCOMPARE(fileHash(home->databasePath()), before);
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports[0].contains(reported) && reports[0].contains(name),
                 qPrintable(reports[0]));
        QCOMPARE(listed(), QStringList({"Existing"}));
    }
    verifyFinished();
}

void TestPdfImport::failedImportRemovesTheListedTitleAgain_data() {
    QTest::addColumn<QList<QSize>>("pages");
    QTest::addColumn<qint32>("existingId");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("reported");
    const QList<QSize> five{kPortrait, kPortrait, kPortrait, kPortrait, kPortrait};
    QTest::newRow("another program holds the write lock")
        << five << 1 << true
        << QStringLiteral("is in use: another program has kept it locked for more than %1. "
                          "Nothing was written.")
               .arg(testsupport::kShortStoreWaitInWords);
    // Rows 1 and 2 are in the insert when row 3 cannot be numbered.
    QTest::newRow("numbers run out after two pages")
        << five << std::numeric_limits<qint32>::max() - 2 << false << "largest value";
    // Row 5 is numbered as the last encoders are collected, which must come before the commit.
    QTest::newRow("numbers run out at the last page")
        << five << std::numeric_limits<qint32>::max() - 4 << false << "largest value";
    QTest::newRow("page wider than the reader can show")
        << QList<QSize>{kPortrait, QSize(14000, 20)} << 1 << false << "Page 2 of \"New\" is";
}

// The title is listed before its rows are written; an import that fails, early or after several
// rows, must leave the file as it was and no title on the list that has no pages.
void TestPdfImport::failedImportRemovesTheListedTitleAgain() {
    QFETCH(QList<QSize>, pages);
    QFETCH(qint32, existingId);
    QFETCH(bool, locked);
    QFETCH(QString, reported);
    const testsupport::TShortStoreWait wait;
    writePdf(path("doc.pdf"), pages);
    appendRawRow(home->databasePath(),
                 {existingId, 1, storedPageBytes(makePage(6, 8)), 1, "Existing", 0});
    openWindows();
    const QByteArray before = fileHash(home->databasePath());
    std::optional<TOtherProgramLock> other;
    if (locked) {
        other.emplace(home->databasePath(), TOtherProgramLock::TKind::Immediate);
        QVERIFY(other->Held());
    }
    runOpen(path("doc.pdf"), "New", false);
    other.reset();
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports[0].contains(reported), qPrintable(reports[0]));
    QCOMPARE(fileHash(home->databasePath()), before);
    QCOMPARE(listed().size(), 1);
    QCOMPARE(listed().value(0), QString("Existing"));
    verifyFinished();
}

// Without anti-aliasing black text on white renders in black and white only; a screen with a
// device pixel ratio of 2 (the suite runs once more that way) gets pages of twice the pixels.
void TestPdfImport::textPageIsAntiAliasedAtThePixelDensity() {
    const QString pdf = gsfixtures::MakePdfFromProgram(
        home->path(), "text",
        "%!PS\n<< /PageSize [144 72] >> setpagedevice\n"
        "/Times-Roman findfont 20 scalefont setfont 10 30 moveto (Kivaro reads) show showpage\n");
    QVERIFY(!pdf.isEmpty());
    openWindows();
    runOpen(pdf, "Text", false);
    QVERIFY2(reports.isEmpty(), qPrintable(reports.join('\n')));
    const std::vector<TPageRow> rows = storedRows(home->databasePath());
    QCOMPARE(rows.size(), size_t(1));

    const QImage page = decodePageImage(rows[0].IMAGE);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2"))
        QCOMPARE(screen->devicePixelRatio(), 2.0);
    const double density = screen->logicalDotsPerInchY() * screen->devicePixelRatio();
    QCOMPARE(page.size(), QSize(qRound(2 * density), qRound(density)));
    QSet<int> greys;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (const QRgb pixel = page.pixel(x, y); qRed(pixel) > 0 && qRed(pixel) < 255)
                greys << qRed(pixel);
    QVERIFY2(greys.size() >= 8, qPrintable(QString("%1 grey levels").arg(greys.size())));
}

void TestPdfImport::dialogPreviewsThePdfsFirstPage() {
    writePdf(path("a.b.PDF"), {QSize(792, 612), kPortrait}); // letter, landscape
    openWindows();
    OKRightDlg->SetFileName(path("a.b.PDF"));
    QCOMPARE(OKRightDlg->Edit1->text(), QString("a.b"));
    QVERIFY(!OKRightDlg->OleContainer1->isHidden());
    const QImage preview = OKRightDlg->PdfPreview->Picture();
    QVERIFY(!preview.isNull());
    // Page 1 only, rendered small: 11 x 8.5 inches at 24 dpi.
    QCOMPARE(preview.size(), QSize(264, 204));
}

void TestPdfImport::cancelWhileRunningChangesNothing_data() {
    QTest::addColumn<bool>("esc");
    QTest::addColumn<int>("pages");
    QTest::newRow("Cancel clicked") << false << 40;
    // The button clicks 100 ms after its shortcut: pages enough to still be running then.
    QTest::newRow("Esc pressed") << true << 300;
}

// Cancel on the progress panel while pages are being stored: the window answered meanwhile with
// its other commands off, and afterwards everything is as before, without a message.
void TestPdfImport::cancelWhileRunningChangesNothing() {
    QFETCH(bool, esc);
    QFETCH(int, pages);
    writePdf(path("doc.pdf"), QList<QSize>(pages, kPortrait));
    appendTitle(home->databasePath(), "Existing", 1);
    openWindows();
    if (esc) {
        Form1->show();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
    }
    const QByteArray before = fileHash(home->databasePath());
    bool commandsWereOff = false;
    QTimer watcher;
    watcher.setInterval(5);
    QPushButton* cancel = Form1->findChild<QPushButton*>("CancelImport");
    connect(&watcher, &QTimer::timeout, this, [&] {
        if (!importController().Running() ||
            Form1->findChild<QProgressBar*>("ProgressBar2")->value() < 1)
            return;
        // A shortcut answers in the active window only, to a key its focus widget gets.
        if (esc && (!cancel->isVisible() || QApplication::activeWindow() != Form1)) {
            Form1->activateWindow();
            return;
        }
        commandsWereOff =
            !Form1->Open->isEnabled() && !Form1->Action3->isEnabled() && !titleList()->isEnabled();
        if (esc)
            QTest::keyClick(cancel, Qt::Key_Escape);
        else
            cancel->click();
        watcher.stop();
    });
    watcher.start();
    runOpen(path("doc.pdf"), "Cancelled", false);
    QVERIFY(commandsWereOff);
    QVERIFY2(reports.isEmpty(), qPrintable(reports.join('\n')));
    QCOMPARE(fileHash(home->databasePath()), before);
    QCOMPARE(listed().size(), 1);
    QVERIFY(Form1->Open->isEnabled());
    QVERIFY(titleList()->isEnabled());
    verifyFinished();
}

QTEST_MAIN(TestPdfImport)
#include "tst_import_pdf.moc"
