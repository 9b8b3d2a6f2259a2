// The RAR, 7z, tar and folder imports without windows, on a real store: pages in natural order of
// their paths, damaged archives refused with the entry named and the file left as it was, entry
// names that never become paths, names of any encoding shown readably, and the dialog's preview.
#include "import/ArchiveReader.h"
#include "import/FolderSource.h"
#include "import/ImportJob.h"
#include "import/PageSource.h"
#include "import/PageSources.h"
#include "import/ScratchFolder.h"
#include "import/TitleWriter.h"
#include "store/PageImage.h"
#include "store/PageStore.h"
#include "tests/support/ArchiveFixtures.h"
#include "tests/support/Bytes.h"
#include "tests/support/ImportFixtures.h"
#include "tests/support/PageRows.h"
#include "tests/support/TempHome.h"

#include <QDirIterator>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtTest>

#include <memory>

namespace {

// An archive format, or a folder of files ("folder").
using TBookKind = QString;

// Anything that is not 7z, rar4 or rar5 maps to Tar; "folder" never gets here because writeBook
// handles it first.
TArchiveFormat formatOf(const TBookKind& kind) {
    if (kind == "7z")
        return TArchiveFormat::SevenZip;
    if (kind == "rar4")
        return TArchiveFormat::Rar4;
    if (kind == "rar5")
        return TArchiveFormat::Rar5;
    return TArchiveFormat::Tar;
}

// Folder books are added separately by the tests that cover them.
const QStringList kArchiveKinds{"tar", "7z", "rar4", "rar5"};

// Writes the book into `folder` and returns the path to import: an archive, or a folder of files.
QString writeBook(const QString& folder, const TBookKind& kind,
                  const std::vector<TArchiveFixtureEntry>& entries) {
    // For a folder book, each entry becomes a file below book/. A name ending in '/' only creates
    // its folder, and a failed write aborts the whole run through qFatal.
    if (kind == "folder") {
        const QString root = folder + QStringLiteral("/book");
        for (const TArchiveFixtureEntry& entry : entries) {
            const QString path = root + QLatin1Char('/') + QString::fromUtf8(entry.Name);
            // Makes the parent first so nested names such as "ch1/1.png" can be written.
            QDir().mkpath(QFileInfo(path).absolutePath());
            if (entry.Name.endsWith('/'))
                continue;
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(entry.Data) != entry.Data.size())
                qFatal("cannot write %s", qPrintable(path));
        }
        return root;
    }
    // The archive is named book plus the extension of its format; the error texts below show .cbr
    // for rar4 and .cbt for tar.
    const QString path = folder + QStringLiteral("/book") + archiveExtension(formatOf(kind));
    writeArchive(path, formatOf(kind), entries);
    return path;
}

TArchiveFixtureEntry picture(const QByteArray& name, QSize size) {
    return {name, entryPicture({QString::fromUtf8(name), size})};
}

// Only the title "New", which import writes, is counted, so the "Kept" title that init adds never
// shows up here.
QList<QSize> storedSizes(const QString& databasePath) {
    QList<QSize> sizes;
    for (const TPageRow& row : storedRows(databasePath)) {
        if (row.TITLE == QLatin1String("New"))
            sizes << decodePageImage(row.IMAGE).size();
    }
    return sizes;
}

// Every file and folder below the folder, relative to it.
QStringList filesBelow(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

// XOR with a nonzero mask always changes the byte; a negative offset counts back from the end of
// the file.
void flipByte(const QString& path, qint64 at) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    bytes[at < 0 ? bytes.size() + at : at] ^= 0x5A;
    file.seek(0);
    file.write(bytes);
}

// Finds the entry name followed by NUL in the raw bytes, which is where its tar header starts,
// because the header begins with the name. Returns -1 when the file cannot be opened.
qint64 tarHeaderOf(const QString& path, const QByteArray& name) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().indexOf(name + '\0') : -1;
}

// Truncates the file to the given fraction of its size; 0.6 keeps 60 percent.
void cutTo(const QString& path, double part) {
    QFile file(path);
    QVERIFY(file.resize(qint64(QFileInfo(path).size() * part)));
}

} // namespace

class TestArchiveImport : public QObject {
    Q_OBJECT
private slots:
    // Each test gets its own home and store, and the store already holds a title "Kept", so a
    // failed import has existing content that must stay untouched.
    void init() {
        home = std::make_unique<TempHome>();
        store = std::make_unique<TDataModule4>();
        appendTitle(home->databasePath(), QStringLiteral("Kept"), 2);
    }
    // The store is released before the temporary home it lives in.
    void cleanup() {
        store.reset();
        home.reset();
    }

