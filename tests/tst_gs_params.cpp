// Parameter sets: the switches they append and their order, the screen's display format,
// Clear, the PDF/A and PDF/X rules, the path helpers.
#include "gs/GS_Errors.h"
#include "gs/GS_ParameterTypes.h"
#include "tests/support/GsFixtures.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// A parameter set on a screen the test chooses; counts how often the screen is asked.
class OnScreen : public TPDFAXParams {
public:
    // Depth and Dpi are what QueryScreen reports in place of a real screen; the defaults 32 and 96
    // yield the format 198788 and the resolution 96 that the display rows below expect.
    int Depth = 32;
    int Dpi = 96;
    // Mutable because QueryScreen is const; each query adds one, so a test can prove the screen
    // was asked once or never.
    mutable int Asked = 0;

protected:
    // Hands back the test's depth and dpi instead of reading a screen, so the switches for the
    // display device come out the same on any machine.
    void QueryScreen(int& depth, int& dpi) const override {
        ++Asked;
        depth = Depth;
        dpi = Dpi;
    }
};

// Fills an empty list through SetParams and returns it, so each call shows the complete switch
// list from scratch. It takes the base type, so OnScreen's override and TGSDebugParams are both
// reached through it.
QStringList Switches(TGSParams& params) {
    QStringList list;
    params.SetParams(list);
    return list;
}

// The switches a default pdfwrite set appends before anything else; rows add to it, or drop from
// it as "Quiet false" does.
const QStringList kPdfwriteBase{"-dQUIET", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite"};

using Change = std::function<void(TPDFAXParams&)>;

// Runs the action and returns what() of a thrown Error, or "<no error>" when the action returns
// normally. Exceptions of other types pass straight through and fail the test.
template <typename Error> QString MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("<no error>");
}

} // namespace

// Lets QTest data columns carry a Change, which is a std::function.
Q_DECLARE_METATYPE(Change)

class TestGsParams : public QObject {
    Q_OBJECT

private slots:
    // The profile only has to exist: its contents are not a real profile, and the tests below rely
    // on nothing more than the file being present.
    void initTestCase() {
        QVERIFY(FDir.isValid());
        FProfile = FDir.filePath(QStringLiteral("icc/profile.icc"));
        QVERIFY(QDir().mkpath(FDir.filePath(QStringLiteral("icc"))));
        QVERIFY(gsfixtures::WriteFile(FProfile, "not really a profile"));
    }

    // With DisplayFormat and DDpi both 0, the first SetParams asks the screen and stores both
    // answers in the set. The second call after Depth changes yields the same list while Asked
    // stays 1, so the stored values are reused and not asked again.
    void displayAsksTheScreenOnce() {
        OnScreen params;
        params.Device = QStringLiteral("display");
        const QStringList expected{"-dQUIET",
                                   "-dBATCH",
                                   "-dNOPAUSE",
                                   "-sDEVICE=display",
                                   "-dDisplayFormat=198788",
                                   "-dDisplayResolution=96"};
        QCOMPARE(Switches(params), expected);
        QCOMPARE(params.DisplayFormat, 198788);
        QCOMPARE(params.DDpi, 96);
        // By the depth table, a depth of 8 would give 198657; because the list is unchanged, the
        // format stored by the first call is still the one in use.
        params.Depth = 8;
        QCOMPARE(Switches(params), expected);
        QCOMPARE(params.Asked, 1);
    }

