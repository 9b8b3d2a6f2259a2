// Fuzzes the RAR, 7z and tar reader: the fuzzer's bytes are opened as an archive, its entries
// listed and its page images unpacked into a folder. Damaged archives may only be refused with
// an error message; nothing may be written outside the folder, and only under generated names.
#include "fuzz/FuzzSupport.h"
#include "import/ArchiveReader.h"
#include "import/ArchiveSource.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace {

std::unique_ptr<fuzz::TArchiveRun> gRun;

// The folder sits two levels below the run folder, so that a file escaping by a level or two
// lands where the check sees it.
const QString kOut = QStringLiteral("a/b/out");

bool isAllowed(const QString& relative) {
    static const QRegularExpression generated(
        QStringLiteral("^a/b/out/[0-9]{6}\\.(bmp|jpg|jpeg|png|gif|webp|svg)$"));
    return relative == QLatin1String("in.cbr") || relative == QLatin1String("a") ||
           relative == QLatin1String("a/b") || relative == kOut ||
           generated.match(relative).hasMatch();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceQt();
    gRun = std::make_unique<fuzz::TArchiveRun>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString archivePath = gRun->Start(data, size, QStringLiteral("in.cbr"));

    try {
        const QList<TArchiveEntry> entries = TArchiveReader(archivePath).Entries();
        for (const TArchiveEntry& entry : entries) {
            if (entry.Kind == TArchiveEntry::TKind::Folder && !entry.Name.endsWith(u'/'))
                fuzz::fail("a folder entry's name does not end with a slash");
        }
        const TUnpackedPages pages =
            unpackArchivePages(archivePath, gRun->Folder().filePath(kOut), {});
        if (pages.Files.size() != pages.Names.size())
            fuzz::fail("unpacked files and entry names differ in number");
    } catch (const std::runtime_error&) {
        // Refused with a message: fine, as long as nothing escaped.
    }
    gRun->CheckOnly(isAllowed, "an archive entry was written under a name of its own");
    return 0;
}
