// Parameter sets and their switches, the display format word and the path helpers.
#include "gs/GS_ParameterTypes.h"

#include "gs/GS_Errors.h"
#include "gs/GS_gdevdsp.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <iterator>
#include <stdexcept>

using namespace gs;

// Each accessor masks out one field and does not shift it. For Format 0x30884, Depth() gives 0x800
// (DISPLAY_DEPTH_8), not 8, and Colors() gives 0x4 (DISPLAY_COLORS_RGB); compare results with the
// DISPLAY_* constants.
uint32_t TGSDisplayFormat::Colors() const {
    return Format & DISPLAY_COLORS_MASK;
}
uint32_t TGSDisplayFormat::Alpha() const {
    return Format & DISPLAY_ALPHA_MASK;
}
uint32_t TGSDisplayFormat::Depth() const {
    return Format & DISPLAY_DEPTH_MASK;
}
uint32_t TGSDisplayFormat::Endian() const {
    return Format & DISPLAY_ENDIAN_MASK;
}
uint32_t TGSDisplayFormat::FirstRow() const {
    return Format & DISPLAY_FIRSTROW_MASK;
}
uint32_t TGSDisplayFormat::Native555() const {
    return Format & DISPLAY_555_MASK;
}

// QFileInfo::exists follows a symbolic link, so a link to a file counts and a broken link does
// not.
bool gs::FileExists(const QString& APath) {
    const QFileInfo info(APath);
    return info.exists() && !info.isDir();
}

namespace {

// A relative name is resolved against the process's current folder, and cleanPath removes "." and
// ".." parts; "../a/./b.icc" in /home/u/w becomes /home/u/a/b.icc.
QString ExpandFileName(const QString& file) {
    return QDir::cleanPath(QDir::current().absoluteFilePath(file));
}

// Folder part of a file name, with its trailing "/".
QString ExtractFilePath(const QString& file) {
    // Only '/' counts as a separator, so names should already be in forward-slash form: "/p/q.icc"
    // gives "/p/", and a bare "q.icc" gives an empty text.
    const qsizetype slash = file.lastIndexOf(u'/');
    return slash < 0 ? QString() : file.left(slash + 1);
}

} // namespace

// ---- TGSParams ----

TGSParams::TGSParams() {
    // In a constructor, virtual calls reach only this class, so each derived constructor calls its
    // own ResetDefaults again, and that chains back up to this one.
    TGSParams::ResetDefaults();
}

void TGSParams::QueryScreen(int& depth, int& dpi) const {
    // Without a screen (a program with no QGuiApplication) assume a common 32-bit, 96 dpi one.
    depth = 32;
    dpi = 96;
    // qobject_cast returns null for a plain QCoreApplication, and asking for screens there is not
    // allowed, so the defaults stay.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        depth = screen->depth();
        dpi = static_cast<int>(std::lround(screen->logicalDotsPerInchY()));
    }
}

void TGSParams::InitDisplayFormat() {
    DisplayFormat = 0x30101;
    int depth = 0;
    int dpi = 0;
    QueryScreen(depth, dpi);
    // GetDisplayFormat maps the screen's depth to a format word; a 32-bit screen gives 0x30884.
    DisplayFormat = GetDisplayFormat(depth);
    // A resolution the caller already set is kept; only 0 is filled from the screen.
    if (DDpi == 0)
        DDpi = dpi;
}

void TGSParams::ResetDefaults() {
    Batch = true;
    DDpi = 0;
    DisplayFormat = 0;
    TextAlphaBits = 0;
    GraphicsAlphaBits = 0;
    NoPause = true;
    Quiet = true;
}

void TGSParams::AddBaseParams(QStringList& AParams) {
    // Order matters: Device is written before the format check below, and DDpi after it, because
    // InitDisplayFormat may fill DDpi.
    SetParam(Quiet, false, QStringLiteral("-dQUIET"), AParams);
    SetParam(Batch, false, QStringLiteral("-dBATCH"), AParams);
    SetParam(NoPagePrompt, false, QStringLiteral("-dNOPAGEPROMPT"), AParams);
    SetParam(NoPause, false, QStringLiteral("-dNOPAUSE"), AParams);
    SetParam(NoPrompt, false, QStringLiteral("-dNOPROMPT"), AParams);
    SetParam(NoSaver, false, QStringLiteral("-dNOSAVER"), AParams);
    SetParam(ShortErrors, false, QStringLiteral("-dSHORTERRORS"), AParams);
    SetParam(Device, QString(), QStringLiteral("-sDEVICE="), AParams);
    // Only the "display" device (any case) with no format chosen gets one from the screen, so the
    // -dDisplayFormat= switch is then written rather than left out as 0.
    if (Device.compare(QLatin1String("display"), Qt::CaseInsensitive) == 0 && DisplayFormat == 0)
        InitDisplayFormat();
    SetParam(DisplayFormat, 0, QStringLiteral("-dDisplayFormat="), AParams);
    SetParam(DDpi, 0, QStringLiteral("-dDisplayResolution="), AParams);
    SetParam(TextAlphaBits, 0, QStringLiteral("-dTextAlphaBits="), AParams);
    SetParam(GraphicsAlphaBits, 0, QStringLiteral("-dGraphicsAlphaBits="), AParams);
    // FSourcePath holds every folder given to AddSourcePath, joined by ';', behind one -I switch.
    if (!FSourcePath.isEmpty())
        AParams.append(QStringLiteral("-I") + FSourcePath);
    SetParam(FontResourceDir, QString(), QStringLiteral("-sFontResourceDir="), AParams);
    SetParam(GenericResourceDir, QString(), QStringLiteral("-sGenericResourceDir="), AParams);
    SetParam(OutputFile, QString(), QStringLiteral("-sOutputFile="), AParams);
}

