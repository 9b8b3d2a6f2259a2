// The small rules of the imports without any window: page image, archive and importable file
// names, the page source each file goes to, titles from file names,
// the private scratch folder and the entry paths kept inside it, row numbers, the spread mark and
// the extraction bar.
#include "import/ImportRules.h"
#include "import/PageSource.h"
#include "import/PageSources.h"
#include "import/ScratchFolder.h"
#include "store/PageStore.h"
#include "store/TitleInsert.h"
#include "tests/support/TempHome.h"

#include <QScopeGuard>
#include <QtTest>
#include <SQLiteCpp/SQLiteCpp.h>

#include <limits>

namespace {
// rwxr-xr-x: a folder every user may read.
constexpr QFile::Permissions kOpenToAll = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::ExeOther;
} // namespace

class TestImportRules : public QObject {
    Q_OBJECT
private slots:
    void pageImageNames_data();
    void pageImageNames();
    void archiveAndImportableNames_data();
    void archiveAndImportableNames();
    void fileGoesToItsSource_data();
    void fileGoesToItsSource();
    void everyChooserPatternIsTakenByItsSource();
    void titleFromFileName_data();
    void titleFromFileName();
    void naturalPageOrder_data();
    void naturalPageOrder();
    void scratchFolderIsInTheUsersCache_data();
    void scratchFolderIsInTheUsersCache();
    void scratchFolderIsPrivate_data();
    void scratchFolderIsPrivate();
    void scratchFolderThatIsNoFolderIsRefused_data();
    void scratchFolderThatIsNoFolderIsRefused();
    void entriesInsideTheScratchFolder_data();
    void entriesInsideTheScratchFolder();
    void entriesLeavingTheScratchFolderAreRefused_data();
    void entriesLeavingTheScratchFolderAreRefused();
    void subImage_data();
    void subImage();
    void extractionBar_data();
    void extractionBar();
    void rowIdsStayInRange();
    void titleNumbers_data();
    void titleNumbers();
};

// Accepted names end in one of seven lower-case extensions after the last dot of the last path
// segment. So "photo.Png" and "P1.JPG" fail on case alone, "a.png/readme" fails because its dot
// sits in the folder, and "png" and "a.png." fail because nothing valid follows a dot.
void TestImportRules::pageImageNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("scan.jpeg") << "scan.jpeg" << true;
    QTest::newRow("x.svg") << "x.svg" << true;
    QTest::newRow("bmp") << "a.bmp" << true;
    QTest::newRow("jpg") << "a.jpg" << true;
    QTest::newRow("png") << "a.png" << true;
    QTest::newRow("gif") << "a.gif" << true;
    QTest::newRow("webp") << "a.webp" << true;
    QTest::newRow("in a folder") << "a/1.png" << true;
    QTest::newRow("several dots") << "vol.1.page.2.png" << true;
    QTest::newRow("readme") << "readme" << false;
    QTest::newRow("page.tif") << "page.tif" << false;
    QTest::newRow("photo.Png") << "photo.Png" << false;
    QTest::newRow("archive.zip") << "archive.zip" << false;
    QTest::newRow("P1.JPG") << "P1.JPG" << false;
    QTest::newRow("folder entry") << "a/" << false;
    QTest::newRow("dot in the folder only") << "a.png/readme" << false;
    QTest::newRow("extension only at the start") << "png" << false;
    QTest::newRow("trailing dot") << "a.png." << false;
}

// Each row's name is passed to isPageImageName and the result is compared with the row's expected
// flag.
void TestImportRules::pageImageNames() {
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QCOMPARE(isPageImageName(name), accepted);
}

