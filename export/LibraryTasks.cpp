// The library's long tasks on the page service, and their file names and report.
#include "export/LibraryTasks.h"

#include "export/CbzExport.h"
#include "store/LibraryBackup.h"
#include "store/PageService.h"

#include <QPromise>
#include <QStringList>

#include <limits>

namespace {

// The task's events on the job's promise: progress as the future's, cancel as the future's.
template <typename Result> TTaskEvents promiseEvents(QPromise<Result>& promise) {
    TTaskEvents events;
    // The range starts at -1, so the first report always sets it. The scale keeps values within
    // int: a total of 5,000,000,000 gives scale 3 and a range of 0 to 1,666,666,666, while totals
    // up to INT_MAX keep scale 1.
    events.Progress = [&promise, range = qint64(-1)](qint64 done, qint64 total) mutable {
        // The future's progress is an int: a larger whole is scaled down.
        const qint64 scale = total / std::numeric_limits<int>::max() + 1;
        if (total != range) {
            range = total;
            promise.setProgressRange(0, int(total / scale));
        }
        promise.setProgressValue(int(done / scale));
    };
    // Reads the flag that QFuture::cancel sets on the promise.
    events.Cancelled = [&promise] { return promise.isCanceled(); };
    return events;
}

// The events capture the promise by reference, and they live only for the one call of work, inside
// the promise's lifetime.
template <typename Result, typename Work> QFuture<Result> runTask(Work work) {
    return TPageService::Instance().Run([work = std::move(work)](QPromise<Result>& promise) {
        const TTaskEvents events = promiseEvents(promise);
        try {
            // A cancel adds neither a result nor an exception, so the future ends with
            // resultCount() of 0.
            promise.addResult(work(events));
        } catch (const ETaskCancelled&) {
            // Nothing was left behind; a cancel says nothing.
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

} // namespace

QFuture<int> startCbzExport(const QString& databasePath, const QString& title,
                            const QString& target) {
    return runTask<int>([=](const TTaskEvents& events) {
        return exportTitleAsCbz(databasePath, title, target, events);
    });
}

QFuture<qint64> startBackup(const QString& databasePath, const QString& target) {
    return runTask<qint64>(
        [=](const TTaskEvents& events) { return backupLibrary(databasePath, target, events); });
}

QFuture<TLibraryCheck> startCheck(const QString& databasePath) {
    return runTask<TLibraryCheck>(
        [=](const TTaskEvents& events) { return checkLibrary(databasePath, events); });
}

// For example, "  a/b " gives "a_b.cbz", and an empty title or ".." gives "title.cbz". Every other
// character passes unchanged.
QString cbzFileName(const QString& title) {
    QString name = title.trimmed();
    // "/" separates folders and NUL ends a name; a name of dots alone is a folder.
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QChar(0), QLatin1Char('_'));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("title");
    return name + QStringLiteral(".cbz");
}

QString backupFileName(QDate day) {
    // The ISO date gives yyyy-MM-dd.
    return QStringLiteral("PDFDATA-%1.SDB").arg(day.toString(Qt::ISODate));
}

QString checkSummary(const TLibraryCheck& check) {
    if (check.Sound())
        return QStringLiteral("The library is sound: the file passed SQLite's integrity check "
                              "and all %1 pages can be decoded.")
            .arg(check.PagesChecked);
    QStringList parts;
    if (!check.FileProblems.isEmpty())
        parts << QStringLiteral("the file failed SQLite's integrity check");
    if (!check.BadPages.empty())
        parts << QStringLiteral("%1 of %2 pages cannot be decoded")
                     .arg(check.BadPages.size())
                     .arg(check.PagesChecked);
    return QStringLiteral("The library is damaged: %1.").arg(parts.join(QStringLiteral("; ")));
}

QString checkDetails(const TLibraryCheck& check) {
    // The file's problems come first, then one line per page that cannot be decoded.
    QStringList lines = check.FileProblems;
    for (const TBadPage& page : check.BadPages)
        lines << QStringLiteral("\"%1\", page %2: %3")
                     .arg(page.Title)
                     .arg(page.PageId)
                     .arg(page.Reason);
    return lines.join(QLatin1Char('\n'));
}