    void pagesComeInNaturalOrder_data();
    void pagesComeInNaturalOrder();
    void damagedArchiveChangesNothing_data();
    void damagedArchiveChangesNothing();
    void entryNamesNeverBecomePaths_data();
    void entryNamesNeverBecomePaths();
    void storedNamesAreMadeReadable_data();
    void storedNamesAreMadeReadable();
    void skippedNamesOfAnyEncodingAreReadable_data();
    void skippedNamesOfAnyEncodingAreReadable();
    void previewShowsTheFirstPage_data();
    void previewShowsTheFirstPage();
    void cancelLeavesTheFileAsItWas_data();
    void cancelLeavesTheFileAsItWas();
    void folderIsASourceWhenItHoldsPages_data();
    void folderIsASourceWhenItHoldsPages();

private:
    // As the import controller runs it: the file's source, its pages, one commit.
    TImportResult import(const QString& path) const {
        // Pages reach the database only at Commit. If Prepare or Produce throws, Commit is
        // skipped, and the damage tests check that the database file is then byte for byte
        // unchanged.
        TTitleWriter writer(home->databasePath(), QStringLiteral("New"), false);
        const TImportResult result =
            sourceFor(path)
                .Prepare({path, home->databasePath(), QStringLiteral("New"), false, {}, nullptr})
                ->Produce(writer, {});
        writer.Commit();
        return result;
    }
    QString scratch() const { return scratchFolderPath(); }

    std::unique_ptr<TempHome> home;
    std::unique_ptr<TDataModule4> store;
};

void TestArchiveImport::pagesComeInNaturalOrder_data() {
    QTest::addColumn<TBookKind>("kind");
    for (const QString& kind : kArchiveKinds + QStringList{"folder"})
        QTest::newRow(qPrintable(kind)) << kind;
}

// Listed out of order, with a folder of its own pages, a text file and a capital extension.
void TestArchiveImport::pagesComeInNaturalOrder() {
    QFETCH(TBookKind, kind);
    // By natural order 2.png comes before 10.png, and the expected result puts cover.jpg before
    // ch1/1.png. readme.txt is not a page, and P3.JPG is skipped for its capital extension.
    const QString book = writeBook(home->path(), kind,
                                   {picture("ch1/1.png", {11, 30}),
                                    picture("10.png", {12, 30}),
                                    {"readme.txt", "read me"},
                                    picture("cover.jpg", {13, 30}),
                                    picture("2.png", {40, 30}),
                                    picture("P3.JPG", {15, 30}),
                                    {"ch1/", {}}});

    const TImportResult result = import(book);

    QCOMPARE(storedSizes(home->databasePath()),
             QList<QSize>({{40, 30}, {12, 30}, {13, 30}, {11, 30}}));
    // Pages counts only stored pages; the first page is 2.png at 40 by 30.
    QCOMPARE(result.Pages, 4);
    QCOMPARE(result.FirstPageSize, QSize(40, 30));
    // An archive's in its own order, a folder's in natural order.
    QList<TSkippedEntry> skipped{{"readme.txt", TSkipReason::NotPageImage},
                                 {"P3.JPG", TSkipReason::CapitalExtension}};
    if (kind == "folder")
        std::swap(skipped[0], skipped[1]);
    QCOMPARE(result.Skipped, skipped);
    // Import must leave nothing behind in the scratch folder.
    QCOMPARE(filesBelow(scratch()), QStringList());
}