// Only zip and cbz count as archives, in any letter case. The importable set also takes pdf, cbr,
// rar, cb7, 7z, cbt and tar, in any case. "comic.tar.gz" fails both because only the last
// extension, gz, is looked at.
void TestImportRules::archiveAndImportableNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("archive");
    QTest::addColumn<bool>("importable");
    QTest::newRow("zip") << "/b/Vol 1.zip" << true << true;
    QTest::newRow("ZIP") << "VOL.ZIP" << true << true;
    QTest::newRow("cbz") << "/b/comic.cbz" << true << true;
    QTest::newRow("CbZ") << "comic.CbZ" << true << true;
    QTest::newRow("pdf") << "a.b.pdf" << false << true;
    QTest::newRow("PDF") << "A.PDF" << false << true;
    QTest::newRow("rar comic") << "comic.cbr" << false << true;
    QTest::newRow("RAR") << "/b/VOL.RAR" << false << true;
    QTest::newRow("7z comic") << "comic.cb7" << false << true;
    QTest::newRow("7z") << "comic.7Z" << false << true;
    QTest::newRow("tar comic") << "comic.CBT" << false << true;
    QTest::newRow("tar") << "comic.tar" << false << true;
    QTest::newRow("compressed tar") << "comic.tar.gz" << false << false;
    QTest::newRow("picture") << "p1.png" << false << false;
    QTest::newRow("no extension") << "/b/zip" << false << false;
    QTest::newRow("archive extension not last") << "notes.zip.txt" << false << false;
    QTest::newRow("dot in the folder only") << "/b/v.zip/readme" << false << false;
}

// Both predicates run on every name, so the rows also pin that each archive name is importable as
// well.
void TestImportRules::archiveAndImportableNames() {
    QFETCH(QString, name);
    QFETCH(bool, archive);
    QFETCH(bool, importable);
    QCOMPARE(isZipArchiveName(name), archive);
    QCOMPARE(isImportableFileName(name), importable);
}

// The expected pattern is the first filter pattern of the source that sourceFor picks. Rar, 7z and
// tar files go to the source led by *.CBR. Names with no recognised extension go to the one led by
// *.PDF.
void TestImportRules::fileGoesToItsSource_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern"); // the chooser's first pattern of the source
    QTest::newRow("pdf") << "/b/a.b.pdf"
                         << "*.PDF";
    QTest::newRow("zip in capitals") << "VOL.ZIP"
                                     << "*.ZIP";
    QTest::newRow("comic book archive") << "comic.CbZ"
                                        << "*.ZIP";
    // Ghostscript decides whether any other file gives pages.
    QTest::newRow("text file") << "notes.txt"
                               << "*.PDF";
    QTest::newRow("archive extension not last") << "notes.zip.txt"
                                                << "*.PDF";
    QTest::newRow("no extension") << "/b/zip"
                                  << "*.PDF";
    QTest::newRow("rar comic") << "/b/Vol 1.cbr"
                               << "*.CBR";
    QTest::newRow("7z in capitals") << "VOL.7Z"
                                    << "*.CBR";
    QTest::newRow("tar comic") << "vol.cbt"
                               << "*.CBR";
}

void TestImportRules::fileGoesToItsSource() {
    QFETCH(QString, name);
    // constFirst needs every source to list at least one pattern. QTEST compares against the
    // "pattern" column of the current row.
    QTEST(sourceFor(name).FilterPatterns().constFirst(), "pattern");
}

// The chooser offers exactly what the sources take: a pattern no source recognises would list
// files that the import sends elsewhere and a drop refuses.
void TestImportRules::everyChooserPatternIsTakenByItsSource() {
    // Patterns are gathered in pageSources() order, so both the joined filter text and the full
    // list below are checked in that order.
    QStringList patterns;
    for (const std::unique_ptr<TPageSource>& source : pageSources()) {
        for (const QString& pattern : source->FilterPatterns()) {
            // For example "*.CB7" loses its star and is lower-cased to ".cb7", which gives "/b/Vol
            // 1.cb7". A lower-case name must still reach the source that listed the upper-case
            // pattern.
            const QString name = QStringLiteral("/b/Vol 1") + pattern.mid(1).toLower();
            // The check compares pointers, so recognisingSource must return the very source object
            // that lists the pattern, not just an equal one. qPrintable puts the failing file name
            // into the message.
            QVERIFY2(recognisingSource(name) == source.get(), qPrintable(name));
            QVERIFY(isImportableFileName(name));
            patterns << pattern;
        }
    }
    // The filter text is a fixed label followed by every pattern in parentheses, separated by
    // single spaces.
    QCOMPARE(importFileFilter(), QStringLiteral("PDF, ZIP, CBZ, CBR, RAR, CB7, 7Z, CBT, TAR (%1)")
                                     .arg(patterns.join(QLatin1Char(' '))));
    // This pins nine patterns in a fixed order: the PDF source first, then the two ZIP patterns,
    // then the rest.
    QCOMPARE(patterns, QStringList({"*.PDF", "*.ZIP", "*.CBZ", "*.CBR", "*.RAR", "*.CB7", "*.7Z",
                                    "*.CBT", "*.TAR"}));
}

