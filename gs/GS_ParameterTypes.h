// Parameter sets: typed settings that append Ghostscript switches to an argument list,
// the display format word, and the path helpers that bring names into forward-slash form.
#pragma once

#include "gs/GS_ParameterConst.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace gs {
// A file, not a folder, of that name exists (symbolic links followed).
bool FileExists(const QString& APath);
} // namespace gs

// Ghostscript's display format word (the value of -dDisplayFormat=).
struct TGSDisplayFormat {
    uint32_t Format = 0;

    uint32_t Colors() const;
    uint32_t Alpha() const;
    uint32_t Depth() const;
    uint32_t Endian() const;
    uint32_t FirstRow() const;
    uint32_t Native555() const;
};

class TGSParams {
public:
    TGSParams();
    virtual ~TGSParams() = default;
    TGSParams(const TGSParams&) = default;
    TGSParams& operator=(const TGSParams&) = default;

    // Fills DisplayFormat and DDpi (when 0) from the primary screen.
    virtual void InitDisplayFormat();
    virtual void ResetDefaults();
    virtual void AddBaseParams(QStringList& AParams);
    virtual void Clear();
    // Only the derived sets write switches.
    virtual void SetParams(QStringList& AParams);

    static int32_t GetDisplayFormat(int32_t AColorDepth);
    static QString GetLinuxFilePath(const QString& AFile);
    static QString GetFullLinuxFilePath(const QString& AFile, bool IgnoreMatch);

    // Each appends one switch when Value differs from Default.
    static void SetParam(bool Value, bool Default, const QString& Name, QStringList& AParams);
    static void SetParam(const QString& Value, const QString& Default, const QString& Name,
                         QStringList& AParams);
    static void SetParam(int32_t Value, int32_t Default, const QString& Name, QStringList& AParams);
    // Call with a text literal: a const char* would otherwise pick the Boolean overload.
    static void SetParam(const char*, const char*, const QString&, QStringList&) = delete;

    // Adds a folder to the "-I" search list; throws EDirectoryNotFoundException.
    void AddSourcePath(const QString& APath);
    QString SourcePath() const { return FSourcePath; }

    bool Batch = true;
    QString Device;
    int32_t DDpi = 0;
    int32_t DisplayFormat = 0;
    // Anti-aliasing of text and of graphics: 1 (none), 2 or 4 sub-sample bits; 0 writes nothing.
    int32_t TextAlphaBits = 0;
    int32_t GraphicsAlphaBits = 0;
    QString FontResourceDir;
    QString GenericResourceDir;
    bool NoSaver = false;
    bool NoPagePrompt = false;
    bool NoPause = true;
    bool NoPrompt = false;
    QString OutputFile;
    bool Quiet = true;
    bool ShortErrors = false;

protected:
    // The screen's colour depth (bits per pixel times planes) and vertical dpi.
    virtual void QueryScreen(int& depth, int& dpi) const;

private:
    QString FSourcePath;
};

class TPDFParams : public TGSParams {
public:
    TPDFParams();

    void ResetDefaults() override;
    void SetParams(QStringList& AParams) override;
    // Throws when PdfX is on and the strategy is neither Gray nor CMYK.
    virtual QString ColorConversionStrategyText() const;

    // PdfA and PdfX exclude each other.
    bool PdfA() const { return FPdfA; }
    void SetPdfA(bool value);
    bool PdfX() const { return FPdfX; }
    void SetPdfX(bool value);

    TGSColorConversionStrategy ColorConversionStrategy = ccsNone;
    bool EmbededFonts = false;
    bool NewPdf = false;
    bool PdfInfo = false;
    bool PdfFitPage = false;
    QString PdfTitle;
    bool Printed = true;
    bool UseBleedBox = false;
    bool UseTrimBox = false;
    bool UseArtBox = false;
    bool UseCropBox = false;
    QString PDFPassword;
    bool ShowAnnots = true;
    bool ShowAcroForm = true;
    bool NoUserUnit = false;
    bool RenderTTNotDef = false;
    int32_t FirstPage = -1;
    int32_t LastPage = -1;
    QString PageList;
    bool SubsetFonts = true;

private:
    bool FPdfA = false;
    bool FPdfX = false;
};

class TPDFAXParams : public TPDFParams {
public:
    TPDFAXParams();

    void ResetDefaults() override;
    void SetParams(QStringList& AParams) override;

    QString ICCProfile() const { return FICCProfile; }
    // An empty text empties it; otherwise the file must exist (EFileNotFoundException).
    void SetICCProfile(const QString& value);
    int32_t PDFAProfile() const { return FPDFAProfile; }
    // 1 to 3 only; anything else throws and keeps the old value.
    void SetPDFAProfile(int32_t value);

    TGSPDFACompatibilityPolicy PDFACombatibilityPolicy = PDFA_PROCESS_STOP_ONERROR;
    QString PDFAOutputConditionIdentifier;

private:
    QString FICCProfile;
    int32_t FPDFAProfile = 3;
};

class TGSDebugParams : public TGSParams {
public:
    TGSDebugParams();

    void SetParams(QStringList& AParams) override;

    TDebugParamSet DebugParams() const { return FDebugParams; }
    // Sets each of the fourteen flags from its member.
    void SetDebugParams(TDebugParamSet value);

    bool CompiledFonts = false;
    bool CFFFonts = false;
    bool CMap = false;
    bool CIEColor = false;
    bool EPSHandling = false;
    bool FontApi = false;
    bool Init = false;
    bool PdfInterpreter = false;
    bool PdfWriter = false;
    bool SetPageDevice = false;
    bool StaticResource = false;
    bool TtfFonts = false;
    bool ViewGIF = false;
    bool ViewJPEG = false;

private:
    TDebugParamSet FDebugParams;
};