void TestArchiveImport::damagedArchiveChangesNothing_data() {
    QTest::addColumn<TBookKind>("kind");
    QTest::addColumn<QString>("damage");
    // A substring is checked rather than the whole text, so the rows only fix the part that names
    // the file, the entry or the rule.
    QTest::addColumn<QString>("message"); // a part of the error's text
    for (const QString& kind : kArchiveKinds) {
        QTest::addRow("%s cut short", qPrintable(kind)) << kind << "cut"
                                                        << "book";
        QTest::addRow("%s, a picture declaring no size", qPrintable(kind))
            << kind << "no size"
            << "declares no picture size";
        // A PNG header declaring 20000 pixels of width is above the 16384 limit in the message.
        QTest::addRow("%s, a picture larger than a page", qPrintable(kind))
            << kind << "huge picture"
            << "at most 16384 pixels";
        // A 10 by 10 header followed by 3 MiB of zeros is more data than the picture it declares.
        QTest::addRow("%s, a picture holding more than it declares", qPrintable(kind))
            << kind << "holds more"
            << "holds more than its picture declares";
    }
    QTest::newRow("rar5, a damaged header") << "rar5"
                                            << "header"
                                            << "book.rar cannot be read";
    QTest::newRow("rar4, damaged data") << "rar4"
                                        << "data"
                                        << "\"2.png\" of";
    QTest::newRow("rar5, damaged data") << "rar5"
                                        << "data"
                                        << "\"2.png\" of";
    QTest::newRow("tar, a damaged header") << "tar"
                                           << "header"
                                           << "after its entry \"1.png\"";
    QTest::newRow("tar, an entry declaring more than it holds") << "tar"
                                                                << "declares more"
                                                                << "book.cbt";
    QTest::newRow("tar, an entry declaring more than a page can be") << "tar"
                                                                     << "declares too much"
                                                                     << "\"2.png\"";
    // The rar4 book is overwritten with plain text, and the error names book.cbr.
    QTest::newRow("not an archive at all") << "rar4"
                                           << "text"
                                           << "book.cbr";
}

// Two good pages and then the damage: whatever the archive says, the file is as it was, the
// scratch folder is empty and nothing is written beside the archive.
void TestArchiveImport::damagedArchiveChangesNothing() {
    QFETCH(TBookKind, kind);
    QFETCH(QString, damage);
    QFETCH(QString, message);
    // Only the second entry is damaged, so the first page is read successfully before the failure.
    QByteArray second = entryPicture({"2.png", {20, 30}});
    if (damage == "no size")
        second = "no picture at all";
    else if (damage == "huge picture")
        second = pngHeader({20000, 10});
    else if (damage == "holds more")
        second = pngHeader({10, 10}) + QByteArray(3 * 1024 * 1024, '\0');
    const QString book =
        writeBook(home->path(), kind,
                  {picture("1.png", {10, 30}), {"2.png", second}, picture("3.png", {30, 30})});
    // A third of the archive's size, taken before any damage, is the offset the "data" rows flip.
    const qint64 firstData = QFileInfo(book).size() / 3;
    if (damage == "cut")
        cutTo(book, 0.6);
    else if (damage == "header")
        flipByte(book, kind == "tar" ? tarHeaderOf(book, "2.png") + 148 : 12); // its checksum
    else if (damage == "data")
        flipByte(book, firstData);
    else if (damage == "declares more")
        setTarDeclaredSize(book, "1.png", QFileInfo(book).size() * 4);
    else if (damage == "declares too much")
        setTarDeclaredSize(book, "2.png", qint64(4) * 1024 * 1024 * 1024);
    else if (damage == "text") {
        QFile file(book);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("Just a few words, no archive.");
    }
    // The scratch folder exists beforehand, so the final check shows import empties it. The
    // snapshots are taken after the damage, so only the import itself is being measured.
    makeScratchFolder(scratch());
    const QStringList beside = filesBelow(home->path());
    const QByteArray before = fileHash(home->databasePath());

    // Any std::runtime_error or subclass counts; an import that returns fails the test.
    try {
        import(book);
        QFAIL("the damaged archive was imported");
    } catch (const std::runtime_error& e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(message), e.what());
    }
    QCOMPARE(fileHash(home->databasePath()), before);
    QCOMPARE(filesBelow(home->path()), beside);
    QCOMPARE(filesBelow(scratch()), QStringList());
}

void TestArchiveImport::entryNamesNeverBecomePaths_data() {
    QTest::addColumn<TBookKind>("kind");
    for (const QString& kind : kArchiveKinds)
        QTest::newRow(qPrintable(kind)) << kind;
}