void TGSParams::Clear() {
    // ResetDefaults is virtual here, so Clear restores the defaults of the object's actual class.
    ResetDefaults();
}

void TGSParams::SetParams(QStringList&) {}

// The words combine the DISPLAY_* bits: 0x30884 is RGB with an unused last byte, 8 bits per
// component, little-endian and bottom row first; 0x32001 is native 16-bit; 0x30804 is RGB without
// the unused byte; the last three are native 8-, 4- and 1-bit.
int32_t TGSParams::GetDisplayFormat(int32_t AColorDepth) {
    if (AColorDepth == 32)
        return 0x30884;
    if (AColorDepth == 16)
        return 0x32001;
    if (AColorDepth > 8)
        return 0x30804;
    if (AColorDepth == 8)
        return 0x30801;
    if (AColorDepth >= 4)
        return 0x30401;
    return 0x30101;
}

QString TGSParams::GetLinuxFilePath(const QString& AFile) {
    QString result = AFile;
    // Doubled backslashes are collapsed in a loop until none remain, so four in a row become one;
    // the rest then turn into '/': "C:\\x\y" gives "C:/x/y".
    while (result.contains(QLatin1String("\\\\")))
        result.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    result.replace(u'\\', u'/');
    return result;
}

QString TGSParams::GetFullLinuxFilePath(const QString& AFile, bool IgnoreMatch) {
    const QString expanded = ExpandFileName(AFile);
    // With IgnoreMatch true the name is only expanded and converted, and it may be absent; the
    // error text shows the name as given, not the expanded one.
    if (!IgnoreMatch && !FileExists(expanded))
        throw EFileNotFoundException(FormatMessage(QStringLiteral("file %s not found"), {AFile}));
    return GetLinuxFilePath(expanded);
}

void TGSParams::SetParam(bool Value, bool Default, const QString& Name, QStringList& AParams) {
    if (Value == Default)
        return;
    // A name ending in '=' gets an explicit value: Printed false against default true writes
    // "-dPrinted=false". Other names are written bare, so Quiet true against default false writes
    // "-dQUIET".
    if (Name.endsWith(u'='))
        AParams.append(Name + (Value ? QStringLiteral("true") : QStringLiteral("false")));
    else
        AParams.append(Name);
}

void TGSParams::SetParam(const QString& Value, const QString& Default, const QString& Name,
                         QStringList& AParams) {
    if (Value != Default)
        AParams.append(Name + Value);
}

void TGSParams::SetParam(int32_t Value, int32_t Default, const QString& Name,
                         QStringList& AParams) {
    if (Value != Default)
        AParams.append(Name + QString::number(Value));
}

void TGSParams::AddSourcePath(const QString& APath) {
    // Checked before conversion, so the folder must exist under the name as given.
    if (!QFileInfo(APath).isDir())
        throw EDirectoryNotFoundException(QStringLiteral("AddSourcePath: directory not found - ") +
                                          APath);
    QString path = GetLinuxFilePath(APath);
    // The trailing '/' makes "/a" and "/a/" the same entry.
    if (!path.endsWith(u'/'))
        path += u'/';
    // This is a text search over the whole joined list, so a path already present is not added
    // again and repeated SetParams calls do not grow the list.
    if (FSourcePath.contains(path))
        return;
    if (!FSourcePath.isEmpty())
        FSourcePath += u';';
    FSourcePath += path;
}

// ---- TPDFParams ----

TPDFParams::TPDFParams() {
    TPDFParams::ResetDefaults();
}

void TPDFParams::ResetDefaults() {
    // Base defaults first, then the PDF values on top; FPdfA and FPdfX are not touched here.
    TGSParams::ResetDefaults();
    Device = QStringLiteral("pdfwrite");
    ColorConversionStrategy = ccsNone;
    EmbededFonts = false;
    Printed = true;
    ShowAnnots = true;
    ShowAcroForm = true;
    FirstPage = -1;
    LastPage = -1;
    SubsetFonts = true;
}

