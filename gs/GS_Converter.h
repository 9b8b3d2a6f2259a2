// Converters: one Ghostscript job over a list of input files, built from parameter sets and
// the caller's own switches. TGS_PdfConverter renders PDFs into page images ("display"),
// writes PDF or PDF/A files ("pdfwrite") or prints.
//
// Rendering a PDF into page images, on the calling thread:
//   TGS_PdfConverter conv;                         // throws when Ghostscript is missing
//   conv.Params->Device = QStringLiteral("display");
//   conv.UserParams().clear();
//   if (conv.ToPdf(pdfFile, QString(), false))
//       for (int i = 0; i < conv.GSDisplay->PageCount(); ++i)
//           use(conv.GSDisplay->GetPage(i)->Bitmap()); // QImage, Format_BGR888, top row first
#pragma once

#include "gs/GS_Api.h"

#include <QString>
#include <QStringList>

#include <memory>

inline const QString GS_CONVERT_FINISHED = QStringLiteral("---  Operation convert finished!  ---");

class TGS_Converter : public TGS_Api {
public:
    TGS_Converter();
    explicit TGS_Converter(const QString& ADllPath);
    ~TGS_Converter() override;

    // The caller's own switches, merged into every argument list; may be changed in place.
    QStringList& UserParams() { return FUserParams; }
    void SetUserParams(const QStringList* value);

    using TGS_Api::InitWithArgs;
    // On the worker when Threaded (true once asked to start), else on the calling thread.
    bool InitWithArgs(const QStringList& AStrings, bool Threaded);

    void AddDebugParams(QStringList& AParams) override;
    // Adds the closing line after the end of every run.
    void ThreadTerminated(TGS_Api* Sender) override;
    // Reports every missing, non-empty name; false (code -12) when one was missing.
    virtual bool CheckInputFiles(const QStringList& InFiles);
    virtual void AddOutputFile(QStringList& AParams, const QString& OutFile);
    // Each entry starting with "-" replaces the first switch with its key, or is appended.
    virtual void MergeUserParams(QStringList& AParams);

protected:
    // The common core of every entry point.
    bool Convert(const QStringList& InFiles, const QString& OutFile, bool Threaded);

private:
    QStringList FUserParams;
};

class TGS_PdfConverter : public TGS_Converter {
public:
    // "PDFA_def.ps" is taken from Ghostscript's own library folder.
    TGS_PdfConverter();
    // "PDFA_def.ps" is expected in ADllPath.
    explicit TGS_PdfConverter(const QString& ADllPath);
    ~TGS_PdfConverter() override;

    QString PDFA_DefFile() const { return FPDFAX_DefFile; }
    void SetPDFA_DefFile(const QString& value) { FPDFAX_DefFile = value; }

    void AddDebugParams(QStringList& AParams) override;

    // A single name may hold several files joined by ";".
    bool ToPdf(const QString& InFile, const QString& OutFile, bool Threaded);
    bool ToPdf(const QStringList& InFiles, const QString& OutFile, bool Threaded);
    bool ToPdfa(const QString& InFile, const QString& OutFile, bool Threaded);
    bool ToPdfa(const QStringList& InFiles, const QString& OutFile, bool Threaded);
    bool Print(const QString& InFile, const QString& PrinterName, bool Threaded);
    bool Print(const QStringList& InFiles, const QString& PrinterName, bool Threaded);

    // The PDF parameter set; stays with the converter between runs.
    const std::unique_ptr<TPDFAXParams> Params;

    // PDFA_def.ps in Ghostscript's library folder of this revision, or empty.
    static QString FindGhostscriptLibFile(const QString& AName, const QString& ARevision);

private:
    void InitPdfParams(const QString& APDFADefFolder);

    QString FPDFAX_DefFile;
};
