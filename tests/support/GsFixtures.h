// Fixtures for the Ghostscript binding's tests and benchmarks: small PostScript programs turned
// into PDFs by the gs command's pdfwrite device, inside the caller's temporary folder.
#pragma once

#include <QFile>
#include <QList>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

namespace gsfixtures {

// One page per size (in points). Every page has a red square in its top-left corner and a blue
// one in its bottom-left corner, so that the row order of a rendering can be seen.
inline QString PageProgram(const QList<QSize>& pages) {
    QString program = QStringLiteral("%!PS\n");
    for (const QSize& page : pages) {
        const int w = page.width();
        const int h = page.height();
        program += QStringLiteral("<< /PageSize [%1 %2] >> setpagedevice\n").arg(w).arg(h);
        program += QStringLiteral("1 0 0 setrgbcolor 0 %1 10 10 rectfill\n").arg(h - 10);
        program += QStringLiteral("0 0 1 setrgbcolor 0 0 10 10 rectfill\n");
        program += QStringLiteral("showpage\n");
    }
    return program;
}

inline bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Runs the gs command; true when it succeeded.
inline bool RunGs(const QStringList& arguments) {
    QProcess gs;
    gs.start(QStringLiteral("gs"), arguments);
    return gs.waitForFinished(120000) && gs.exitStatus() == QProcess::NormalExit &&
           gs.exitCode() == 0;
}

// Turns a PostScript program into dir/name.pdf; returns its path, or an empty text on failure.
inline QString MakePdfFromProgram(const QString& dir, const QString& name,
                                  const QByteArray& program) {
    const QString ps = dir + u'/' + name + QStringLiteral(".ps");
    const QString pdf = dir + u'/' + name + QStringLiteral(".pdf");
    if (!WriteFile(ps, program))
        return QString();
    const bool ok =
        RunGs({QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
               QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=pdfwrite"),
               QStringLiteral("-sOutputFile=") + pdf, ps});
    return ok ? pdf : QString();
}

// Writes dir/name.pdf with the given pages.
inline QString MakePdf(const QString& dir, const QString& name, const QList<QSize>& pages) {
    return MakePdfFromProgram(dir, name, PageProgram(pages).toLatin1());
}

// The first bytes of a PDF file.
inline bool LooksLikePdf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-";
}

} // namespace gsfixtures
