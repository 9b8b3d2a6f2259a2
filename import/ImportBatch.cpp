// Batch imports: the folder walk, titles from file names, the plan that sets duplicates aside and
// the summary's words.
#include "import/ImportBatch.h"

#include "import/ImportRules.h"
#include "import/PageSources.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

// Runs of digits compare by their numbers, the rest without regard to letter case; the exact
// names decide a tie.
bool naturallyBefore(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            const qsizetype startA = i;
            const qsizetype startB = j;
            while (i < a.size() && a.at(i).isDigit())
                ++i;
            while (j < b.size() && b.at(j).isDigit())
                ++j;
            // Leading zeros do not count; a longer number is the larger one.
            const QStringView numberA = QStringView(a).mid(startA, i - startA);
            const QStringView numberB = QStringView(b).mid(startB, j - startB);
            const auto trimmed = [](QStringView digits) {
                while (digits.size() > 1 && digits.front() == u'0')
                    digits = digits.mid(1);
                return digits;
            };
            const QStringView valueA = trimmed(numberA);
            const QStringView valueB = trimmed(numberB);
            if (valueA.size() != valueB.size())
                return valueA.size() < valueB.size();
            if (const int order = valueA.compare(valueB); order != 0)
                return order < 0;
            continue;
        }
        const QChar charA = a.at(i).toCaseFolded();
        const QChar charB = b.at(j).toCaseFolded();
        if (charA != charB)
            return charA < charB;
        ++i;
        ++j;
    }
    if ((i < a.size()) != (j < b.size()))
        return j < b.size();
    return a < b;
}

QFileInfoList naturallySorted(QFileInfoList entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return naturallyBefore(a.fileName(), b.fileName());
    });
    return entries;
}

// A folder with page images of its own is one title (with what lies below it); a folder of
// volumes, each in a folder of its own, is walked into, so that each volume is a title.
bool holdsPagesItself(const QString& folder) {
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Readable);
    return std::any_of(files.begin(), files.end(), [](const QFileInfo& file) {
        return !file.fileName().startsWith(u'.') && isPageImageName(file.fileName());
    });
}

// Folders already walked, by their real path, are not walked again, nor is a link back up to a
// folder the walk is inside of.
void collectBelow(const QString& folder, const QString& parent, QSet<QString>& walked,
                  QStringList& files) {
    const QString real = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty() || walked.contains(real) || parent.startsWith(real + u'/'))
        return;
    walked.insert(real);
    const QFileInfoList entries = naturallySorted(QDir(folder).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable));
    for (const QFileInfo& entry : entries) {
        const QString path = entry.filePath();
        if (entry.isDir() ? holdsPagesItself(path) : isImportableFileName(path))
            files << path;
        else if (entry.isDir())
            collectBelow(path, real, walked, files);
    }
}

QString outcomeWords(const TBatchReport& report) {
    switch (report.Outcome) {
    case TBatchOutcome::Imported:
        return QStringLiteral("imported as \"%1\", %2 page(s)%3")
            .arg(report.Title)
            .arg(report.Pages)
            .arg(report.Detail.isEmpty() ? QString()
                                         : QStringLiteral("; ") + report.Detail.simplified());
    case TBatchOutcome::NoTitle:
        return QStringLiteral("skipped: its name gives no title");
    case TBatchOutcome::TitleListed:
        return QStringLiteral("skipped: the title \"%1\" exists already").arg(report.Title);
    case TBatchOutcome::TitleTwice:
        return QStringLiteral("skipped: another file of this batch has the title \"%1\"")
            .arg(report.Title);
    case TBatchOutcome::TitleTaken:
        return QStringLiteral("skipped: another program stored the title \"%1\" meanwhile")
            .arg(report.Title);
    case TBatchOutcome::NothingToImport:
        return QStringLiteral("skipped: it holds no page to import");
    case TBatchOutcome::Failed:
        // One line per file, whatever the error's text holds.
        return QStringLiteral("failed: %1").arg(report.Detail.simplified());
    case TBatchOutcome::Cancelled:
        return QStringLiteral("cancelled: nothing of it was stored");
    case TBatchOutcome::Dropped:
        return QStringLiteral("not imported: the batch was cancelled");
    }
    return QString();
}

} // namespace

QStringList importableFilesBelow(const QString& folder) {
    QSet<QString> walked;
    QStringList files;
    collectBelow(folder, QString(), walked, files);
    return files;
}

QStringList batchFiles(const QStringList& paths) {
    QStringList files;
    for (const QString& path : paths) {
        const bool folder = QFileInfo(path).isDir();
        if (folder ? holdsPagesItself(path) : isImportableFileName(path))
            files << path;
        else if (folder)
            files << importableFilesBelow(path);
    }
    files.removeDuplicates();
    return files;
}

QString batchTitle(const QString& path) {
    const QFileInfo file(path);
    QString title = file.isDir() ? file.fileName() : titleFromFileName(path);
    if (title.size() <= kTitleCharacters)
        return title;
    // A surrogate pair is one character: it is kept whole or left out.
    const qsizetype cut =
        title.at(kTitleCharacters - 1).isHighSurrogate() ? kTitleCharacters - 1 : kTitleCharacters;
    return title.left(cut);
}

TBatchPlan planBatch(const QStringList& files,
                     const std::function<bool(const QString& title)>& isListed) {
    TBatchPlan plan;
    plan.Files = files;
    QSet<QString> planned;
    for (const QString& file : files) {
        const QString title = batchTitle(file);
        const QString key = title.toCaseFolded();
        if (title.isEmpty())
            plan.Skipped << TBatchReport{file, title, TBatchOutcome::NoTitle};
        else if (isListed(title))
            plan.Skipped << TBatchReport{file, title, TBatchOutcome::TitleListed};
        else if (planned.contains(key))
            plan.Skipped << TBatchReport{file, title, TBatchOutcome::TitleTwice};
        else
            plan.ToImport << TBatchFile{file, title};
        planned.insert(key);
    }
    return plan;
}

QString batchReportLine(const TBatchReport& report) {
    return QStringLiteral("%1: %2").arg(QFileInfo(report.FileName).fileName(),
                                        outcomeWords(report));
}

QString batchSummaryHeading(const QList<TBatchReport>& reports) {
    const auto imported = std::count_if(reports.begin(), reports.end(), [](const TBatchReport& r) {
        return r.Outcome == TBatchOutcome::Imported;
    });
    return QStringLiteral("%1 of %2 file(s) imported, %3 not imported")
        .arg(imported)
        .arg(reports.size())
        .arg(reports.size() - imported);
}
