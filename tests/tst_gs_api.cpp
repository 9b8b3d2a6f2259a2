// The API object with the real libgs.so.10: locating the library, the revision check, output,
// error and input handling, the instance's life, run operations, the callout and device list.
#include "gs/GS_Api.h"
#include "gs/GS_Dll.h"
#include "tests/support/GsFixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The folder that holds libgs.so.10 on this machine.
QString LibraryFolder() {
    // Searches these folders in order and answers the first that holds libgs.so.10. An empty
    // string means none does, and libraryLocation then fails before its rows are used.
    const QStringList candidates{
        QStringLiteral("/usr/lib/x86_64-linux-gnu"), QStringLiteral("/usr/lib/aarch64-linux-gnu"),
        QStringLiteral("/usr/lib64"), QStringLiteral("/usr/lib"), QStringLiteral("/usr/local/lib")};
    for (const QString& folder : candidates)
        if (QFileInfo::exists(folder + QStringLiteral("/libgs.so.10")))
            return folder;
    return QString();
}

// A revision record whose number the test chooses.
class FakeRevision : public TGS_Revision {
public:
    // The base constructor runs first with the real API. Assigning FRevision afterwards replaces
    // the revision it holds, so FormatRevision and CheckRevision work on the number a row chooses.
    FakeRevision(TGS_Api* api, int32_t revision)
        : TGS_Revision(api) {
        FRevision = revision;
    }
};

// Quiet start, no display device and no pause between pages: enough for the interpreter to start
// and run PostScript without drawing anything.
const QStringList kNoDisplay{QStringLiteral("-q"), QStringLiteral("-dNODISPLAY"),
                             QStringLiteral("-dNOPAUSE")};

// Feeds each chunk to the C-level output callback as Ghostscript would, with the API object as
// handle, and returns the texts the chosen handler received. When a callback reports fewer bytes
// used than it was given, the result is a single line naming both counts. The caller's comparison
// then shows that mismatch instead of the events.
QStringList Received(const QStringList& chunks, TGS_Api& api, bool toStdErr) {
    QStringList events;
    (toStdErr ? api.OnStdError : api.OnStdOut) = [&](const QString& text) { events.append(text); };
    for (const QString& chunk : chunks) {
        const QByteArray bytes = chunk.toUtf8();
        const int used = (toStdErr ? GSStdErr : GSStdOut)(&api, bytes.constData(),
                                                          static_cast<int>(bytes.size()));
        if (used != bytes.size())
            return {QStringLiteral("callback consumed %1 of %2 bytes").arg(used).arg(bytes.size())};
    }
    return events;
}

} // namespace

// QtTest runs the private slots in the order they are declared, and each _data slot feeds the rows
// of the test of the same name.
class TestGsApi : public QObject {
    Q_OBJECT

private slots:
    // Runs first: nothing of Ghostscript is loaded until an API object is made.
    void libraryIsLoadedOnFirstUse() {
        // /proc/self/maps lists every file mapped into this process, so the library shows up there
        // as soon as it is loaded.
        const auto loaded = [] {
            QFile maps(QStringLiteral("/proc/self/maps"));
            return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libgs.so");
        };
        // Holds only while no API object has been made in this process, which is why this test
        // must stay the first slot.
        QVERIFY(!loaded());
        const TGS_Api api;
        QVERIFY(loaded());
    }

