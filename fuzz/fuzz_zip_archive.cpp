// Fuzzes the ZIP reader: the fuzzer's bytes are opened as an archive file, every entry is read,
// and everything is extracted into a folder. Damaged archives may only be refused with an error
// message; nothing may ever be written outside the extraction folder.
#include "fuzz/FuzzSupport.h"
#include "import/ZipArchive.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace {

std::unique_ptr<fuzz::TArchiveRun> gRun;

// The extraction folder sits two levels below the run folder, so that an entry escaping by one
// or two levels lands where the check sees it.
const QString kOut = QStringLiteral("a/b/out");

bool isAllowed(const QString& relative) {
    return relative == QLatin1String("in.zip") || relative == QLatin1String("a") ||
           relative == QLatin1String("a/b") || relative == kOut ||
           relative.startsWith(kOut + QLatin1Char('/'));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceQt();
    gRun = std::make_unique<fuzz::TArchiveRun>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString archivePath = gRun->Start(data, size, QStringLiteral("in.zip"));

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
        archive.ExtractTo(gRun->Folder().filePath(kOut), [](const QString&, qint64, qint64) {});
    } catch (const std::runtime_error&) {
        // Refused with a message: fine, as long as nothing escaped.
    }
    gRun->CheckOnly(isAllowed, "an archive entry was written outside the extraction folder");
    return 0;
}
