// Fuzzes the ZIP reader: the fuzzer's bytes are opened as an archive file, every entry is read,
// and everything is extracted into a folder. Damaged archives may only be refused with an error
// message; nothing may ever be written outside the extraction folder.
#include "fuzz/FuzzSupport.h"
#include "import/ZipArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace {

std::unique_ptr<QTemporaryDir> gBase;

// The extraction folder sits two levels below the run folder, so that an entry escaping by one
// or two levels lands where the check below sees it.
const QString kOut = QStringLiteral("a/b/out");

bool isAllowed(const QString& relative) {
    return relative == QLatin1String("in.zip") || relative == QLatin1String("a") ||
           relative == QLatin1String("a/b") || relative == kOut ||
           relative.startsWith(kOut + QLatin1Char('/'));
}

void checkNothingEscaped(const QDir& run) {
    QDirIterator it(run.path(),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = run.relativeFilePath(it.next());
        if (!isAllowed(relative)) {
            std::fprintf(stderr, "written outside the extraction folder: %s\n",
                         qPrintable(relative));
            fuzz::fail("an archive entry was written outside the extraction folder");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceQt();
    gBase = std::make_unique<QTemporaryDir>();
    if (!gBase->isValid())
        fuzz::fail("no temporary folder");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QDir run(gBase->filePath(QStringLiteral("run")));
    run.removeRecursively();
    if (!QDir().mkpath(run.path()))
        fuzz::fail("the run folder cannot be made");
    const QString archivePath = run.filePath(QStringLiteral("in.zip"));
    QFile file(archivePath);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        fuzz::fail("the archive file cannot be written");
    file.close();

    try {
        const TZipArchive archive(archivePath);
        const QStringList names = archive.EntryNames();
        for (qsizetype i = 0; i < names.size(); ++i) {
            try {
                archive.ReadEntry(i);
            } catch (const std::runtime_error&) {
                // A damaged entry is refused with a message; the others are still read.
            }
        }
        archive.ExtractTo(run.filePath(kOut), [](const QString&, qint64, qint64) {});
    } catch (const std::runtime_error&) {
        // Refused with a message: fine, as long as nothing escaped.
    }
    checkNothingEscaped(run);
    return 0;
}
