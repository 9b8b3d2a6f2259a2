// Converters: input checks, argument lists, user switches and the closing line.
#include "gs/GS_Converter.h"

#include <QDir>
#include <QFileInfo>

namespace {

QStringList SplitFileNames(const QString& InFile) {
    return InFile.split(u';');
}

} // namespace

// ---- TGS_Converter ----

TGS_Converter::TGS_Converter()
    : TGS_Api() {}

TGS_Converter::TGS_Converter(const QString& ADllPath)
    : TGS_Api(ADllPath) {}

// Called before FUserParams is destroyed, since a class's own members go before its base
// destructor runs.
TGS_Converter::~TGS_Converter() {
    WaitForWorker();
}

// Passing this converter's own list is a no-op, and a null pointer clears all switches.
void TGS_Converter::SetUserParams(const QStringList* value) {
    if (value == &FUserParams)
        return;
    FUserParams = value ? *value : QStringList();
}

// When Threaded, the list goes to InitWithArgsStart and true is answered whatever the start does.
// Otherwise the base runs Ghostscript on this thread and its result is returned.
bool TGS_Converter::InitWithArgs(const QStringList& AStrings, bool Threaded) {
    if (Threaded) {
        // A run already going keeps the worker; this list is dropped.
        InitWithArgsStart(AStrings);
        return true;
    }
    return TGS_Api::InitWithArgs(AStrings);
}

// Base switches come first and the caller's switches are merged over them. TGS_PdfConverter adds
// its parameter set only after this merge, so a user entry cannot replace those switches.
void TGS_Converter::AddDebugParams(QStringList& AParams) {
    TGS_Api::AddDebugParams(AParams);
    MergeUserParams(AParams);
}

void TGS_Converter::ThreadTerminated(TGS_Api* Sender) {
    // The token and the expected count are taken before the base call, because afterwards this
    // object may be gone. With 4 runs ended so far, thisRun is 5; any other count afterwards means
    // a later run ended inside the handler.
    const auto alive = AliveToken();
    const quint64 thisRun = RunsEnded() + 1;
    TGS_Api::ThreadTerminated(Sender);
    // OnAfterExecute may have freed this converter, or run another conversion, which wrote
    // its own closing line into its own logs.
    if (!alive.expired() && RunsEnded() == thisRun)
        StdOutLine(GS_CONVERT_FINISHED);
}

bool TGS_Converter::CheckInputFiles(const QStringList& InFiles) {
    bool missing = false;
    for (const QString& file : InFiles) {
        // Empty names pass without a report. Each missing name gets its own message, so every
        // missing file is listed before false is returned.
        if (file.isEmpty() || gs::FileExists(file))
            continue;
        ReportError(FormatMessage(QStringLiteral("The File: %s does not exist"), {file}),
                    gs::GS_BINDING_ERROR);
        missing = true;
    }
    // One error code covers the whole list and is set once, after the loop.
    if (missing)
        SetLastGSError(gs::gs_error_ioerror);
    return !missing;
}

void TGS_Converter::AddOutputFile(QStringList& AParams, const QString& OutFile) {
    // An empty name, or one starting with '%' such as a "%printer%" target, adds no switch.
    if (OutFile.isEmpty() || OutFile.startsWith(u'%'))
        return;
    AParams.append(QStringLiteral("-sOutputFile=") +
                   TGSParams::GetFullLinuxFilePath(OutFile, true));
}

void TGS_Converter::MergeUserParams(QStringList& AParams) {
    // The loop goes over a const view, so it does not detach the shared list.
    for (const QString& userParam : std::as_const(FUserParams)) {
        const QString entry = userParam.trimmed();
        // Entries that are not switches, such as blank lines or bare file names, are skipped.
        if (!entry.startsWith(u'-'))
            continue;
        // The key is the text before '=', or else the whole entry. "-sDEVICE=png16m" gives
        // "-sDEVICE", which matches an existing "-sDEVICE=pdfwrite" by prefix and replaces it.
        // "-dNOPAUSE" has no '=', so it matches only a switch starting with "-dNOPAUSE".
        const qsizetype equals = entry.indexOf(u'=');
        const QString key = equals < 0 ? entry : entry.left(equals);
        const auto found = std::find_if(AParams.begin(), AParams.end(), [&](const QString& param) {
            return param.startsWith(key);
        });
        // Only the first match is replaced; later switches with the same key stay.
        if (found != AParams.end()) {
            const QString replaced = *found;
            *found = entry;
            DebugLog(FormatMessage(QStringLiteral("Userparam %s overrides existing parameter %s"),
                                   {entry, replaced}));
        } else {
            AParams.append(entry);
            DebugLog(FormatMessage(QStringLiteral("Userparam %s added"), {entry}));
        }
    }
}