    // Each row gives the device, a preset DisplayFormat and DDpi, the exact switches expected, how
    // often the screen must be asked, and both alpha-bit counts.
    void screenIsAskedOnlyForTheDisplay_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("alphaBits"); // text and graphics
        // A non-display device is never given a query, and its zero format and resolution produce
        // no display switches.
        QTest::newRow("pdfwrite") << "pdfwrite" << 0 << 0 << kPdfwriteBase << 0 << 0;
        // The device name is matched without regard to case, because "Display" still triggers the
        // query, yet -sDEVICE carries the name exactly as written.
        QTest::newRow("Display in capitals") << "Display" << 0 << 0
                                             << QStringList{"-dQUIET",
                                                            "-dBATCH",
                                                            "-dNOPAUSE",
                                                            "-sDEVICE=Display",
                                                            "-dDisplayFormat=198788",
                                                            "-dDisplayResolution=96"}
                                             << 1 << 0;
        // A preset format means the screen is not asked at all, so a zero DDpi stays 0 and no
        // resolution switch is written.
        QTest::newRow("caller's format, no resolution")
            << "display" << 198660 << 0
            << QStringList{"-dQUIET", "-dBATCH", "-dNOPAUSE", "-sDEVICE=display",
                           "-dDisplayFormat=198660"}
            << 0 << 0;
        // The alpha-bit switches follow the resolution, and the text switch comes before the
        // graphics switch.
        QTest::newRow("anti-aliased, after the resolution")
            << "display" << 198660 << 150
            << QStringList{"-dQUIET",
                           "-dBATCH",
                           "-dNOPAUSE",
                           "-sDEVICE=display",
                           "-dDisplayFormat=198660",
                           "-dDisplayResolution=150",
                           "-dTextAlphaBits=4",
                           "-dGraphicsAlphaBits=4"}
            << 0 << 4;
        // A format of 0 triggers the query, but the preset 150 dpi wins over the 96 the screen
        // reports.
        QTest::newRow("caller's resolution kept") << "display" << 0 << 150
                                                  << QStringList{"-dQUIET",
                                                                 "-dBATCH",
                                                                 "-dNOPAUSE",
                                                                 "-sDEVICE=display",
                                                                 "-dDisplayFormat=198788",
                                                                 "-dDisplayResolution=150"}
                                                  << 1 << 0;
    }

    void screenIsAskedOnlyForTheDisplay() {
        QFETCH(QString, device);
        QFETCH(int, format);
        QFETCH(int, dpi);
        QFETCH(QStringList, expected);
        QFETCH(int, asked);
        QFETCH(int, alphaBits);
        OnScreen params;
        // Both counts get the same value; at 0 neither switch appears.
        params.TextAlphaBits = params.GraphicsAlphaBits = alphaBits;
        params.Device = device;
        params.DisplayFormat = format;
        params.DDpi = dpi;
        QCOMPARE(Switches(params), expected);
        QCOMPARE(params.Asked, asked);
    }

    // Depths that fall between listed values share a format: 15 matches 24, 5 matches 4, and 0
    // matches 1.
    void formatOfScreenDepth_data() {
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("format");
        QTest::newRow("32") << 32 << 198788;
        QTest::newRow("24") << 24 << 198660;
        QTest::newRow("16") << 16 << 204801;
        QTest::newRow("15") << 15 << 198660;
        QTest::newRow("8") << 8 << 198657;
        QTest::newRow("5") << 5 << 197633;
        QTest::newRow("4") << 4 << 197633;
        QTest::newRow("1") << 1 << 196865;
        QTest::newRow("0") << 0 << 196865;
    }

    // Compares the static mapping with InitDisplayFormat, which reaches the same mapping through
    // QueryScreen, so the two paths cannot drift apart.
    void formatOfScreenDepth() {
        QFETCH(int, depth);
        QFETCH(int, format);
        QCOMPARE(TGSParams::GetDisplayFormat(depth), format);
        OnScreen params;
        params.Depth = depth;
        params.InitDisplayFormat();
        QCOMPARE(params.DisplayFormat, format);
    }

    // Here the plain TPDFAXParams is used, so the real primary screen is asked. The expected
    // resolution is its logical vertical DPI rounded, and the QVERIFY fails when there is no
    // primary screen.
    void realScreenGivesFormatAndResolution() {
        const QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        TPDFAXParams params;
        params.InitDisplayFormat();
        QCOMPARE(params.DisplayFormat, TGSParams::GetDisplayFormat(screen->depth()));
        QCOMPARE(params.DDpi, qRound(screen->logicalDotsPerInchY()));
    }

    // Each row changes a default set and expects the exact list; untouched fields add nothing
    // beyond kPdfwriteBase.
    void pdfSwitches_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("Printed false") << Change([](TPDFAXParams& p) { p.Printed = false; })
                                       << kPdfwriteBase + QStringList{"-dPrinted=false"};
        QTest::newRow("EmbededFonts true") << Change([](TPDFAXParams& p) { p.EmbededFonts = true; })
                                           << kPdfwriteBase + QStringList{"-dEmbedAllFonts=true"};
        // A FirstPage of 0 is written, while -1, the value Clear restores, writes nothing.
        QTest::newRow("FirstPage 0") << Change([](TPDFAXParams& p) { p.FirstPage = 0; })
                                     << kPdfwriteBase + QStringList{"-dFirstPage=0"};
        QTest::newRow("FirstPage -1")
            << Change([](TPDFAXParams& p) { p.FirstPage = -1; }) << kPdfwriteBase;
        // mid(1) removes -dQUIET, leaving -dBATCH as the first switch.
        QTest::newRow("Quiet false")
            << Change([](TPDFAXParams& p) { p.Quiet = false; }) << kPdfwriteBase.mid(1);
        // The colour strategy is written straight after -sDEVICE, before the document switches
        // such as the title.
        QTest::newRow("strategy right after the base switches")
            << Change([](TPDFAXParams& p) {
                   p.ColorConversionStrategy = ccsUnchanged;
                   p.PdfTitle = QStringLiteral("T");
               })
            << kPdfwriteBase +
                   QStringList{"-sColorConversionStrategy=LeaveColorUnchanged", "-sPDFTitle=T"};
        // Every field gets a non-default value so the full output order is pinned down. Quiet,
        // Batch and NoPause set to false remove the first three base switches. The bbox device
        // asks no screen, and the output-condition identifier is written even though PDF/A is off.
        QTest::newRow("every switch, in order")
            << Change([](TPDFAXParams& p) {
                   p.Quiet = p.Batch = p.NoPause = false;
                   p.NoPagePrompt = p.NoPrompt = p.NoSaver = p.ShortErrors = true;
                   p.Device = QStringLiteral("bbox");
                   p.TextAlphaBits = 4;
                   p.GraphicsAlphaBits = 2;
                   p.FontResourceDir = QStringLiteral("/f/");
                   p.GenericResourceDir = QStringLiteral("/g/");
                   p.OutputFile = QStringLiteral("/o.pdf");
                   p.ColorConversionStrategy = ccsGray;
                   p.EmbededFonts = p.NewPdf = p.PdfInfo = p.PdfFitPage = true;
                   p.PdfTitle = QStringLiteral("Title");
                   p.Printed = false;
                   p.UseBleedBox = p.UseTrimBox = p.UseArtBox = p.UseCropBox = true;
                   p.PDFPassword = QStringLiteral("pw");
                   p.ShowAnnots = p.ShowAcroForm = false;
                   p.NoUserUnit = p.RenderTTNotDef = true;
                   p.FirstPage = 2;
                   p.LastPage = 3;
                   p.PageList = QStringLiteral("1,3");
                   p.SubsetFonts = false;
                   p.PDFAOutputConditionIdentifier = QStringLiteral("sRGB");
               })
            << QStringList{"-dNOPAGEPROMPT",
                           "-dNOPROMPT",
                           "-dNOSAVER",
                           "-dSHORTERRORS",
                           "-sDEVICE=bbox",
                           "-dTextAlphaBits=4",
                           "-dGraphicsAlphaBits=2",
                           "-sFontResourceDir=/f/",
                           "-sGenericResourceDir=/g/",
                           "-sOutputFile=/o.pdf",
                           "-sColorConversionStrategy=Gray",
                           "-dEmbedAllFonts=true",
                           "-dNEWPDF",
                           "-dPDFINFO",
                           "-dPDFFitPage",
                           "-sPDFTitle=Title",
                           "-dPrinted=false",
                           "-dUseBleedBox",
                           "-dUseTrimBox",
                           "-dUseArtBox",
                           "-dUseCropBox",
                           "-sPDFPassword=pw",
                           "-dShowAnnots=false",
                           "-dShowAcroForm=false",
                           "-dNoUserUnit",
                           "-dRENDERTTNOTDEF",
                           "-dFirstPage=2",
                           "-dLastPage=3",
                           "-sPageList=1,3",
                           "-dSubsetFonts=false",
                           "-sPDFOutputConditionIdentifier=sRGB"};
    }

    // A fresh set for each row keeps one row's changes out of the next.
    void pdfSwitches() {
        QFETCH(Change, change);
        QFETCH(QStringList, expected);
        TPDFAXParams params;
        change(params);
        QCOMPARE(Switches(params), expected);
    }

    // Columns give PDF/A or PDF/X, the strategy as an int, the switches expected after base and
    // -I, and the error text, which is empty when no error is expected.
    void pdfAAndPdfXSwitches_data() {
        QTest::addColumn<bool>("pdfA");
        QTest::addColumn<int>("strategy");
        QTest::addColumn<QStringList>("tail");
        QTest::addColumn<QString>("error");
        // Profile 2 and PDFA_IGNORE_ERRORS come out as -dPDFA=2 and -dPDFACompatibilityPolicy=1.
        QTest::newRow("PDF/A") << true << int(ccsNone)
                               << QStringList{"-dPDFA=2", "-dPDFACompatibilityPolicy=1"} << "";
        QTest::newRow("PDF/X without strategy")
            << false << int(ccsNone) << QStringList{"-dPDFX"} << "";
        QTest::newRow("PDF/X in CMYK")
            << false << int(ccsCMYK) << QStringList{"-sColorConversionStrategy=CMYK", "-dPDFX"}
            << "";
        // RGB under PDF/X is refused with a std::runtime_error, so no tail is ever produced.
        QTest::newRow("PDF/X in RGB") << false << int(ccsRGB) << QStringList{}
                                      << "ColorConversionStrategy for PDF-X Output has to be "
                                         "Gray or CMYK!";
    }

    void pdfAAndPdfXSwitches() {
        QFETCH(bool, pdfA);
        QFETCH(int, strategy);
        QFETCH(QStringList, tail);
        QFETCH(QString, error);
        TPDFAXParams params;
        // Turning on one mode turns the other off (see pdfAAndPdfXExcludeEachOther), so only one
        // of them is set here.
        pdfA ? params.SetPdfA(true) : params.SetPdfX(true);
        params.SetPDFAProfile(2);
        params.PDFACombatibilityPolicy = PDFA_IGNORE_ERRORS;
        // The strategy travels through the data table as an int and is cast back to the enum here.
        params.ColorConversionStrategy = static_cast<TGSColorConversionStrategy>(strategy);
        params.SetICCProfile(FProfile);
        // After SetICCProfile, the expected -I switch carries the profile's absolute folder
        // followed by a slash.
        const QString folder = QFileInfo(FProfile).absolutePath() + u'/';
        const QStringList base = kPdfwriteBase + QStringList{QStringLiteral("-I") + folder};
        QStringList list;
        if (!error.isEmpty()) {
            // On failure the list already holds the base switches and -I, so SetParams appends
            // switch by switch and stops at the rule that fails.
            QCOMPARE(MessageOf<std::runtime_error>([&] { params.SetParams(list); }), error);
            QCOMPARE(list, base);
            return;
        }
        params.SetParams(list);
        // -sICCProfile, with the absolute path, comes after every PDF/A or PDF/X switch.
        QCOMPARE(list, base + tail +
                           QStringList{QStringLiteral("-sICCProfile=") +
                                       QFileInfo(FProfile).absoluteFilePath()});
    }

    // PDF/A with no profile and no source path throws a message that ends in an empty path. The
    // list stays empty, so this check runs before any switch is appended.
    void pdfAWithoutProfileFolderFails() {
        TPDFAXParams params;
        params.SetPdfA(true);
        QStringList list;
        QCOMPARE(MessageOf<EDirectoryNotFoundException>([&] { params.SetParams(list); }),
                 QStringLiteral("AddSourcePath: directory not found - "));
        QVERIFY(list.isEmpty());
    }

    // Setting one mode clears the other, and turning off the one that is on leaves both off.
    // TPDFParams alone is enough to show this.
    void pdfAAndPdfXExcludeEachOther() {
        TPDFParams params;
        params.SetPdfA(true);
        params.SetPdfX(true);
        QVERIFY(!params.PdfA());
        QVERIFY(params.PdfX());
        params.SetPdfX(false);
        QVERIFY(!params.PdfA() && !params.PdfX());
        params.SetPdfA(true);
        params.SetPdfA(false);
        QVERIFY(!params.PdfA() && !params.PdfX());
    }

    // Out-of-range values 0 and 4 are refused and the default 3 is kept; values inside 1 to 3 are
    // stored.
    void pdfAProfileRange_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("kept");
        QTest::newRow("0") << 0 << 3;
        QTest::newRow("4") << 4 << 3;
        QTest::newRow("same value") << 3 << 3;
        QTest::newRow("1") << 1 << 1;
    }

    // A fresh set starts at 3, so an error is expected exactly when the requested value differs
    // from the one kept.
    void pdfAProfileRange() {
        QFETCH(int, value);
        QFETCH(int, kept);
        TPDFAXParams params;
        const QString message =
            MessageOf<std::runtime_error>([&] { params.SetPDFAProfile(value); });
        QCOMPARE(message, value == kept ? QStringLiteral("<no error>")
                                        : QStringLiteral("You can only select the supported "
                                                         "PDFProfiles from 1 to 3!"));
        QCOMPARE(params.PDFAProfile(), kept);
    }

    // The error gives the path as passed and its normalised form, with "icc/.." removed. A failed
    // set keeps the earlier profile, and an empty string clears it without a check.
    void iccProfileMustExist() {
        TPDFAXParams params;
        params.SetICCProfile(FProfile);
        const QString missing = FDir.filePath(QStringLiteral("icc/../none.icc"));
        QCOMPARE(MessageOf<EFileNotFoundException>([&] { params.SetICCProfile(missing); }),
                 QStringLiteral("SetICCProfile: file %1 does not exist; expanded file: %2")
                     .arg(missing, FDir.filePath(QStringLiteral("none.icc"))));
        QCOMPARE(params.ICCProfile(), FProfile);
        params.SetICCProfile(QString());
        QVERIFY(params.ICCProfile().isEmpty());
    }

    // Clear restores the device, the base and Printed flags, the display values, the alpha bits,
    // FirstPage, the PDF/A profile and the ICC profile. OutputFile, NoSaver, the PDF/A mode and
    // the source paths survive it.
    void clearRestoresOnlyItsSettings() {
        TPDFAXParams params;
        params.Device = QStringLiteral("display");
        params.OutputFile = QStringLiteral("/out.pdf");
        params.Quiet = params.Batch = params.NoPause = params.Printed = false;
        params.DDpi = 5;
        params.DisplayFormat = 7;
        params.TextAlphaBits = params.GraphicsAlphaBits = 4;
        params.FirstPage = 3;
        params.NoSaver = true;
        params.SetPdfA(true);
        params.SetPDFAProfile(1);
        params.SetICCProfile(FProfile);
        params.AddSourcePath(FDir.path());
        params.Clear();
        QCOMPARE(params.OutputFile, QStringLiteral("/out.pdf"));
        QVERIFY(params.NoSaver);
        QVERIFY(params.PdfA());
        // A stored source path always ends in a slash.
        QCOMPARE(params.SourcePath(), FDir.path() + u'/');
        QCOMPARE(params.Device, QStringLiteral("pdfwrite"));
        QVERIFY(params.Quiet && params.Batch && params.NoPause && params.Printed);
        QCOMPARE(params.DDpi, 0);
        QCOMPARE(params.DisplayFormat, 0);
        QCOMPARE(params.TextAlphaBits, 0);
        QCOMPARE(params.GraphicsAlphaBits, 0);
        QCOMPARE(params.FirstPage, -1);
        QCOMPARE(params.PDFAProfile(), 3);
        QVERIFY(params.ICCProfile().isEmpty());
    }

    // Adding the same folder with or without a trailing slash keeps a single entry; entries are
    // joined with ';' and each ends in '/'.
    void sourcePathsAreNotRepeated() {
        const QString sub = FDir.filePath(QStringLiteral("icc"));
        TGSParams params;
        params.AddSourcePath(sub);
        params.AddSourcePath(sub + u'/');
        params.AddSourcePath(FDir.path());
        QCOMPARE(params.SourcePath(), sub + u'/');
        const QTemporaryDir otherDir;
        const QString other = otherDir.path();
        params.AddSourcePath(other);
        QCOMPARE(params.SourcePath(), sub + u'/' + u';' + other + u'/');
        // A folder that does not exist throws with its path in the message and leaves the stored
        // paths unchanged.
        const QString missing = FDir.filePath(QStringLiteral("missing"));
        QCOMPARE(MessageOf<EDirectoryNotFoundException>([&] { params.AddSourcePath(missing); }),
                 QStringLiteral("AddSourcePath: directory not found - ") + missing);
        QCOMPARE(params.SourcePath(), sub + u'/' + u';' + other + u'/');
    }

    // Backslashes become forward slashes, and a run of them collapses to one slash. A leading
    // double backslash becomes a single leading slash, and forward paths pass through as they are.
    void linuxFilePath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("drive path") << "C:\\Profiles\\a.icc"
                                    << "C:/Profiles/a.icc";
        QTest::newRow("three backslashes") << "dir\\\\\\file"
                                           << "dir/file";
        QTest::newRow("network path") << "\\\\server\\share\\f"
                                      << "/server/share/f";
        QTest::newRow("already forward") << "/usr/share/x"
                                         << "/usr/share/x";
    }

    void linuxFilePath() {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(TGSParams::GetLinuxFilePath(path), expected);
    }

    // Relative names are resolved against the current folder and "." steps are removed. The second
    // argument allows a file that does not exist yet; when it is false, a missing file throws with
    // the name as given.
    void fullLinuxFilePath() {
        const QString old = QDir::currentPath();
        QVERIFY(QDir::setCurrent(FDir.path()));
        // Puts the current folder back even when a QCOMPARE below returns early.
        const auto restore = qScopeGuard([&] { QDir::setCurrent(old); });
        QCOMPARE(TGSParams::GetFullLinuxFilePath(QStringLiteral("icc/./profile.icc"), false),
                 FDir.path() + QStringLiteral("/icc/profile.icc"));
        QCOMPARE(TGSParams::GetFullLinuxFilePath(QStringLiteral("new.pdf"), true),
                 FDir.path() + QStringLiteral("/new.pdf"));
        QCOMPARE(MessageOf<EFileNotFoundException>(
                     [] { TGSParams::GetFullLinuxFilePath(QStringLiteral("new.pdf"), false); }),
                 QStringLiteral("file new.pdf not found"));
    }

    // Each call passes a value, its default, the switch and the list. Nothing is appended when the
    // value equals the default. A true bool gives the bare switch, a false bool appends "false"
    // after '=', and an int appends its number, negative ones included.
    void singleSwitchForms() {
        QStringList list;
        TGSParams::SetParam(true, false, QStringLiteral("-dA"), list);
        TGSParams::SetParam(false, true, QStringLiteral("-dB="), list);
        TGSParams::SetParam(-5, 0, QStringLiteral("-dC="), list);
        TGSParams::SetParam(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("-sD="), list);
        QCOMPARE(list, QStringList({"-dA", "-dB=false", "-dC=-5"}));
    }

    // A debug set writes only debug switches: Quiet and the display device produce nothing and ask
    // no screen.
    void debugSwitches() {
        TGSDebugParams params;
        params.Quiet = true;
        params.Device = QStringLiteral("display");
        QVERIFY(Switches(params).isEmpty());
        // The flags are written in a fixed order, so INIT comes before TTF even though the set
        // names TTF fonts first.
        params.SetDebugParams({dparTTFFonts, dparInitialization});
        QVERIFY(params.Init && params.TtfFonts && !params.CMap);
        QCOMPARE(Switches(params), QStringList({"-dINITDEBUG", "-dTTFDEBUG"}));
        // Writing the set it holds changes nothing.
        params.Init = false;
        // Passing the set already held is ignored, because the Init field cleared by hand stays
        // false.
        params.SetDebugParams({dparInitialization, dparTTFFonts});
        QVERIFY(!params.Init);
        // All fourteen flags produce fourteen switches in the order shown, which is independent of
        // the order of the set.
        params.SetDebugParams({dparCompiledFonts, dparCffFonts, dparCMap, dparCIEColor,
                               dparEpsHandling, dparFontApi, dparInitialization, dparPdfInterpreter,
                               dparPdfWriter, dparSetPageDevice, dparStaticResource, dparTTFFonts,
                               dparViewGIF, dparViewJPEG});
        QCOMPARE(
            Switches(params),
            QStringList({"-dCCFONTDEBUG", "-dCFFDEBUG", "-dCMAPDEBUG", "-dDOCIEDEBUG", "-dEPSDEBUG",
                         "-dFAPIDEBUG", "-dINITDEBUG", "-dPDFDEBUG", "-dPDFWRDEBUG", "-dSETPDDEBUG",
                         "-dSTRESDEBUG", "-dTTFDEBUG", "-dVGIFDEBUG", "-dVJPGDEBUG"}));
    }

private:
    // Lives for the whole test case, so FProfile inside it exists for every test.
    QTemporaryDir FDir;
    QString FProfile;
};

QTEST_MAIN(TestGsParams)
#include "tst_gs_params.moc"