// Names that would lead out of any folder they were unpacked into are only names: the pages are
// stored and nothing lands where the names point.
void TestArchiveImport::entryNamesNeverBecomePaths() {
    // The names cover climbing with "..", an absolute path into outside, climbing after a folder,
    // and a backslash climb.
    QFETCH(TBookKind, kind);
    const QString outside = home->path() + QStringLiteral("/outside");
    QDir().mkpath(outside);
    const QByteArray absolute = (outside + QStringLiteral("/absolute.png")).toUtf8();
    const QString book =
        writeBook(home->path(), kind,
                  {picture("../../../../escape.png", {10, 30}), picture(absolute, {20, 30}),
                   picture("a/../../../up.png", {30, 30}), picture("..\\back.png", {40, 30})});
    makeScratchFolder(scratch());
    const QStringList before = filesBelow(home->path());

    // All four pages are stored, because these names are only read as names.
    QCOMPARE(import(book).Pages, 4);

    QCOMPARE(storedSizes(home->databasePath()).size(), 4);
    QCOMPARE(filesBelow(home->path()), before);
    // The scratch folder's parent holds only "scratch", and filesBelow would list anything inside
    // it, so nothing landed in or beside it.
    QCOMPARE(filesBelow(QDir::cleanPath(scratch() + "/..")), QStringList({"scratch"}));
}

void TestArchiveImport::storedNamesAreMadeReadable_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("readable");
    QTest::newRow("UTF-8") << QByteArray("第1話/表紙.png") << "第1話/表紙.png";
    // QStringEncoder returns an encoded-data object; the explicit conversion turns it into the raw
    // bytes an archive would store.
    QTest::newRow("Shift_JIS from Japanese Windows")
        << QStringEncoder("Shift_JIS")
               .encode(QStringLiteral("第1話/表紙.png"))
               .
               operator QByteArray()
        << "第1話/表紙.png";
    QTest::newRow("Latin-1") << QByteArray("caf\xe9.png") << "café.png";
    QTest::newRow("ASCII") << QByteArray("p1.png") << "p1.png";
}

void TestArchiveImport::storedNamesAreMadeReadable() {
    QFETCH(QByteArray, stored);
    // QTEST compares the result with the row's "readable" column.
    QTEST(readableEntryName(stored), "readable");
}

