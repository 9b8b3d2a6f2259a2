// Fuzzes the rules for archive entry names: the page image test, the extension, the path an
// entry gets in the scratch folder, which must lie strictly inside it or be refused, names stored
// in any encoding, and the natural order of pages.
#include "fuzz/FuzzSupport.h"
#include "import/ArchiveReader.h"
#include "import/ImportRules.h"
#include "import/ScratchFolder.h"

#include <QDir>

#include <cstddef>
#include <cstdint>

namespace {

const QString kRoot = QStringLiteral("/home/reader/.cache/Kivaro/tmp");

void checkExtension(const QString& name) {
    const QString extension = fileExtension(name);
    if (extension.isEmpty() != !name.contains(QLatin1Char('.')))
        fuzz::fail("fileExtension is empty exactly when the name has no dot");
    if (!name.endsWith(extension) || extension.count(QLatin1Char('.')) > 1)
        fuzz::fail("fileExtension is the name's end from its last dot");
    if (isPageImageName(name) && pageImageFormat(name).isEmpty())
        fuzz::fail("a page image name has no decoder");
}

void checkScratchPath(const QString& name) {
    QString path;
    try {
        path = scratchPathOf(kRoot, name);
    } catch (const EUnsafeEntryError&) {
        return;
    }
    if (path != kRoot + QLatin1Char('/') + name)
        fuzz::fail("the scratch path is the folder followed by the entry name");
    const QString clean = QDir::cleanPath(path);
    if (!clean.startsWith(kRoot + QLatin1Char('/')))
        fuzz::fail("an accepted entry name leaves the scratch folder");
}

// Any bytes give a name, and the order of names split from it holds every name once.
void checkStoredNameAndOrder(const QByteArray& bytes) {
    const QString readable = readableEntryName(bytes);
    if (readable.isEmpty() != bytes.isEmpty())
        fuzz::fail("a stored name lost its text");
    QStringList paths = readable.split(QLatin1Char('\n'));
    const QStringList sorted = naturalPageOrder(paths);
    if (sorted.size() != paths.size())
        fuzz::fail("the natural order lost or added a page");
    QStringList a = sorted;
    a.sort();
    paths.sort();
    if (a != paths)
        fuzz::fail("the natural order is no permutation of the pages");
    if (naturalPageOrder(sorted) != sorted)
        fuzz::fail("the natural order of ordered pages changes them");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Entry names reach the rules as libzip's UTF-8 (or its CP437 guess, also made UTF-8).
    const QString name = QString::fromUtf8(fuzz::bytesOf(data, size));
    checkExtension(name);
    checkScratchPath(name);
    checkStoredNameAndOrder(fuzz::bytesOf(data, size));
    return 0;
}
