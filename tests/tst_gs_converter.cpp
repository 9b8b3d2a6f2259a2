// Converters with real Ghostscript: argument lists, user switches, missing inputs, PDF and PDF/A
// output, printing, and runs on the worker thread with text relayed to the main thread.
#include "gs/GS_Converter.h"
#include "tests/support/GsFixtures.h"
#include "tests/support/Watchdog.h"

#include <QDir>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The arguments the last run handed to Ghostscript, read from its debug lines.
QStringList SentArguments(const TGS_Api& api) {
    // Only a debug run writes the "SetParam: " lines, so this works on converters made by
    // MakeConverter. The result keeps the order in which the arguments were passed.
    QStringList arguments;
    const QString prefix = QStringLiteral("SetParam: ");
    for (const QString& line : api.StdOutLog())
        if (line.startsWith(prefix))
            arguments.append(line.mid(prefix.size()));
    return arguments;
}

// Every converter made here has debug on so that SentArguments can read its arguments. For the
// display device the format and a resolution of 72 are set; they appear as the last two entries of
// kDisplaySwitches.
std::unique_ptr<TGS_PdfConverter> MakeConverter(const QString& device) {
    auto converter = std::make_unique<TGS_PdfConverter>();
    converter->SetDebug(true);
    converter->Params->Device = device;
    if (device == QLatin1String("display")) {
        converter->Params->DisplayFormat = 198788;
        converter->Params->DDpi = 72;
    }
    return converter;
}

// The switches the PDF converter sends for a MakeConverter device, in order. Any output switch and
// the inputs follow them.
const QStringList kDisplaySwitches{"-dQUIET",
                                   "-dBATCH",
                                   "-dNOPAUSE",
                                   "-sDEVICE=display",
                                   "-dDisplayFormat=198788",
                                   "-dDisplayResolution=72"};
const QStringList kNullSwitches{"-dQUIET", "-dBATCH", "-dNOPAUSE", "-sDEVICE=nullpage"};

} // namespace

