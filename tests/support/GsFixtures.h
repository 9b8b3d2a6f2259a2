// Fixtures for the Ghostscript binding's tests and benchmarks: small PostScript programs turned
// into PDFs by the gs command's pdfwrite device, and PDFs written byte by byte, inside the
// caller's temporary folder.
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

// Writes dir/name.pdf by hand, one page of 72 x 96 points per content stream, with no resources
// at all and a correct cross-reference table: a page can draw what its file lacks.
inline QString WritePdfOfContents(const QString& dir, const QString& name,
                                  const QList<QByteArray>& contents) {
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    QByteArray kids;
    for (qsizetype i = 0; i < contents.size(); ++i)
        kids += QByteArray::number(3 + 2 * i) + " 0 R ";
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " +
                   QByteArray::number(contents.size()) + " >>";
    for (qsizetype i = 0; i < contents.size(); ++i) {
        const QByteArray stream = QByteArray::number(4 + 2 * i) + " 0 R";
        objects
            << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 96] /Resources << >> /Contents " +
                   stream + " >>";
        objects << "<< /Length " + QByteArray::number(contents[i].size()) + " >>\nstream\n" +
                       contents[i] + "\nendstream";
    }
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    const QString path = dir + u'/' + name + QStringLiteral(".pdf");
    return WriteFile(path, pdf) ? path : QString();
}

// The first bytes of a PDF file.
inline bool LooksLikePdf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-";
}

} // namespace gsfixtures