// A title drops every folder and only the final extension. So "/x/a.b.PDF" gives "a.b", a name
// that is only ".zip" gives an empty title, and an empty path gives an empty title.
void TestImportRules::titleFromFileName_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("folder and extension go") << "/home/u/books/Vol 1.zip"
                                             << "Vol 1";
    QTest::newRow("only the last extension") << "/x/a.b.PDF"
                                             << "a.b";
    QTest::newRow("no extension") << "/x/readme"
                                  << "readme";
    QTest::newRow("dot in a folder name") << "/x.y/readme"
                                          << "readme";
    QTest::newRow("no folder") << "comic.zip"
                               << "comic";
    QTest::newRow("name that is only an extension") << "/x/.zip"
                                                    << "";
    QTest::newRow("nothing chosen") << ""
                                    << "";
}

void TestImportRules::titleFromFileName() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    // The leading :: reaches the free function, which this slot of the same name would otherwise
    // hide.
    QCOMPARE(::titleFromFileName(path), title);
}

// Runs of digits compare by value, and letter case is ignored. A folder's own files come before
// its subfolders, and names that compare equal keep their input order.
void TestImportRules::naturalPageOrder_data() {
    QTest::addColumn<QStringList>("paths"); // as an archive may list them
    QTest::addColumn<QStringList>("order");
    QTest::newRow("numbers by their value")
        << QStringList{"10.jpg", "2.jpg", "1.jpg"} << QStringList{"1.jpg", "2.jpg", "10.jpg"};
    QTest::newRow("numbers inside names") << QStringList{"p10b.png", "p2b.png", "p2a.png"}
                                          << QStringList{"p2a.png", "p2b.png", "p10b.png"};
    // Leading zeros are dropped from the value: "001" is 1, "9" is 9 and "010" is 10.
    QTest::newRow("leading zeros")
        << QStringList{"010.jpg", "9.jpg", "001.jpg"} << QStringList{"001.jpg", "9.jpg", "010.jpg"};
    QTest::newRow("letter case ignored")
        << QStringList{"b.jpg", "A.jpg", "a2.jpg"} << QStringList{"A.jpg", "a2.jpg", "b.jpg"};
    QTest::newRow("folders by their numbers")
        << QStringList{"ch10/1.jpg", "ch2/2.jpg", "ch2/1.jpg"}
        << QStringList{"ch2/1.jpg", "ch2/2.jpg", "ch10/1.jpg"};
    // "z.jpg" sits at the top level, so it comes before everything inside a/ and b/. Inside b/,
    // "9.jpg" comes before the subfolder c/.
    QTest::newRow("a folder's own files before its subfolders")
        << QStringList{"a/1.jpg", "z.jpg", "b/c/1.jpg", "b/9.jpg"}
        << QStringList{"z.jpg", "a/1.jpg", "b/9.jpg", "b/c/1.jpg"};
    // "v1.png" and "v10.png" are files at the top level, so both come before "v1/2.png", although
    // the folder v1 shares their start.
    QTest::newRow("file beside a folder of the same start")
        << QStringList{"v1/2.png", "v1.png", "v10.png"}
        << QStringList{"v1.png", "v10.png", "v1/2.png"};
    // Digits inside non-Latin names are compared by value too: the folder with 2 comes before the
    // one with 10, and the top-level "表紙.jpg" comes first.
    QTest::newRow("Japanese names with numbers")
        << QStringList{"第10話/1.jpg", "第2話/1.jpg", "表紙.jpg"}
        << QStringList{"表紙.jpg", "第2話/1.jpg", "第10話/1.jpg"};
    // "1" and "01" have the same value, so the expected order equals the input. This shows the
    // sort is stable.
    QTest::newRow("equal names keep their order") << QStringList{"x/1.jpg", "x/01.jpg", "x/1.jpg"}
                                                  << QStringList{"x/1.jpg", "x/01.jpg", "x/1.jpg"};
    QTest::newRow("nothing") << QStringList{} << QStringList{};
}

// The order of a CBR, CB7, CBT or folder: whatever the archive's own order was.
void TestImportRules::naturalPageOrder() {
    QFETCH(QStringList, paths);
    QTEST(::naturalPageOrder(paths), "order");
}

