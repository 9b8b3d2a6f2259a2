// Fuzzes the RAR, 7z and tar reader: the fuzzer's bytes are opened as an archive, its entries
// listed and its page images unpacked into a folder. Damaged archives may only be refused with
// an error message; nothing may be written outside the folder, and only under generated names.
#include "fuzz/FuzzSupport.h"
#include "import/ArchiveReader.h"
#include "import/ArchiveSource.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace {

std::unique_ptr<QTemporaryDir> gBase;

// The folder sits two levels below the run folder, so that a file escaping by a level or two
// lands where the check below sees it.
const QString kOut = QStringLiteral("a/b/out");

bool isAllowed(const QString& relative) {
    static const QRegularExpression generated(
        QStringLiteral("^a/b/out/[0-9]{6}\\.(bmp|jpg|jpeg|png|gif|webp|svg)$"));
    return relative == QLatin1String("in.cbr") || relative == QLatin1String("a") ||
           relative == QLatin1String("a/b") || relative == kOut ||
           generated.match(relative).hasMatch();
}

void checkNothingEscaped(const QDir& run) {
    QDirIterator it(run.path(),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = run.relativeFilePath(it.next());
        if (!isAllowed(relative)) {
            std::fprintf(stderr, "written outside the generated names: %s\n",
                         qPrintable(relative));
            fuzz::fail("an archive entry was written under a name of its own");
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
    const QString archivePath = run.filePath(QStringLiteral("in.cbr"));
    QFile file(archivePath);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        fuzz::fail("the archive file cannot be written");
    file.close();

    try {
        const QList<TArchiveEntry> entries = TArchiveReader(archivePath).Entries();
        for (const TArchiveEntry& entry : entries) {
            if (entry.Kind == TArchiveEntry::TKind::Folder && !entry.Name.endsWith(u'/'))
                fuzz::fail("a folder entry's name does not end with a slash");
        }
        const TUnpackedPages pages = unpackArchivePages(archivePath, run.filePath(kOut), {});
        if (pages.Files.size() != pages.Names.size())
            fuzz::fail("unpacked files and entry names differ in number");
    } catch (const std::runtime_error&) {
        // Refused with a message: fine, as long as nothing escaped.
    }
    checkNothingEscaped(run);
    return 0;
}