void TestArchiveImport::skippedNamesOfAnyEncodingAreReadable_data() {
    QTest::addColumn<TBookKind>("kind");
    // 7z keeps every name in Unicode.
    for (const char* kind : {"tar", "rar4"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// A text file named in Shift_JIS beside a page named so too: the page is stored and the report
// names the text file as it was meant.
void TestArchiveImport::skippedNamesOfAnyEncodingAreReadable() {
    QFETCH(TBookKind, kind);
    QStringEncoder shiftJis("Shift_JIS");
    const QByteArray page = shiftJis.encode(QStringLiteral("表紙.png"));
    const QByteArray note = shiftJis.encode(QStringLiteral("読んでね.txt"));
    // Both names are Shift_JIS bytes, so the page must be recognised and the note reported from
    // undecoded names.
    const QString book = writeBook(home->path(), kind, {picture(page, {10, 30}), {note, "note"}});

    const TImportResult result = import(book);

    QCOMPARE(result.Pages, 1);
    // The skipped note is reported decoded as Unicode.
    QCOMPARE(result.Skipped,
             QList<TSkippedEntry>({{QStringLiteral("読んでね.txt"), TSkipReason::NotPageImage}}));
}

void TestArchiveImport::previewShowsTheFirstPage_data() {
    QTest::addColumn<TBookKind>("kind");
    for (const QString& kind : kArchiveKinds + QStringList{"folder"})
        QTest::newRow(qPrintable(kind)) << kind;
}

// The dialog shows the page the import stores first, read within the same bound; a book without
// pages shows nothing.
void TestArchiveImport::previewShowsTheFirstPage() {
    QFETCH(TBookKind, kind);
    // 9.jpg is expected in the preview: it comes before 10.png by natural order, and b/1.png and
    // notes.txt are not chosen.
    const QString book = writeBook(home->path(), kind,
                                   {{"notes.txt", "n"},
                                    picture("b/1.png", {10, 30}),
                                    picture("10.png", {20, 30}),
                                    picture("9.jpg", {31, 17})});
    // QVERIFY fails when no source recognises the book.
    const TPageSource* source = recognisingSource(book);
    QVERIFY(source);
    QCOMPARE(source->Preview(book).Picture.size(), QSize(31, 17));

    // A separate folder keeps this book from overwriting the first one.
    QDir(home->path()).mkdir("empty");
    const QString empty = writeBook(home->path() + "/empty", kind, {{"notes.txt", "n"}});
    // A folder holding no page is not recognised as a source (see
    // folderIsASourceWhenItHoldsPages), so only archives are checked for an empty preview.
    if (kind != "folder")
        QVERIFY(sourceFor(empty).Preview(empty).Picture.isNull());
}

void TestArchiveImport::cancelLeavesTheFileAsItWas_data() {
    QTest::addColumn<TBookKind>("kind");
    QTest::addColumn<bool>("whileUnpacking"); // else once a page is stored
    for (const QString& kind : kArchiveKinds) {
        QTest::addRow("%s while unpacking", qPrintable(kind)) << kind << true;
        QTest::addRow("%s after a page stored", qPrintable(kind)) << kind << false;
    }
    QTest::newRow("folder after a page stored") << "folder" << false;
}

// Cancel stops the import between pages: nothing further is unpacked or handed over, the file is
// byte for byte as it was and the scratch folder is empty.
void TestArchiveImport::cancelLeavesTheFileAsItWas() {
    QFETCH(TBookKind, kind);
    QFETCH(bool, whileUnpacking);
    std::vector<TArchiveFixtureEntry> entries;
    for (int i = 1; i <= 6; ++i)
        entries.push_back(picture(QByteArray::number(i) + ".png", {40, 60}));
    const QString book = writeBook(home->path(), kind, entries);
    const QByteArray before = fileHash(home->databasePath());
    // Cancelled reports this flag. stepsAfterCancel counts render or store callbacks that still
    // run once cancel is set, and it must stay 0.
    bool cancel = false;
    int stepsAfterCancel = 0;
    TImportEvents events;
    events.Cancelled = [&] { return cancel; };
    // In the "while unpacking" rows the first render sets cancel, before any page is stored.
    events.Rendered = [&](int) {
        stepsAfterCancel += cancel ? 1 : 0;
        cancel = cancel || whileUnpacking;
    };
    {
        // Called once a page is stored, so the other rows cancel after the first stored page.
        TTitleWriter writer(home->databasePath(), QStringLiteral("New"), false, [&](int) {
            stepsAfterCancel += cancel ? 1 : 0;
            cancel = true;
        });
        const auto production = sourceFor(book).Prepare(
            {book, home->databasePath(), QStringLiteral("New"), false, {}, nullptr});
        QVERIFY_THROWS_EXCEPTION(EImportCancelled, production->Produce(writer, events));
        // Fewer than all six pages were handed over before the cancel took effect.
        QVERIFY2(writer.PagesAdded() < 6, qPrintable(QString::number(writer.PagesAdded())));
    }
    QCOMPARE(stepsAfterCancel, 0);
    // Pages added before the cancel were never committed, so the file is unchanged.
    QCOMPARE(fileHash(home->databasePath()), before);
    QCOMPARE(filesBelow(scratch()), QStringList());
}

void TestArchiveImport::folderIsASourceWhenItHoldsPages_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("recognised");
    QTest::newRow("pages in the folder") << QStringList{"1.png", "2.png"} << true;
    // Entries in dot-named folders or with dot-named files do not count as pages.
    QTest::newRow("pages only in hidden places")
        << QStringList{".thumbnails/1.png", "._2.jpg", "notes.txt"} << false;
    QTest::newRow("a page deep inside") << QStringList{"a/b/c/1.webp", "a/notes.txt"} << true;
    QTest::newRow("no page image") << QStringList{"notes.txt", "a/b.zip"} << false;
    // A capital extension is not a page here, just as it is skipped during import.
    QTest::newRow("only capital extensions") << QStringList{"P1.PNG"} << false;
    QTest::newRow("empty") << QStringList{} << false;
}

// A folder named on the command line, dropped, or found by a folder import is one title when it
// holds page images.
void TestArchiveImport::folderIsASourceWhenItHoldsPages() {
    QFETCH(QStringList, files);
    QFETCH(bool, recognised);
    const QString folder = home->path() + QStringLiteral("/book");
    QDir().mkpath(folder);
    for (const QString& name : files) {
        // Empty files are enough, because recognition here goes by names alone.
        QDir().mkpath(QFileInfo(folder + '/' + name).absolutePath());
        QFile file(folder + '/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const TPageSource* source = recognisingSource(folder);
    // A folder counts as recognised only when the source found is a TFolderSource, and
    // isImportableFileName must agree.
    QCOMPARE(dynamic_cast<const TFolderSource*>(source) != nullptr, recognised);
    QCOMPARE(isImportableFileName(folder), recognised);
}

QTEST_MAIN(TestArchiveImport)
#include "tst_import_archives.moc"