class TestGsConverter : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests. It makes two PDFs in FDir, one of three pages and one of one
    // page. The tests expect their sizes back as bitmap sizes at the display resolution of 72.
    void initTestCase() {
        QVERIFY(FDir.isValid());
        FThree = gsfixtures::MakePdf(FDir.path(), QStringLiteral("three"),
                                     {{100, 150}, {200, 100}, {60, 90}});
        FOne = gsfixtures::MakePdf(FDir.path(), QStringLiteral("one"), {{50, 70}});
        QVERIFY(!FThree.isEmpty() && !FOne.isEmpty());
    }

    // A doubled semicolon leaves an empty piece between the names, which must be dropped rather
    // than passed as an argument.
    void inputsJoinedBySemicolons_data() {
        QTest::addColumn<QString>("separator");
        QTest::newRow("one semicolon") << ";";
        QTest::newRow("empty piece skipped") << ";;";
    }

    void inputsJoinedBySemicolons() {
        QFETCH(QString, separator);
        auto converter = MakeConverter(QStringLiteral("display"));
        QVERIFY(converter->ToPdf(FThree + separator + FOne, QString(), false));
        // Pages of both files go to one display in order: 3 and 1 make 4. GetPage(3), counted from
        // 0, is the one-page file's 50 by 70 page.
        QCOMPARE(SentArguments(*converter), kDisplaySwitches + QStringList({FThree, FOne}));
        QCOMPARE(converter->GSDisplay->PageCount(), 4);
        QCOMPARE(converter->GSDisplay->GetPage(3)->Bitmap().size(), QSize(50, 70));
    }

    // No input gives a run of the switches alone, which succeeds and produces no page.
    void emptyInputRunsTheSwitchesAlone() {
        auto converter = MakeConverter(QStringLiteral("display"));
        QVERIFY(converter->ToPdf(QString(), QString(), false));
        QCOMPARE(SentArguments(*converter), kDisplaySwitches);
        QCOMPARE(converter->GSDisplay->PageCount(), 0);
    }

    void outputNames_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("relative name made absolute")
            << "sub/new.pdf" << QStringList{"-sOutputFile={dir}/sub/new.pdf"};
        QTest::newRow("percent name adds no switch") << "%stdout" << QStringList{};
        QTest::newRow("no name") << "" << QStringList{};
    }

    // The current folder is switched to FDir so that the relative name resolves inside it. The
    // scope guard restores it even when a failed comparison returns early.
    void outputNames() {
        QFETCH(QString, output);
        QFETCH(QStringList, expected);
        const QString old = QDir::currentPath();
        QVERIFY(QDir::setCurrent(FDir.path()));
        const auto restore = qScopeGuard([&] { QDir::setCurrent(old); });
        auto converter = MakeConverter(QStringLiteral("nullpage"));
        QVERIFY(converter->ToPdf(FOne, output, false));
        expected.replaceInStrings(QStringLiteral("{dir}"), FDir.path());
        // The output switch comes after the parameter sets' switches, before the inputs.
        QCOMPARE(SentArguments(*converter), kNullSwitches + expected + QStringList{FOne});
    }

    // Rows. User switches are trimmed and put before the converter's own, so -dNOPAUSE appears
    // twice. With compiled-font debugging on, a user switch of the same name takes the place of
    // the converter's -dCCFONTDEBUG. Entries not starting with a dash, and empty ones, are dropped
    // without a trace line.
    void userParameters_data() {
        QTest::addColumn<QStringList>("userParams");
        QTest::addColumn<bool>("compiledFonts");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("trace");
        QTest::newRow("appended before the PDF switches")
            << QStringList{"  -dNOPAUSE  "} << false << QStringList{"-dNOPAUSE"} + kNullSwitches
            << "Userparam -dNOPAUSE added";
        QTest::newRow("replaces a debug switch in place")
            << QStringList{"-dCCFONTDEBUG=false"} << true
            << QStringList{"-dCCFONTDEBUG=false"} + kNullSwitches
            << "Userparam -dCCFONTDEBUG=false overrides existing parameter -dCCFONTDEBUG";
        QTest::newRow("entries without a dash ignored")
            << QStringList{"file.pdf", ""} << false << kNullSwitches << "";
    }

    void userParameters() {
        QFETCH(QStringList, userParams);
        QFETCH(bool, compiledFonts);
        QFETCH(QStringList, expected);
        QFETCH(QString, trace);
        auto converter = MakeConverter(QStringLiteral("nullpage"));
        // The debug parameters must be set before the run, because the argument list is built
        // during it.
        converter->DebugParams()->CompiledFonts = compiledFonts;
        converter->SetUserParams(&userParams);
        // Traced while the list is built, before the run clears the logs.
        QStringList texts;
        converter->OnStdOut = [&](const QString& text) { texts.append(text); };
        converter->ToPdf(FOne, QString(), false);
        QCOMPARE(SentArguments(*converter), expected + QStringList{FOne});
        // Text reaches OnStdOut with a "\r\n" ending, so the trace is compared with one added.
        if (!trace.isEmpty())
            QCOMPARE(texts.first(), trace + QStringLiteral("\r\n"));
    }

    // SetUserParams copies the list it is given, and passing the converter's own list keeps its
    // contents. UserParams returns a reference that can be changed in place. A null pointer
    // empties the list.
    void userParamsProperty() {
        TGS_Converter converter;
        const QStringList given{QStringLiteral("-dA"), QStringLiteral("-dB")};
        converter.SetUserParams(&given);
        QCOMPARE(converter.UserParams(), given);
        converter.SetUserParams(&converter.UserParams());
        QCOMPARE(converter.UserParams(), given);
        converter.UserParams().append(QStringLiteral("-dC"));
        QCOMPARE(converter.UserParams().size(), 3);
        converter.SetUserParams(nullptr);
        QVERIFY(converter.UserParams().isEmpty());
    }

    // The first run leaves three pages on the display. The second names a missing file, so it
    // fails its input check with -12 and one error line. It still logs the closing line and raises
    // OnAfterExecute once, and the display keeps the first run's pages.
    void missingInputIsReported() {
        auto converter = MakeConverter(QStringLiteral("display"));
        QVERIFY(converter->ToPdf(FThree, QString(), false));
        int afterExecute = 0;
        // Installed after the first run, so the count covers the failing run only.
        converter->OnAfterExecute = [&](TGS_Api*) { ++afterExecute; };
        const QString missing = FDir.filePath(QStringLiteral("gone.pdf"));
        QVERIFY(!converter->ToPdf(FOne + u';' + missing, QString(), false));
        QCOMPARE(converter->LastErrorCode(), -12);
        QCOMPARE(converter->LastErrors(),
                 QStringLiteral("The File: %1 does not exist\n").arg(missing));
        QCOMPARE(converter->StdOutLog().last(), GS_CONVERT_FINISHED);
        QCOMPARE(afterExecute, 1);
        QCOMPARE(converter->GSDisplay->PageCount(), 3);
    }

    // Reading the written file back through the display shows the pages survived: three of them,
    // the second 200 by 100.
    void pdfwriteWritesAPdf() {
        const QString output = FDir.filePath(QStringLiteral("copy.pdf"));
        auto writer = MakeConverter(QStringLiteral("pdfwrite"));
        QVERIFY(writer->ToPdf(FThree, output, false));
        QVERIFY(gsfixtures::LooksLikePdf(output));
        auto reader = MakeConverter(QStringLiteral("display"));
        QVERIFY(reader->ToPdf(output, QString(), false));
        QCOMPARE(reader->GSDisplay->PageCount(), 3);
        QCOMPARE(reader->GSDisplay->GetPage(1)->Bitmap().size(), QSize(200, 100));
    }

    // The default definition file must exist beside an iccprofiles folder holding srgb.icc. The
    // PDF/A run is given that profile with RGB colour conversion.
    void toPdfaWritesAPdfA() {
        TGS_PdfConverter converter;
        QVERIFY2(QFileInfo::exists(converter.PDFA_DefFile()), qPrintable(converter.PDFA_DefFile()));
        QVERIFY(converter.PDFA_DefFile().endsWith(QLatin1String("/PDFA_def.ps")));
        const QString profile = QFileInfo(converter.PDFA_DefFile())
                                    .dir()
                                    .filePath(QStringLiteral("../iccprofiles/srgb.icc"));
        QVERIFY(QFileInfo::exists(profile));
        converter.Params->SetICCProfile(profile);
        converter.Params->ColorConversionStrategy = ccsRGB;
        const QString output = FDir.filePath(QStringLiteral("archive.pdf"));
        converter.SetDebug(true);
        QVERIFY2(converter.ToPdfa(FOne, output, false), qPrintable(converter.LastErrors()));
        // The definition file is sent just before the input, as the last two arguments.
        QCOMPARE(SentArguments(converter).mid(SentArguments(converter).size() - 2),
                 QStringList({converter.PDFA_DefFile(), FOne}));
        QVERIFY(gsfixtures::LooksLikePdf(output));
        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The PDF/A identification metadata must appear in the written file.
        QVERIFY(file.readAll().contains("pdfaid:part"));
        QVERIFY(converter.Params->PdfA());
        // PDF/A stays on for the next plain conversion.
        QVERIFY(converter.ToPdf(FOne, FDir.filePath(QStringLiteral("next.pdf")), false));
        QVERIFY(SentArguments(converter).contains(QStringLiteral("-dPDFA=3")));
    }

    // A leading blank is trimmed like any other, so FDir itself is searched for libgs.so.10.
    void pdfaDefinitionFromTheLibraryFolder() {
        const QString folder = QStringLiteral(" ") + FDir.path();
        // Without libgs.so.10 in the folder the converter is not made at all.
        QVERIFY_THROWS_EXCEPTION(EFileNotFoundException, TGS_PdfConverter converter(folder));
        TGS_PdfConverter converter;
        // A definition file that does not exist makes ToPdfa fail with the same message as a
        // missing input.
        converter.SetPDFA_DefFile(FDir.filePath(QStringLiteral("PDFA_def.ps")));
        QVERIFY(!converter.ToPdfa(FOne, FDir.filePath(QStringLiteral("a.pdf")), false));
        QCOMPARE(converter.LastErrors(),
                 QStringLiteral("The File: %1 does not exist\n").arg(converter.PDFA_DefFile()));
    }

    void printSetsThePrinterDevice_data() {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("outputFile");
        // A plain printer name gets the %printer% prefix; one that already has it is kept as it
        // is.
        QTest::newRow("plain name") << "Office"
                                    << "%printer%Office";
        QTest::newRow("already prefixed") << "%printer%Lab"
                                          << "%printer%Lab";
    }

    void printSetsThePrinterDevice() {
        QFETCH(QString, printer);
        QFETCH(QString, outputFile);
        auto converter = MakeConverter(QStringLiteral("pdfwrite"));
        // Linux's Ghostscript has no Windows printer device: the run fails and reports.
        QVERIFY(!converter->Print(FOne, printer, false));
        // The device and output file set by Print stay in Params after the run has failed.
        QCOMPARE(converter->Params->Device, GS_PRINTER_DEVICE);
        QCOMPARE(converter->Params->OutputFile, outputFile);
        QVERIFY(SentArguments(*converter).contains(QStringLiteral("-sOutputFile=") + outputFile));
        QVERIFY(converter->LastErrorCode() < 0);
    }

    // ToPdf with true returns at once while the worker runs. The end event and the relayed texts
    // reach this thread only while QTRY or qWait spin the event loop, which is why afterExecute is
    // still 0 after the requests.
    void threadedRunRelaysToTheMainThread() {
        auto converter = MakeConverter(QStringLiteral("display"));
        QThread* mainThread = QThread::currentThread();
        QStringList texts;
        bool allOnMain = true;
        int afterExecute = 0;
        bool heldAtEnd = true;
        converter->OnStdOut = [&](const QString& text) {
            allOnMain = allOnMain && QThread::currentThread() == mainThread;
            texts.append(text);
        };
        converter->OnAfterExecute = [&](TGS_Api* sender) {
            allOnMain = allOnMain && QThread::currentThread() == mainThread;
            // Records whether the run still counted as running while its end event was raised.
            heldAtEnd = sender->ThreadRunning();
            ++afterExecute;
        };
        QVERIFY(converter->ToPdf(FThree, QString(), true));
        QVERIFY(converter->ThreadRunning());
        // A second request while the worker runs is accepted and does nothing.
        QVERIFY(converter->ToPdf(FOne, QString(), true));
        // So does one that fails its input check, and a run on the calling thread is refused:
        // neither may end the worker's run early.
        QVERIFY(
            converter->ToPdf(QStringList{QStringLiteral("/no/such/file.pdf")}, QString(), true));
        QVERIFY(!converter->ToPdf(FOne, QString(), false));
        QVERIFY(converter->ThreadRunning());
        QCOMPARE(afterExecute, 0);
        QTRY_COMPARE_WITH_TIMEOUT(afterExecute, 1, 30000);
        // The worker's running flag is already off when the end event is raised. ThreadUsed clears
        // only afterwards, so it is waited for.
        QVERIFY(!heldAtEnd);
        QTRY_VERIFY(!converter->ThreadUsed());
        QVERIFY(allOnMain);
        // Three pages show that the ignored requests, FOne's included, did not replace the
        // worker's run.
        QCOMPARE(converter->GSDisplay->PageCount(), 3);
        QCOMPARE(texts.first(), QStringLiteral("---  Debug Init Parameters  ---\r\n"));
        QCOMPARE(texts.last(), GS_CONVERT_FINISHED + QStringLiteral("\r\n"));
        QCOMPARE(texts.filter(QStringLiteral("SetParam: ")).last(),
                 QStringLiteral("SetParam: ") + FThree + QStringLiteral("\r\n"));
        // A short wait shows that no second end event follows from the requests that did nothing.
        QTest::qWait(50);
        QCOMPARE(afterExecute, 1);
    }

    // InitWithArgsStart accepts an empty list and the refusal happens on the worker. There it is
    // relayed to OnStdError with the worker's prefix, it sets the code to -1, and the end event is
    // still raised once.
    void threadedEmptyListIsReported() {
        TGS_Api api;
        QStringList errors;
        int afterExecute = 0;
        api.OnStdError = [&](const QString& text) { errors.append(text); };
        api.OnAfterExecute = [&](TGS_Api*) { ++afterExecute; };
        QVERIFY(api.InitWithArgsStart({}));
        QTRY_COMPARE_WITH_TIMEOUT(afterExecute, 1, 10000);
        QCOMPARE(errors, QStringList{QStringLiteral("Error on TGS_ApiThread.Execute: Error(-1010) "
                                                    "on InitWithArgs: No parameters set, "
                                                    "operation canceled")});
        QCOMPARE(api.LastErrorCode(), -1);
    }

    void converterFreedFromItsEndEvent_data() {
        QTest::addColumn<bool>("threaded");
        QTest::newRow("calling thread") << false;
        QTest::newRow("worker") << true;
    }

    // In both modes the end handler frees the converter that raised it, so the run must not touch
    // the object once the handler returns.
    void converterFreedFromItsEndEvent() {
        QFETCH(bool, threaded);
        auto converter = MakeConverter(QStringLiteral("display"));
        bool freed = false;
        converter->OnAfterExecute = [&](TGS_Api*) {
            // The single page of FOne is checked before freeing.
            QCOMPARE(converter->GSDisplay->PageCount(), 1);
            converter.reset();
            freed = true;
        };
        converter->ToPdf(FOne, QString(), threaded);
        QTRY_VERIFY_WITH_TIMEOUT(freed, 30000);
        QTest::qWait(100); // the worker's last steps must not touch the freed object
    }

    // Freeing the converter right after starting the worker must keep the run from raising its end
    // event; after the wait the handler has still not been called.
    void converterFreedWhileTheWorkerRuns() {
        auto converter = MakeConverter(QStringLiteral("display"));
        int afterExecute = 0;
        converter->OnAfterExecute = [&](TGS_Api*) { ++afterExecute; };
        QVERIFY(converter->ToPdf(FThree, QString(), true));
        converter.reset();
        QTest::qWait(100);
        QCOMPARE(afterExecute, 0);
    }

    // A synchronous run started from the end handler of a threaded run. The counter keeps the
    // nested run's own end event, the second, from starting another run. The third event comes
    // from the threaded run started at the end.
    void synchronousRunFromTheEndHandler() {
        auto converter = MakeConverter(QStringLiteral("display"));
        int ended = 0;
        bool nestedResult = false;
        QString nestedErrors;
        int nestedPages = -1;
        converter->OnAfterExecute = [&](TGS_Api*) {
            if (++ended > 1)
                return;
            // The worker has finished but is still waiting for this handler to return.
            nestedResult = converter->ToPdf(FOne, QString(), false);
            nestedErrors = converter->LastErrors();
            nestedPages = converter->GSDisplay->PageCount();
        };
        QVERIFY(converter->ToPdf(FThree, QString(), true));
        QTRY_COMPARE_WITH_TIMEOUT(ended, 2, 20000);
        // The nested run must succeed, with its error texts shown otherwise, and it must leave
        // FOne's single page.
        QVERIFY2(nestedResult, qPrintable(nestedErrors));
        QCOMPARE(nestedPages, 1);
        QTRY_VERIFY(!converter->ThreadUsed());
        // One closing line, the nested run's: the worker run's logs were cleared by it.
        QCOMPARE(converter->StdOutLog().count(GS_CONVERT_FINISHED), 1);
        QCOMPARE(converter->StdOutLog().last(), GS_CONVERT_FINISHED);
        QCOMPARE(converter->GSDisplay->PageCount(), 1);
        // The worker is free again for the next run.
        QVERIFY(converter->ToPdf(FThree, QString(), true));
        QTRY_COMPARE_WITH_TIMEOUT(ended, 3, 30000);
        QCOMPARE(converter->GSDisplay->PageCount(), 3);
    }

    void freedFromARelayedTextHandler_data() {
        QTest::addColumn<bool>("errorText");
        QTest::newRow("output text") << false;
        QTest::newRow("error text") << true;
    }

    // Frees the converter from a text handler raised on the main thread while the worker still
    // runs. The watchdog aborts the program if freeing blocks for 30 seconds, instead of leaving
    // the test to hang. After the converter is freed, no end event may arrive.
    void freedFromARelayedTextHandler() {
        QFETCH(bool, errorText);
        // Not a PDF: Ghostscript runs it as PostScript and writes its error text.
        const QString notPdf = FDir.filePath(QStringLiteral("notes.pdf"));
        QVERIFY(gsfixtures::WriteFile(notPdf, "this is not a PDF file\n"));
        auto converter = MakeConverter(QStringLiteral("display"));
        bool freed = false;
        int afterExecute = 0;
        const TGSEvent_Std freeIt = [&](const QString&) {
            if (!converter)
                return;
            const testsupport::TWatchdog watchdog(std::chrono::seconds(30),
                                                  "freeing a converter from its text handler");
            converter.reset();
            freed = true;
        };
        (errorText ? converter->OnStdError : converter->OnStdOut) = freeIt;
        converter->OnAfterExecute = [&](TGS_Api*) { ++afterExecute; };
        QVERIFY(converter->ToPdf(errorText ? notPdf : FThree, QString(), true));
        QTRY_VERIFY_WITH_TIMEOUT(freed, 30000);
        QTest::qWait(100);
        QCOMPARE(afterExecute, 0);
    }

    void derivedPartsOutliveTheWorker_data() {
        QTest::addColumn<bool>("pdfConverter");
        QTest::newRow("PDF converter") << true;
        QTest::newRow("converter") << false;
    }

    // Checks that freeing a converter waits for the worker before the derived class's members are
    // gone. The main thread frees the converter while a handler on the worker reads the user
    // parameters and, for the PDF converter, Params.
    void derivedPartsOutliveTheWorker() {
        QFETCH(bool, pdfConverter);
        std::unique_ptr<TGS_Converter> converter;
        TGS_PdfConverter* pdf = nullptr;
        if (pdfConverter) {
            auto made = MakeConverter(QStringLiteral("display"));
            pdf = made.get();
            converter = std::move(made);
        } else {
            converter = std::make_unique<TGS_Converter>();
        }
        const QStringList userParams{QStringLiteral("-dQUIET")};
        converter->SetUserParams(&userParams);
        QSemaphore started;
        QSemaphore freeing;
        QString seen;
        // Raised on the worker while the main thread frees the converter: what the derived
        // classes own must still be there.
        converter->OnAfterInitWithArgs = [&](TGS_Api* sender) {
            started.release();
            freeing.acquire();
            QThread::msleep(200); // the main thread is inside the destructor by now
            // Once a derived class's destructor has finished, the object's dynamic type is its
            // base, so this cast fails if freeing did not wait for the worker.
            auto* still = dynamic_cast<TGS_Converter*>(sender);
            if (!still) {
                seen = QStringLiteral("no longer a converter");
                return;
            }
            seen = still->UserParams().join(u' ');
            if (pdf)
                seen += u' ' + pdf->Params->Device;
        };
        // The PDF converter starts through ToPdf. The plain converter is given the null device's
        // switches directly, with true for the worker.
        if (pdf)
            QVERIFY(pdf->ToPdf(FOne, QString(), true));
        else
            QVERIFY(converter->InitWithArgs(kNullSwitches + QStringList{FOne}, true));
        // qWaitFor keeps the event loop running until the worker reaches the handler. Only then is
        // freeing released, so the handler sleeps while reset runs.
        QVERIFY(QTest::qWaitFor([&] { return started.tryAcquire(); }, 30000));
        freeing.release();
        // The comparison below relies on reset returning only after the handler has written seen.
        converter.reset();
        QCOMPARE(seen, pdf ? QStringLiteral("-dQUIET display") : QStringLiteral("-dQUIET"));
    }

private:
    // FDir holds the generated PDFs for the whole test run; FThree and FOne are their paths.
    QTemporaryDir FDir;
    QString FThree;
    QString FOne;
};

// QTEST_MAIN provides the application whose event loop delivers the relayed texts and end events.
QTEST_MAIN(TestGsConverter)
#include "tst_gs_converter.moc"