// scratchPathOf joins the folder and the entry with one slash and changes nothing else. "./", a
// trailing slash, a backslash and dots inside names all stay as given.
void TestImportRules::entriesInsideTheScratchFolder_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << "p1.png"
                           << "/s/tmp/p1.png";
    QTest::newRow("in a folder") << "a/1.png"
                                 << "/s/tmp/a/1.png";
    QTest::newRow("folder entry") << "a/"
                                  << "/s/tmp/a/";
    QTest::newRow("dots inside a name") << "a..b/..c.png"
                                        << "/s/tmp/a..b/..c.png";
    // In the source "a\\1.png" is a single backslash, and it is not taken as a separator.
    QTest::newRow("backslash kept as a character") << "a\\1.png"
                                                   << "/s/tmp/a\\1.png";
    QTest::newRow("current folder segment") << "./p.png"
                                            << "/s/tmp/./p.png";
}

void TestImportRules::entriesInsideTheScratchFolder() {
    QFETCH(QString, entry);
    QFETCH(QString, path);
    // Example: "a/1.png" under "/s/tmp" gives "/s/tmp/a/1.png". The test never creates "/s/tmp".
    QCOMPARE(scratchPathOf(QStringLiteral("/s/tmp"), entry), path);
}

// Both columns are relative to the temporary home. When XDG_CACHE_HOME is unset, the cache
// defaults to home/.cache.
void TestImportRules::scratchFolderIsInTheUsersCache_data() {
    QTest::addColumn<QString>("cacheHome"); // relative to the temporary HOME; empty: unset
    QTest::addColumn<QString>("folder");
    QTest::newRow("XDG_CACHE_HOME unset") << ""
                                          << ".cache/kivaro/scratch";
    QTest::newRow("XDG_CACHE_HOME set") << "elsewhere"
                                        << "elsewhere/kivaro/scratch";
}

void TestImportRules::scratchFolderIsInTheUsersCache() {
    QFETCH(QString, cacheHome);
    QFETCH(QString, folder);
    const TempHome home;
    // The variable is set only for the "set" row, so the "unset" row relies on it being absent
    // when the slot starts.
    if (!cacheHome.isEmpty())
        qputenv("XDG_CACHE_HOME", (home.path() + '/' + cacheHome).toUtf8());
    // The guard unsets XDG_CACHE_HOME on every exit from the slot, a failed QCOMPARE included, so
    // later rows and tests start without it.
    const auto unset = qScopeGuard([] { qunsetenv("XDG_CACHE_HOME"); });
    // Example: cacheHome "elsewhere" gives home/elsewhere/kivaro/scratch.
    QCOMPARE(scratchFolderPath(), home.path() + '/' + folder);
}

// One row creates the folder from nothing. The other leaves a 0755 folder with a subfolder inside
// it.
void TestImportRules::scratchFolderIsPrivate_data() {
    QTest::addColumn<bool>("leftOver"); // a folder left by another run, open to everyone
    QTest::newRow("made anew, parents included") << false;
    QTest::newRow("left over with mode 0755") << true;
}