void TPDFParams::SetPdfA(bool value) {
    FPdfA = value;
    // Switching one on switches the other off; switching one off leaves the other as it is.
    if (value)
        FPdfX = false;
}

void TPDFParams::SetPdfX(bool value) {
    FPdfX = value;
    if (value)
        FPdfA = false;
}

QString TPDFParams::ColorConversionStrategyText() const {
    // The check comes before the switch. SetParams calls this only when the strategy is not
    // ccsNone, so PdfX with ccsNone writes no strategy and does not throw.
    if (FPdfX && ColorConversionStrategy != ccsGray && ColorConversionStrategy != ccsCMYK)
        throw std::runtime_error(
            "ColorConversionStrategy for PDF-X Output has to be Gray or CMYK!");
    switch (ColorConversionStrategy) {
    case ccsGray:
        return QStringLiteral("Gray");
    case ccsUnchanged:
        return QStringLiteral("LeaveColorUnchanged");
    case ccsRGB:
        return QStringLiteral("RGB");
    case ccsCMYK:
        return QStringLiteral("CMYK");
    case ccsUseDeviceIndependentColor:
        return QStringLiteral("UseDeviceIndependentColor");
    case ccsNone:
        break;
    }
    return QString();
}

void TPDFParams::SetParams(QStringList& AParams) {
    // The base switches come first, so Device, paths and OutputFile precede the PDF options.
    AddBaseParams(AParams);
    if (ColorConversionStrategy != ccsNone)
        AParams.append(QStringLiteral("-sColorConversionStrategy=") +
                       ColorConversionStrategyText());
    SetParam(EmbededFonts, false, QStringLiteral("-dEmbedAllFonts="), AParams);
    SetParam(NewPdf, false, QStringLiteral("-dNEWPDF"), AParams);
    SetParam(PdfInfo, false, QStringLiteral("-dPDFINFO"), AParams);
    SetParam(PdfFitPage, false, QStringLiteral("-dPDFFitPage"), AParams);
    SetParam(PdfTitle, QString(), QStringLiteral("-sPDFTitle="), AParams);
    SetParam(Printed, true, QStringLiteral("-dPrinted="), AParams);
    SetParam(UseBleedBox, false, QStringLiteral("-dUseBleedBox"), AParams);
    SetParam(UseTrimBox, false, QStringLiteral("-dUseTrimBox"), AParams);
    SetParam(UseArtBox, false, QStringLiteral("-dUseArtBox"), AParams);
    SetParam(UseCropBox, false, QStringLiteral("-dUseCropBox"), AParams);
    SetParam(PDFPassword, QString(), QStringLiteral("-sPDFPassword="), AParams);
    SetParam(ShowAnnots, true, QStringLiteral("-dShowAnnots="), AParams);
    SetParam(ShowAcroForm, true, QStringLiteral("-dShowAcroForm="), AParams);
    SetParam(NoUserUnit, false, QStringLiteral("-dNoUserUnit"), AParams);
    SetParam(RenderTTNotDef, false, QStringLiteral("-dRENDERTTNOTDEF"), AParams);
    // -1 means unset: FirstPage 3 writes "-dFirstPage=3" and -1 writes nothing.
    SetParam(FirstPage, -1, QStringLiteral("-dFirstPage="), AParams);
    SetParam(LastPage, -1, QStringLiteral("-dLastPage="), AParams);
    SetParam(PageList, QString(), QStringLiteral("-sPageList="), AParams);
    SetParam(SubsetFonts, true, QStringLiteral("-dSubsetFonts="), AParams);
}

// ---- TPDFAXParams ----

TPDFAXParams::TPDFAXParams() {
    TPDFAXParams::ResetDefaults();
}

void TPDFAXParams::ResetDefaults() {
    TPDFParams::ResetDefaults();
    // An empty text clears the profile without the file check.
    SetICCProfile(QString());
    FPDFAProfile = 3;
    PDFACombatibilityPolicy = PDFA_PROCESS_STOP_ONERROR;
    PDFAOutputConditionIdentifier.clear();
}

void TPDFAXParams::SetICCProfile(const QString& value) {
    if (value.isEmpty()) {
        FICCProfile.clear();
        return;
    }
    const QString expanded = ExpandFileName(value);
    // Throws before FICCProfile changes, so a failed call keeps the old profile.
    if (!FileExists(expanded))
        throw EFileNotFoundException(FormatMessage(
            QStringLiteral("SetICCProfile: file %s does not exist; expanded file: %s"),
            {value, expanded}));
    // Stored absolute and in forward-slash form, so ExtractFilePath can take its folder in
    // SetParams.
    FICCProfile = GetFullLinuxFilePath(expanded, false);
}