bool TGS_Converter::Convert(const QStringList& InFiles, const QString& OutFile, bool Threaded) {
    // A worker run owns the instance, the logs and the end handler until it ends: a further
    // request is dropped untouched (a threaded one still answers true, as the worker start does).
    // Once the run has ended (from its end handler on), a run on the calling thread may go.
    if (Threaded ? ThreadUsed() : ThreadRunning())
        return Threaded;
    // A failed check ends the run through ThreadTerminated, as a started run would end.
    if (!CheckInputFiles(InFiles)) {
        ThreadTerminated(this);
        return false;
    }
    // Empty names, such as the tail of "a.pdf;", are dropped here after the check let them pass.
    QStringList inputs;
    for (const QString& file : InFiles)
        if (!file.isEmpty())
            inputs.append(file);
    QStringList arguments;
    // The order is the debug and user switches, then -sOutputFile, then the inputs as full paths.
    // Anything thrown while building becomes an error report and an ended run.
    try {
        AddDebugParams(arguments);
        AddOutputFile(arguments, OutFile);
        for (const QString& file : std::as_const(inputs))
            arguments.append(TGSParams::GetFullLinuxFilePath(file, false));
    } catch (const std::exception& error) {
        ReportError(ExceptionMessage(error), gs::GS_BINDING_ERROR);
        ThreadTerminated(this);
        return false;
    }
    return InitWithArgs(arguments, Threaded);
}

// ---- TGS_PdfConverter ----

TGS_PdfConverter::TGS_PdfConverter()
    : TGS_Converter()
    , Params(std::make_unique<TPDFAXParams>()) {
    // With no revision object the revision is empty, so the search skips the exact-revision
    // folders.
    const QString revision = Revision() ? Revision()->RevisionStr() : QString();
    const QString defFile = FindGhostscriptLibFile(QStringLiteral("PDFA_def.ps"), revision);
    // Not found: an empty folder, so the name is "/PDFA_def.ps" and ToPdfa reports it missing.
    InitPdfParams(defFile.isEmpty() ? QString() : QFileInfo(defFile).path());
}

TGS_PdfConverter::TGS_PdfConverter(const QString& ADllPath)
    : TGS_Converter(ADllPath)
    , Params(std::make_unique<TPDFAXParams>()) {
    // ADllPath is used as the folder, so the file is expected at ADllPath + "/PDFA_def.ps".
    InitPdfParams(ADllPath);
}

TGS_PdfConverter::~TGS_PdfConverter() {
    // Waits again before Params and FPDFAX_DefFile are destroyed; the base destructor only runs
    // after they are gone.
    WaitForWorker();
}

void TGS_PdfConverter::InitPdfParams(const QString& APDFADefFolder) {
    Params->EmbededFonts = false;
    Params->SubsetFonts = true;
    Params->SetPdfA(false);
    FPDFAX_DefFile = APDFADefFolder + u'/' + QStringLiteral("PDFA_def.ps");
}

QString TGS_PdfConverter::FindGhostscriptLibFile(const QString& AName, const QString& ARevision) {
    const QStringList roots{QStringLiteral("/usr/share/ghostscript"),
                            QStringLiteral("/usr/local/share/ghostscript")};
    // The folder of this library's revision first, then any other installed one.
    for (const QString& root : roots) {
        // For example, revision "10.02.1" tries /usr/share/ghostscript/10.02.1/lib/PDFA_def.ps
        // first, then the /usr/local one. With an empty revision this loop finds nothing.
        const QString exact = root + u'/' + ARevision + QStringLiteral("/lib/") + AName;
        if (!ARevision.isEmpty() && gs::FileExists(exact))
            return exact;
    }
    for (const QString& root : roots) {
        const QDir dir(root);
        // Folders come in reverse name order, so "10.02.1" is tried before "10.01.2". The first
        // folder that holds the file wins.
        const QStringList versions =
            dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
        for (const QString& version : versions) {
            const QString candidate = dir.filePath(version + QStringLiteral("/lib/") + AName);
            if (gs::FileExists(candidate))
                return candidate;
        }
    }
    return QString();
}

void TGS_PdfConverter::AddDebugParams(QStringList& AParams) {
    TGS_Converter::AddDebugParams(AParams);
    Params->SetParams(AParams);
}

bool TGS_PdfConverter::ToPdf(const QString& InFile, const QString& OutFile, bool Threaded) {
    return ToPdf(SplitFileNames(InFile), OutFile, Threaded);
}

bool TGS_PdfConverter::ToPdf(const QStringList& InFiles, const QString& OutFile, bool Threaded) {
    return Convert(InFiles, OutFile, Threaded);
}

bool TGS_PdfConverter::ToPdfa(const QString& InFile, const QString& OutFile, bool Threaded) {
    return ToPdfa(SplitFileNames(InFile), OutFile, Threaded);
}

bool TGS_PdfConverter::ToPdfa(const QStringList& InFiles, const QString& OutFile, bool Threaded) {
    // PDF/A stays switched on in Params after this call. The definition file goes in front of the
    // inputs, so CheckInputFiles reports it too when it is missing.
    Params->SetPdfA(true);
    return Convert(QStringList{FPDFAX_DefFile} + InFiles, OutFile, Threaded);
}

bool TGS_PdfConverter::Print(const QString& InFile, const QString& PrinterName, bool Threaded) {
    return Print(SplitFileNames(InFile), PrinterName, Threaded);
}

bool TGS_PdfConverter::Print(const QStringList& InFiles, const QString& PrinterName,
                             bool Threaded) {
    const QString printer = QStringLiteral("%printer%");
    if (Params->Device != GS_PRINTER_DEVICE)
        Params->Device = GS_PRINTER_DEVICE;
    // The "%printer%" prefix is added only once: "Office" becomes "%printer%Office", and
    // "%printer%Office" stays as given.
    Params->OutputFile = PrinterName.startsWith(printer) ? PrinterName : printer + PrinterName;
    // No OutFile is passed, so AddOutputFile adds nothing and the target is held only in
    // Params->OutputFile.
    return Convert(InFiles, QString(), Threaded);
}