    // Each row pairs the folder given to the constructor with the DllPath it must end up with.
    // Empty or blank-only means the system's own search and an empty DllPath. Otherwise the folder
    // is trimmed and ends with exactly one slash, so "  /usr/lib " gives "/usr/lib/".
    void libraryLocation_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("dllPath");
        const QString lib = LibraryFolder();
        QTest::newRow("system search") << QString() << QString();
        QTest::newRow("blanks only count as no folder") << QStringLiteral("   ") << QString();
        QTest::newRow("folder") << lib << lib + u'/';
        QTest::newRow("trailing slash") << lib + u'/' << lib + u'/';
        QTest::newRow("blanks around")
            << QStringLiteral("  ") + lib + QStringLiteral(" ") << lib + u'/';
    }

    void libraryLocation() {
        QFETCH(QString, folder);
        QFETCH(QString, dllPath);
        // Without an installed library, the rows built from LibraryFolder hold just "/" and would
        // fail with a confusing comparison.
        QVERIFY2(!LibraryFolder().isEmpty(), "libgs.so.10 is not installed");
        TGS_Api api(folder);
        QCOMPARE(api.DllPath(), dllPath);
        // A non-null instance shows that the library was loaded from that path and an interpreter
        // instance was created.
        QVERIFY(api.Instance());
    }

    // The trailing blank is trimmed before the path is built. The message therefore names the
    // folder as QTemporaryDir gives it, followed by /libgs.so.10.
    void missingLibraryFolderFails() {
        QTemporaryDir empty;
        try {
            TGS_Api api(empty.path() + QStringLiteral(" "));
            QFAIL("an API object without its library was created");
        } catch (const EFileNotFoundException& error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                     QStringLiteral("couldn't find the Ghostscript Dll at ") + empty.path() +
                         QStringLiteral("/libgs.so.10"));
        }
    }

    // Checks the loaded library against the gs command on the PATH. Both must come from the same
    // Ghostscript installation for the revision texts to match.
    void realRevisionIsAccepted() {
        TGS_Api api;
        const TGS_Revision* revision = api.Revision();
        QVERIFY(revision);
        QVERIFY(revision->Revision() >= GS_MINIMUM_REVISION);
        QVERIFY(!revision->Product().isEmpty());
        QVERIFY(revision->RevisionDate() > 20000000);
        QProcess gs;
        gs.start(QStringLiteral("gs"), {QStringLiteral("--version")});
        QVERIFY(gs.waitForFinished());
        // RevisionStr must equal what gs --version prints, trimmed of its line end.
        QCOMPARE(revision->RevisionStr(), QString::fromLatin1(gs.readAll()).trimmed());
    }

    // FormatRevision splits the number into three parts: the major (value / 1000), two zero-padded
    // digits ((value % 1000) / 10) and a last digit (value % 10). 10031 gives 10, 03 and 1, so
    // "10.03.1". The rows also pin the minimum CheckRevision accepts between 9499 and 9500.
    void revisionFormatAndMinimum_data() {
        QTest::addColumn<int>("revision");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("supported");
        QTest::newRow("9499") << 9499 << "9.49.9" << false;
        QTest::newRow("9500") << 9500 << "9.50.0" << true;
        QTest::newRow("9561") << 9561 << "9.56.1" << true;
        QTest::newRow("two-digit major") << 10031 << "10.03.1" << true;
        QTest::newRow("10100") << 10100 << "10.10.0" << true;
    }

    void revisionFormatAndMinimum() {
        QFETCH(int, revision);
        QFETCH(QString, text);
        QFETCH(bool, supported);
        // TGS_Revision needs an API object, so a real one is made even though only the fake's
        // number is examined.
        TGS_Api api;
        const FakeRevision fake(&api, revision);
        QCOMPARE(fake.FormatRevision(), text);
        if (supported) {
            // A supported number must not throw; any exception here fails the test.
            fake.CheckRevision();
        } else {
            try {
                fake.CheckRevision();
                QFAIL("an unsupported revision was accepted");
            } catch (const std::runtime_error& error) {
                QCOMPARE(QString::fromUtf8(error.what()),
                         QStringLiteral("This Ghostscript version is not supported by the API"));
            }
        }
    }

    // Rows: the chunks passed to GSStdOut one by one, then StdOutLog, the texts OnStdOut receives
    // and LastErrorList. Each chunk begins a new log line and every line feed inside it starts
    // another, so "ab" then "cd\nef" log ab, cd and ef. A closing line feed adds no empty entry.
    // The handler gets each chunk with its line feeds turned into "\r\n".
    void outputChunks_data() {
        QTest::addColumn<QStringList>("chunks");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("one line") << QStringList{"abc\n"} << QStringList{"abc"}
                                  << QStringList{"abc\r\n"} << QStringList{};
        QTest::newRow("every chunk starts a line")
            << QStringList{"ab", "cd\nef"} << QStringList{"ab", "cd", "ef"}
            << QStringList{"ab", "cd\r\nef"} << QStringList{};
        QTest::newRow("empty line kept") << QStringList{"a\n\nb\n"} << QStringList{"a", "", "b"}
                                         << QStringList{"a\r\n\r\nb\r\n"} << QStringList{};
        // A chunk containing the lowercase word error is copied unchanged, line feed included,
        // into the error list; "Error" with a capital is not matched.
        QTest::newRow("error text joins the error list")
            << QStringList{"an error here\n"} << QStringList{"an error here"}
            << QStringList{"an error here\r\n"} << QStringList{"an error here\n"};
        QTest::newRow("capital Error is not looked for")
            << QStringList{"Error: x"} << QStringList{"Error: x"} << QStringList{"Error: x"}
            << QStringList{};
    }

    // Text on standard output may fill the error list, but LastErrorCode stays 0 in every row.
    void outputChunks() {
        QFETCH(QStringList, chunks);
        QFETCH(QStringList, log);
        QFETCH(QStringList, events);
        QFETCH(QStringList, errors);
        TGS_Api api;
        QCOMPARE(Received(chunks, api, false), events);
        QCOMPARE(api.StdOutLog(), log);
        QCOMPARE(api.LastErrorList(), errors);
        QCOMPARE(api.LastErrorCode(), 0);
    }

    // Chunks on the error stream. A pair of line feeds reaches OnStdError as "\r\r\n", while the
    // error list keeps the raw text. A lone ": " and chunks that begin with the library's product
    // name or revision text raise no event and add nothing to the error list.
    void errorChunks_data() {
        QTest::addColumn<QString>("chunk");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("line feed pairs")
            << "x\n\ny" << QStringList{"x\r\r\ny"} << QStringList{"x\n\ny"};
        QTest::newRow("separator alone") << ": " << QStringList{} << QStringList{};
        QTest::newRow("product banner")
            << "{product}: Unrecoverable error" << QStringList{} << QStringList{};
        QTest::newRow("revision text") << "{revision} more" << QStringList{} << QStringList{};
    }

    void errorChunks() {
        QFETCH(QString, chunk);
        QFETCH(QStringList, events);
        QFETCH(QStringList, errors);
        TGS_Api api;
        // The product and revision texts differ between machines, so the placeholders are filled
        // from the loaded library.
        chunk.replace(QLatin1String("{product}"), api.Revision()->Product());
        chunk.replace(QLatin1String("{revision}"), api.Revision()->RevisionStr());
        QCOMPARE(Received({chunk}, api, true), events);
        QCOMPARE(api.LastErrorList(), errors);
        QCOMPARE(api.LastErrorCode(), 0);
    }

    // GSStdIn answers that no input is available. It returns 0 bytes, writes a terminating zero at
    // the start of the buffer, logs one empty request and raises OnStdIn with an empty string. The
    // buffer starts filled with x so that the written zero is visible.
    void inputRequestGetsNoInput() {
        TGS_Api api;
        QStringList requests;
        api.OnStdIn = [&](const QString& text) { requests.append(text); };
        char buffer[8] = "xxxxxxx";
        QCOMPARE(GSStdIn(&api, buffer, sizeof(buffer)), 0);
        QCOMPARE(buffer[0], '\0');
        QCOMPARE(api.StdInLog(), QStringList{QString()});
        QCOMPARE(requests, QStringList{QString()});
    }

    // Without a handler GSPoll answers 0. With one it returns the handler's value, and the 7 or -7
    // shows the handler got this API as sender. An exception from the handler becomes a negative
    // result instead of passing out through the C callback.
    void pollAnswersWithTheEvent() {
        TGS_Api api;
        QCOMPARE(GSPoll(&api), 0);
        api.OnPoll = [&](TGS_Api* sender) { return sender == &api ? 7 : -7; };
        QCOMPARE(GSPoll(&api), 7);
        api.OnPoll = [](TGS_Api*) -> int { throw std::runtime_error("poll failed"); };
        QVERIFY(GSPoll(&api) < 0);
    }

    // Traced step by step. An empty message changes nothing, so the code stays 0.
    // ReportError("first", -5) sets the code to -5 and raises OnStdError. StoreError("second", 0)
    // adds the text without an event and leaves -5 in place. LastError is the newest text;
    // LastErrors holds every text, each followed by a line feed.
    void errorReporting() {
        TGS_Api api;
        QStringList events;
        api.OnStdError = [&](const QString& text) { events.append(text); };
        api.ReportError(QString(), -3);
        QCOMPARE(api.LastErrorCode(), 0);
        api.ReportError(QStringLiteral("first"), -5);
        api.StoreError(QStringLiteral("second"), 0);
        QCOMPARE(api.LastError(), QStringLiteral("second"));
        QCOMPARE(api.LastErrorCode(), -5);
        QCOMPARE(api.LastErrors(), QStringLiteral("first\nsecond\n"));
        QCOMPARE(events, QStringList{QStringLiteral("first")});
        // ReportGSError and SetLastGSError store the numeric value of the named Ghostscript error,
        // -12 and -100 here. IsError compares a code with a named error: -101 matches
        // gs_error_Quit, -100 does not.
        api.ReportGSError(QStringLiteral("third"), gs::gs_error_ioerror);
        QCOMPARE(api.LastErrorCode(), -12);
        api.SetLastGSError(gs::gs_error_Fatal);
        QCOMPARE(api.LastErrorCode(), -100);
        QVERIFY(api.IsError(-101, gs::gs_error_Quit));
        QVERIFY(!api.IsError(-100, gs::gs_error_Quit));
        // ClearLogs resets the code and both error texts together.
        api.ClearLogs();
        QCOMPARE(api.LastErrorCode(), 0);
        QVERIFY(api.LastError().isEmpty());
        QVERIFY(api.LastErrors().isEmpty());
    }

    // An empty list is refused with an exception before Ghostscript is started, carrying -1010 and
    // the operation's name. Afterwards the instance is not marked as ended. Run calls are still
    // refused with -1, because no interpreter was started.
    void emptyArgumentListIsRefused() {
        TGS_Api api;
        try {
            api.InitWithArgs({});
            QFAIL("no exception");
        } catch (const EGS_ApiException& error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                     QStringLiteral("Error(-1010) on InitWithArgs: No parameters set, operation "
                                    "canceled"));
        }
        QVERIFY(!api.GSExit());
        int32_t exitCode = 0;
        QCOMPARE(api.RunString(QStringLiteral("1 pop"), 0, exitCode), -1);
    }

    // The second argument as ToAnsiArgs encodes it. Under UTF-8, ü is two bytes; under UTF-16LE,
    // every character is two bytes, low byte first.
    void argumentVector_data() {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("UTF-8") << int(gs::GS_ARG_ENCODING_UTF8) << QByteArray("-s\xC3\xBC");
        // Two zero bytes end a UTF-16 string: one stored, then the one every QByteArray has.
        QTest::newRow("UTF-16LE") << int(gs::GS_ARG_ENCODING_UTF16LE)
                                  << QByteArray("-\0s\0\xFC\0\0", 7);
    }

    // Two arguments give three entries: the given ones start at index 1, after a leading entry
    // added by ToAnsiArgs.
    void argumentVector() {
        QFETCH(int, encoding);
        QFETCH(QByteArray, encoded);
        TGS_Api api;
        api.SetArgumentEncoding(static_cast<gs::GS_ARG_ENCODING>(encoding));
        gs::TAnsiStringArray args =
            api.ToAnsiArgs({QStringLiteral("-s\u00FC"), QStringLiteral("b")});
        QCOMPARE(args.size(), size_t{3});
        QCOMPARE(args.at(1), encoded);
        // ToArgv's pointers are the data pointers of the byte arrays themselves, so the
        // TAnsiStringArray must outlive the argument vector.
        const gs::PArgv argv = api.ToArgv(args);
        QCOMPARE(argv.size(), size_t{3});
        QCOMPARE(argv.at(0), args.at(0).data());
        QCOMPARE(argv.at(2), args.at(2).data());
    }

    // The rows show QuoteParam's rules. With an equals sign, only the value after the first one is
    // quoted, so the later "=" in "c=d.pdf" stays inside the quotes. Inner quotes are doubled.
    // Text with a blank but no equals sign is quoted whole unless it starts with a dash. Text
    // without a blank is returned unchanged.
    void quoteParam_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("no blank") << "-sDEVICE=display"
                                  << "-sDEVICE=display";
        QTest::newRow("value with blank and equals") << "-sOutputFile=/a b/c=d.pdf"
                                                     << "-sOutputFile=\"/a b/c=d.pdf\"";
        QTest::newRow("quotes doubled") << "x=say \"hi\" now"
                                        << "x=\"say \"\"hi\"\" now\"";
        QTest::newRow("file name") << "/my files/a.pdf"
                                   << "\"/my files/a.pdf\"";
        QTest::newRow("switch without equals") << "-dA B"
                                               << "-dA B";
    }

    void quoteParam() {
        QFETCH(QString, text);
        QFETCH(QString, quoted);
        QCOMPARE(TGS_Api::QuoteParam(text), quoted);
    }

    // The file name holds a blank, so the debug command line must show it quoted. With both debug
    // switches on, StdOutLog starts with the parameter block and then the command line, each
    // between its marker lines. The display device's start, the exit line and the text the
    // PostScript printed come later in the log.
    void debugCommandLine() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("with blank.ps"));
        QVERIFY(gsfixtures::WriteFile(file, "(ran) print\n"));
        TGS_Api api;
        api.SetDebug(true);
        api.SetDebugShowCmdArgs(true);
        // The display device opens only with a format it knows.
        QVERIFY(api.InitWithArgs(
            {QStringLiteral("-sDEVICE=display"), QStringLiteral("-dDisplayFormat=198660"), file}));
        // The debug command line begins with this fixed program name, then the parameters in
        // order, the file name in quotes.
        const QString commandLine =
            QStringLiteral("gswin64c.exe -sDEVICE=display -dDisplayFormat=198660 \"") + file + u'"';
        QCOMPARE(api.DebugLastCmdArgs(), commandLine);
        const QStringList log = api.StdOutLog();
        const QStringList expectedStart{QStringLiteral("---  Debug Init Parameters  ---"),
                                        QStringLiteral("SetParam: -sDEVICE=display"),
                                        QStringLiteral("SetParam: -dDisplayFormat=198660"),
                                        QStringLiteral("SetParam: ") + file,
                                        QStringLiteral("--- END ---"),
                                        QStringLiteral("--- CMD Args ---"),
                                        commandLine,
                                        QStringLiteral("--- CMD Args END ---")};
        QCOMPARE(log.mid(0, expectedStart.size()), expectedStart);
        QVERIFY(log.contains(QStringLiteral("TGSDisplay: Display structure initialized")));
        QVERIFY(log.contains(QStringLiteral("gsapi_exit called succesfully")));
        QVERIFY(std::any_of(log.begin(), log.end(),
                            [](const QString& line) { return line.contains(u"ran"); }));
    }

    void runOperationsNeedAnOpenInterpreter_data() {
        QTest::addColumn<bool>("noExit");
        QTest::newRow("NoExit on") << true;
        QTest::newRow("NoExit off") << false;
    }

    // With NoExit on, InitWithArgs leaves the interpreter open, so each run call answers 0. The
    // pieces given to RunStringContinue, "(thr" of 4 characters and "ee) print" of 9, join into
    // "(three) print", though each piece answers -106. With NoExit off, InitWithArgs already ended
    // the instance, so every call answers -1 and sets the error text checked below.
    void runOperationsNeedAnOpenInterpreter() {
        QFETCH(bool, noExit);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("part.ps"));
        QVERIFY(gsfixtures::WriteFile(file, "(file) print\n"));
        TGS_Api api;
        api.SetNoExit(noExit);
        QVERIFY(api.InitWithArgs(kNoDisplay));
        QCOMPARE(api.GSExit(), !noExit);
        const int32_t expected = noExit ? 0 : -1;
        int32_t exitCode = 0;
        QCOMPARE(api.RunString(QStringLiteral("(one) print"), 0, exitCode), expected);
        QCOMPARE(api.RunFile(file, 0, exitCode), expected);
        // Only the first 11 characters, "(two) print", are run; the rest of the string never
        // reaches the interpreter.
        QCOMPARE(api.RunStringWithLength(QStringLiteral("(two) print trailing"), 11, 0, exitCode),
                 expected);
        QCOMPARE(api.RunStringBegin(0, exitCode), expected);
        QCOMPARE(api.RunStringContinue(QStringLiteral("(thr"), 4, 0, exitCode), noExit ? -106 : -1);
        QCOMPARE(api.RunStringContinue(QStringLiteral("ee) print"), 9, 0, exitCode),
                 noExit ? -106 : -1);
        QCOMPARE(api.RunStringEnd(0, exitCode), expected);
        if (noExit) {
            api.Exit(); // flushes Ghostscript's output
            QVERIFY(api.GSExit());
            // The printed texts arrive without separators, in call order: one, file, two, three.
            QCOMPARE(api.StdOutLog().join(QString()), QStringLiteral("onefiletwothree"));
        } else {
            QCOMPARE(api.LastError(), QStringLiteral("RunString* operations have to be called "
                                                     "after InitWithArgs and before Exit"));
            QCOMPARE(api.LastErrorCode(), -1);
        }
    }

    // An error in the PostScript comes back as the run's result and as LastErrorCode, but leaves
    // the interpreter open. quit answers 0 and ends it, so GSExit turns true.
    void runResultsThatEndTheInterpreter_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("ended");
        QTest::newRow("PostScript error passes through") << "nosuchname" << -21 << false;
        QTest::newRow("quit ends the interpreter") << "quit" << 0 << true;
    }

    void runResultsThatEndTheInterpreter() {
        QFETCH(QString, program);
        QFETCH(int, result);
        QFETCH(bool, ended);
        TGS_Api api;
        api.SetNoExit(true);
        QVERIFY(api.InitWithArgs(kNoDisplay));
        int32_t exitCode = 0;
        QCOMPARE(api.RunString(program, 0, exitCode), result);
        QCOMPARE(api.GSExit(), ended);
        QCOMPARE(api.LastErrorCode(), result);
    }

    // gsapi_set_arg_encoding refuses this value, so InitWithArgs fails. The message names that
    // call, its negative code is left unchecked between the prefix and suffix, and LastErrorCode
    // becomes -1.
    void refusedEncodingIsReported() {
        TGS_Api api;
        api.SetArgumentEncoding(static_cast<gs::GS_ARG_ENCODING>(7));
        QVERIFY(!api.InitWithArgs(kNoDisplay));
        QVERIFY(api.LastError().startsWith(QLatin1String("Error InitWithArgs: Error(-")));
        QVERIFY(api.LastError().endsWith(QLatin1String(") on gsapi_set_arg_encoding: ")));
        QCOMPARE(api.LastErrorCode(), -1);
        QVERIFY(!api.GSExit());
        // The interpreter never started: running now would crash Ghostscript.
        int32_t exitCode = 0;
        QCOMPARE(api.RunString(QStringLiteral("(x) print"), 0, exitCode), -1);
        // The next run starts over on a fresh instance.
        api.SetArgumentEncoding(gs::GS_ARG_ENCODING_UTF8);
        QVERIFY(api.InitWithArgs(kNoDisplay));
    }

    // A quit in the -c program ends the interpreter during InitWithArgs. That counts as success
    // with code 0, and the later Exit does not call gsapi_exit a second time, as the single debug
    // line shows.
    void quitDuringInitIsSuccess() {
        TGS_Api api;
        api.SetDebug(true);
        QVERIFY(api.InitWithArgs(kNoDisplay +
                                 QStringList{QStringLiteral("-c"), QStringLiteral("quit")}));
        QCOMPARE(api.LastErrorCode(), 0);
        QVERIFY(api.GSExit());
        api.Exit();
        QCOMPARE(api.StdOutLog().count(QStringLiteral("gsapi_exit called succesfully")), 1);
    }

    // OnAfterInitWithArgs is raised before OnAfterExecute, each with this API as sender. The
    // second run raises both again, giving four entries.
    void eventsOfARun() {
        TGS_Api api;
        QStringList order;
        api.OnAfterInitWithArgs = [&](TGS_Api* sender) {
            order.append(sender == &api ? QStringLiteral("init") : QStringLiteral("?"));
        };
        api.OnAfterExecute = [&](TGS_Api* sender) {
            order.append(sender == &api ? QStringLiteral("execute") : QStringLiteral("?"));
        };
        QVERIFY(api.InitWithArgs(kNoDisplay));
        QCOMPARE(order, QStringList({QStringLiteral("init"), QStringLiteral("execute")}));
        QVERIFY(api.GSExit());
        // A second run makes a fresh instance, so it is not refused as ended.
        QVERIFY(api.InitWithArgs(kNoDisplay));
        QCOMPARE(order.size(), 4);
    }

    // GSCallout answers 0 for the device name "display", matched exactly, with request 0. A
    // different id, another name and a null name are each answered -1.
    void calloutAnswersTheDisplayOnly_data() {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("result");
        QTest::newRow("display, request 0") << QByteArray("display") << 0 << 0;
        QTest::newRow("display, legacy request") << QByteArray("display") << 1 << -1;
        QTest::newRow("other device") << QByteArray("displayx") << 0 << -1;
        QTest::newRow("no device name") << QByteArray() << 0 << -1;
    }

    void calloutAnswersTheDisplayOnly() {
        QFETCH(QByteArray, device);
        QFETCH(int, id);
        QFETCH(int, result);
        TGS_Api api;
        gs::gs_display_get_callback_t reply{};
        const char* name = device.isNull() ? nullptr : device.constData();
        // On success the reply carries the API's display callback table and the display object as
        // the handle passed back with it. On refusal the reply stays zeroed.
        QCOMPARE(GSCallout(api.Instance(), &api, name, id, sizeof(reply), &reply), result);
        if (result == 0) {
            QCOMPARE(reply.callback, api.GSDisplay->Callback());
            QCOMPARE(reply.caller_handle, static_cast<void*>(api.GSDisplay.get()));
            // The table's declared size and major version are fixed values. It provides a page
            // handler and leaves the memory allocation entry empty.
            QCOMPARE(reply.callback->size, 120);
            QCOMPARE(reply.callback->version_major, 3);
            QVERIFY(reply.callback->display_page && !reply.callback->display_memalloc);
        } else {
            QCOMPARE(reply.callback, nullptr);
        }
        // A null handle is refused even for the display device, as there is no API object to
        // answer from.
        QCOMPARE(GSCallout(api.Instance(), nullptr, "display", 0, sizeof(reply), &reply), -1);
    }

    // The default device list comes from the library and is not empty here. Setting a new list
    // leaves LastErrorCode at 0.
    void defaultDeviceList() {
        TGS_Api api;
        const QStringList* devices = api.DefaultDeviceList();
        QVERIFY(devices);
        QVERIFY(!devices->isEmpty());
        QCOMPARE(api.LastErrorCode(), 0);
        api.SetDefaultDeviceList({QStringLiteral("bbox"), QStringLiteral("nullpage")});
        QCOMPARE(api.LastErrorCode(), 0);
        // Asked for no device, Ghostscript opens the first one of the list it was given (its
        // own first device here needs an X display).
        QVERIFY(api.InitWithArgs({QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"),
                                  QStringLiteral("-dBATCH"), QStringLiteral("-c"),
                                  QStringLiteral("currentpagedevice /OutputDevice get ==")}));
        // On failure the message shows the whole log joined with bars, followed by the error
        // texts.
        QVERIFY2(api.StdOutLog().contains(QStringLiteral("/bbox")),
                 qPrintable(api.StdOutLog().join(u'|') + api.LastErrors()));
    }
};

// No widgets are needed, so the test runs under a core application.
QTEST_GUILESS_MAIN(TestGsApi)
#include "tst_gs_api.moc"