void TPDFAXParams::SetPDFAProfile(int32_t value) {
    // An equal value returns before the range check; a value outside 1 to 3 throws and leaves
    // FPDFAProfile unchanged.
    if (value == FPDFAProfile)
        return;
    if (value < 1 || value > 3)
        throw std::runtime_error("You can only select the supported PDFProfiles from 1 to 3!");
    FPDFAProfile = value;
}

void TPDFAXParams::SetParams(QStringList& AParams) {
    const bool pdfAX = PdfA() || PdfX();
    // The profile's folder goes on the search path so that PDFA_def.ps finds it by name.
    if (pdfAX)
        AddSourcePath(ExtractFilePath(FICCProfile));
    TPDFParams::SetParams(AParams);
    if (PdfA()) {
        // Profile 2 with PDFA_IGNORE_ERRORS writes "-dPDFA=2" and "-dPDFACompatibilityPolicy=1".
        AParams.append(QStringLiteral("-dPDFA=%1").arg(FPDFAProfile));
        AParams.append(QStringLiteral("-dPDFACompatibilityPolicy=%1")
                           .arg(static_cast<int>(PDFACombatibilityPolicy)));
    } else if (PdfX()) {
        AParams.append(QStringLiteral("-dPDFX"));
    }
    if (pdfAX)
        AParams.append(QStringLiteral("-sICCProfile=") + FICCProfile);
    SetParam(PDFAOutputConditionIdentifier, QString(),
             QStringLiteral("-sPDFOutputConditionIdentifier="), AParams);
}

// ---- TGSDebugParams ----

namespace {

// Flag is a pointer to member, so one table drives both SetDebugParams and SetParams for any
// TGSDebugParams object.
struct TDebugSwitch {
    TDebugParameter Member;
    bool TGSDebugParams::*Flag;
    const char* Switch;
};

// In the order of TDebugParameter, which is also the order of the switches.
constexpr TDebugSwitch DEBUG_SWITCHES[] = {
    {dparCompiledFonts, &TGSDebugParams::CompiledFonts, "-dCCFONTDEBUG"},
    {dparCffFonts, &TGSDebugParams::CFFFonts, "-dCFFDEBUG"},
    {dparCMap, &TGSDebugParams::CMap, "-dCMAPDEBUG"},
    {dparCIEColor, &TGSDebugParams::CIEColor, "-dDOCIEDEBUG"},
    {dparEpsHandling, &TGSDebugParams::EPSHandling, "-dEPSDEBUG"},
    {dparFontApi, &TGSDebugParams::FontApi, "-dFAPIDEBUG"},
    {dparInitialization, &TGSDebugParams::Init, "-dINITDEBUG"},
    {dparPdfInterpreter, &TGSDebugParams::PdfInterpreter, "-dPDFDEBUG"},
    {dparPdfWriter, &TGSDebugParams::PdfWriter, "-dPDFWRDEBUG"},
    {dparSetPageDevice, &TGSDebugParams::SetPageDevice, "-dSETPDDEBUG"},
    {dparStaticResource, &TGSDebugParams::StaticResource, "-dSTRESDEBUG"},
    {dparTTFFonts, &TGSDebugParams::TtfFonts, "-dTTFDEBUG"},
    {dparViewGIF, &TGSDebugParams::ViewGIF, "-dVGIFDEBUG"},
    {dparViewJPEG, &TGSDebugParams::ViewJPEG, "-dVJPGDEBUG"},
};
// Fails to compile if a TDebugParameter member is added without its switch.
static_assert(std::size(DEBUG_SWITCHES) == DEBUG_PARAMETER_COUNT);

} // namespace

// The base constructor sets the TGSParams defaults; every debug flag starts false.
TGSDebugParams::TGSDebugParams() = default;

void TGSDebugParams::SetDebugParams(TDebugParamSet value) {
    // An equal set returns at once, so flags changed directly since the last call are not
    // resynchronised by passing the same set again.
    if (value == FDebugParams)
        return;
    FDebugParams = value;
    // Every flag is written, so members left out of the set clear their flags: {dparCMap} turns
    // CMap on and the other thirteen off.
    for (const TDebugSwitch& entry : DEBUG_SWITCHES)
        this->*entry.Flag = value.Contains(entry.Member);
}

void TGSDebugParams::SetParams(QStringList& AParams) {
    // Switches come from the flags, not from FDebugParams, so flags set directly count. Base
    // switches are not written here; only debug switches are.
    for (const TDebugSwitch& entry : DEBUG_SWITCHES)
        SetParam(this->*entry.Flag, false, QString::fromLatin1(entry.Switch), AParams);
}