void TestImportRules::scratchFolderIsPrivate() {
    QFETCH(bool, leftOver);
    const TempHome home;
    const QString folder = scratchFolderPath();
    if (leftOver) {
        // mkpath creates the scratch folder, its parents and the subfolder "a", whose survival is
        // checked at the end.
        QVERIFY(QDir().mkpath(folder + "/a"));
        QVERIFY(QFile::setPermissions(folder, kOpenToAll));
    }
    // makeScratchFolder has to create the missing folder with its parents, or tighten a folder
    // that is already there.
    makeScratchFolder(folder);
    QVERIFY(QFileInfo(folder).isDir());
    // Masked with the 0755 bits, only the owner's read, write and execute bits may remain, that is
    // 0700. Group and others lose read and execute.
    QCOMPARE(QFileInfo(folder).permissions() & kOpenToAll,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The subfolder is still there after the call, so makeScratchFolder does not empty an existing
    // folder. When the folder is new, no "a" exists.
    QCOMPARE(QDir(folder + "/a").exists(), leftOver);
}

void TestImportRules::scratchFolderThatIsNoFolderIsRefused_data() {
    QTest::addColumn<bool>("link"); // a link to a folder elsewhere, else a plain file
    QTest::newRow("a file in its place") << false;
    QTest::newRow("a link to another folder") << true;
}

void TestImportRules::scratchFolderThatIsNoFolderIsRefused() {
    QFETCH(bool, link);
    const TempHome home;
    const QString folder = scratchFolderPath();
    // Only the parents are made, so that only the last path component is of the wrong kind.
    QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
    const QString elsewhere = home.path() + "/elsewhere";
    QVERIFY(QDir().mkpath(elsewhere));
    // The target is made 0755 so that any permission change applied through the link would show in
    // the final check.
    QVERIFY(QFile::setPermissions(elsewhere, kOpenToAll));
    // The symbolic link takes the scratch folder's place and points at the open folder.
    if (link)
        QVERIFY(QFile::link(elsewhere, folder));
    else
        QVERIFY(QFile(folder).open(QIODevice::WriteOnly));
    QVERIFY_THROWS_EXCEPTION(EScratchFolderError, makeScratchFolder(folder));
    // The target keeps all of its 0755 bits, so the refusal did not change permissions through the
    // link.
    QCOMPARE(QFileInfo(elsewhere).permissions() & kOpenToAll, kOpenToAll);
}

// Each row tries to leave the folder in a different way: parent segments with either separator, an
// absolute path, a backslash root, a drive letter, or an empty name.
void TestImportRules::entriesLeavingTheScratchFolderAreRefused_data() {
    QTest::addColumn<QString>("entry");
    QTest::newRow("parent") << "../escape.png";
    QTest::newRow("parent deeper down") << "a/../../escape.png";
    QTest::newRow("parent alone") << "..";
    QTest::newRow("absolute") << "/etc/escape.png";
    QTest::newRow("backslash parent") << "..\\escape.png";
    QTest::newRow("backslash parent deeper down") << "a\\..\\..\\escape.png";
    QTest::newRow("mixed separators") << "a/..\\../escape.png";
    QTest::newRow("backslash root") << "\\escape.png";
    QTest::newRow("drive letter") << "C:escape.png";
    QTest::newRow("empty name") << "";
}

void TestImportRules::entriesLeavingTheScratchFolderAreRefused() {
    QFETCH(QString, entry);
    try {
        // scratchPathOf must throw EUnsafeEntryError. Any other exception type leaves the slot
        // uncaught.
        scratchPathOf(QStringLiteral("/s/tmp"), entry);
        QFAIL("the entry was accepted");
    } catch (const EUnsafeEntryError& e) {
        // The message must quote the entry in double quotes, so an empty entry must show up as "".
        QVERIFY2(QString::fromUtf8(e.what()).contains('"' + entry + '"'), e.what());
    }
}

// The expected value is 1 when the width is greater than the height, otherwise 0. A cover forces
// 1, but only on index 0.
void TestImportRules::subImage_data() {
    QTest::addColumn<QSize>("page");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("cover");
    QTest::addColumn<int>("subImage");
    // 41 x 40 is wider by one pixel, which gives 1. An equal 40 x 40 gives 0.
    QTest::newRow("landscape") << QSize(41, 40) << 3 << false << 1;
    QTest::newRow("square") << QSize(40, 40) << 3 << false << 0;
    QTest::newRow("portrait") << QSize(40, 41) << 3 << false << 0;
    // A portrait 40 x 60 page gives 1 here only because it is page 0 and the cover box is set.
    QTest::newRow("first page with cover") << QSize(40, 60) << 0 << true << 1;
    QTest::newRow("first page without cover") << QSize(40, 60) << 0 << false << 0;
    QTest::newRow("cover marks only the first") << QSize(40, 60) << 1 << true << 0;
}

void TestImportRules::subImage() {
    QFETCH(QSize, page);
    QFETCH(int, index);
    QFETCH(bool, cover);
    QFETCH(int, subImage);
    QCOMPARE(subImageValue(page, index, cover), subImage);
}

// Every row equals 100 minus position*100/compressed, truncated and floored at 0. A compressed
// size of 0 gives 100. Example: 1 of 3 gives 100 - 33 = 67, and 900 of 300 gives -200, shown as 0.
void TestImportRules::extractionBar_data() {
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("compressed");
    QTest::addColumn<int>("bar");
    QTest::newRow("stored entry") << qint64(500) << qint64(500) << 0;
    QTest::newRow("compression made it smaller: below 0 shows 0")
        << qint64(900) << qint64(300) << 0;
    QTest::newRow("larger than stored (truncates)") << qint64(1) << qint64(3) << 67;
    QTest::newRow("empty entry") << qint64(0) << qint64(2) << 100;
    QTest::newRow("no compressed size: full bar") << qint64(1000) << qint64(0) << 100;
    // 6 GiB times 100 does not fit in 32 bits, so the expected 50 requires 64-bit arithmetic.
    QTest::newRow("64-bit sizes") << qint64(6) * 1024 * 1024 * 1024
                                  << qint64(12) * 1024 * 1024 * 1024 << 50;
}

void TestImportRules::extractionBar() {
    QFETCH(qint64, position);
    QFETCH(qint64, compressed);
    QFETCH(int, bar);
    QCOMPARE(extractionBarValue(position, compressed), bar);
}

// A base of largest - 2 plus 2 lands exactly on the int32 maximum and is accepted. Plus 3 would
// pass it and must throw ENumberingError.
void TestImportRules::rowIdsStayInRange() {
    constexpr qint32 largest = std::numeric_limits<qint32>::max();
    QCOMPARE(pageRowId(largest - 2, 2), largest);
    QVERIFY_THROWS_EXCEPTION(ENumberingError, pageRowId(largest - 2, 3));
}

// The new ID and TITLE_ID are each one above the largest stored values. The pair is refused once
// either value has no room left below the int32 maximum.
void TestImportRules::titleNumbers_data() {
    QTest::addColumn<qint64>("largestId");
    QTest::addColumn<qint64>("largestTitleId");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("idNum");
    QTest::addColumn<int>("titleId");
    constexpr qint64 largest = std::numeric_limits<qint32>::max();
    // An empty table gives 1 and 1. Largest values 6 and 2 give 7 and 3.
    QTest::newRow("empty table") << qint64(0) << qint64(0) << false << 1 << 1;
    QTest::newRow("after the largest values") << qint64(6) << qint64(2) << false << 7 << 3;
    // The largest ID minus one leaves exactly one free value, so the new ID equals the maximum.
    QTest::newRow("last free ID") << largest - 1 << qint64(2) << false << int(largest) << 3;
    QTest::newRow("ID at its largest value") << largest << qint64(2) << true << 0 << 0;
    QTest::newRow("TITLE_ID at its largest value") << qint64(6) << largest << true << 0 << 0;
    // Another tool may have written wider ids; they must not wrap round to negative ones.
    QTest::newRow("ID beyond 32 bits") << largest + 1 << qint64(2) << true << 0 << 0;
}

void TestImportRules::titleNumbers() {
    QFETCH(qint64, largestId);
    QFETCH(qint64, largestTitleId);
    QFETCH(bool, refused);
    TempHome home;
    const TDataModule4 store;
    // OPEN_READWRITE without OPEN_CREATE needs the database file to exist, so store is constructed
    // before it.
    SQLite::Database db(home.databasePath().toStdString(), SQLite::OPEN_READWRITE);
    // The empty-table row inserts nothing. Every other row inserts one row holding its two largest
    // values.
    if (largestId > 0) {
        SQLite::Statement insert(db, "insert into pdfdatabase values (:id, 1, x'00', :title_id, "
                                     "'Old', 0)");
        // The values are bound as 64-bit so that the row beyond 32 bits can be stored unchanged.
        insert.bind(":id", static_cast<int64_t>(largestId));
        insert.bind(":title_id", static_cast<int64_t>(largestTitleId));
        insert.exec();
    }
    // The largest values as a new title's transaction reads them.
    TTitleInsert insert(home.databasePath());
    const TTitleMaxima maxima = insert.Begin(QStringLiteral("New"));
    // Refused rows return after the throw check, so their zero number columns are never read.
    if (refused) {
        QVERIFY_THROWS_EXCEPTION(ENumberingError, newTitleNumbers(maxima));
        return;
    }
    const TTitleNumbers numbers = newTitleNumbers(maxima);
    // IdNum and TitleId are cast to int to match the types of the data columns.
    QTEST(int(numbers.IdNum), "idNum");
    QTEST(int(numbers.TitleId), "titleId");
}

// QTEST_APPLESS_MAIN creates no application object. None is needed, because no slot opens a
// window.
QTEST_APPLESS_MAIN(TestImportRules)
#include "tst_import_rules.moc"
