// The ZIP reader on its own: entries that declare or hold more than a page picture can be are
// refused before extraction writes them, a read for the preview stops at the same limit, and a
// full disk is told in words.
#include "import/ZipArchive.h"
#include "tests/support/ImportFixtures.h"

#include <QDir>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

class TestZipArchive : public QObject {
    Q_OBJECT
private slots:
    void oversizedEntriesAreRefused_data();
    void oversizedEntriesAreRefused();
    void entryAtTheLimitIsRead();
    void fullDiskIsToldInWords();
    void extractionStaysWithinItsBudget_data();
    void extractionStaysWithinItsBudget();
    void fullDiskIsToldBeforeExtraction_data();
    void fullDiskIsToldBeforeExtraction();

private:
    QTemporaryDir FDir;
};

void TestZipArchive::oversizedEntriesAreRefused_data() {
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<qint64>("declared"); // 0: the true size stays recorded
    QTest::addColumn<int>("dataSize");
    // Only the central directory says so: nothing may be read or written before the refusal.
    QTest::newRow("declares more than a page can be")
        << kMaxPageBmpSize << qint64(0xF0000000u) << 1000;
    QTest::newRow("declares one byte too many") << qint64(4096) << qint64(4097) << 4097;
    // The data inflates to more than the directory admits.
    QTest::newRow("holds more than it declares") << qint64(4096) << qint64(100) << 300000;
}

// The oversized entry comes second, after a good one, so extraction has begun when it is met.
void TestZipArchive::oversizedEntriesAreRefused() {
    QFETCH(qint64, limit);
    QFETCH(qint64, declared);
    QFETCH(int, dataSize);
    const QString archive = FDir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".zip");
    writeZip(archive, {{"a.png", QByteArray(10, 'a')}, {"big.bmp", QByteArray(dataSize, 'b')}});
    if (declared > 0)
        setDeclaredSize(archive, "big.bmp", quint32(declared));

    const TZipArchive zip(archive, limit);
    QCOMPARE(zip.ReadEntry(0), QByteArray(10, 'a'));
    try {
        zip.ReadEntry(1);
        QFAIL("the oversized entry was read");
    } catch (const EZipEntryTooLargeError& e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains("\"big.bmp\""), e.what());
    }

    const QString folder = FDir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY_THROWS_EXCEPTION(EZipEntryTooLargeError,
                             zip.ExtractTo(folder, [](const QString&, qint64, qint64) {}));
    const QFileInfo written(folder + "/big.bmp");
    QVERIFY2(!written.exists() || written.size() <= limit, "more than the limit was written");
}

void TestZipArchive::entryAtTheLimitIsRead() {
    const QString archive = FDir.filePath("limit.zip");
    writeZip(archive, {{"p.bmp", QByteArray(4096, 'p')}});
    const TZipArchive zip(archive, 4096);
    QCOMPARE(zip.ReadEntry(0).size(), 4096);
    const QString folder = FDir.filePath("limit");
    zip.ExtractTo(folder, [](const QString&, qint64, qint64) {});
    QCOMPARE(QFileInfo(folder + "/p.bmp").size(), 4096);
}

// The entry's file in the folder leads to /dev/full, whose every write fails as a full disk's does.
void TestZipArchive::fullDiskIsToldInWords() {
    if (!QFileInfo::exists("/dev/full"))
        QSKIP("no /dev/full");
    const QString archive = FDir.filePath("full.zip");
    writeZip(archive, {{"p.bmp", QByteArray(4096, 'p')}});
    const QString folder = FDir.filePath("full");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::link("/dev/full", folder + "/p.bmp"));
    const TZipArchive zip(archive);
    try {
        zip.ExtractTo(folder, [](const QString&, qint64, qint64) {});
        QFAIL("an entry was written to a full disk");
    } catch (const EExtractWriteError& e) {
        QCOMPARE(QString::fromUtf8(e.what()),
                 QString("The entry \"p.bmp\" of the archive %1 cannot be unpacked to %2/p.bmp: "
                         "the disk is full. Nothing was imported.")
                     .arg(archive, folder));
    }
}

void TestZipArchive::extractionStaysWithinItsBudget_data() {
    QTest::addColumn<qint64>("budget");
    QTest::addColumn<qint64>("declared"); // 0: the true size stays recorded
    QTest::addColumn<bool>("refused");
    QTest::newRow("declares more than the budget") << qint64(4096) << qint64(0) << true;
    QTest::newRow("holds more than it declares and the budget")
        << qint64(4096) << qint64(100) << true;
    QTest::newRow("within the budget") << qint64(300000) << qint64(0) << false;
}

// Only the wanted entry is written, and never more of it than the budget.
void TestZipArchive::extractionStaysWithinItsBudget() {
    QFETCH(qint64, budget);
    QFETCH(qint64, declared);
    QFETCH(bool, refused);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const QString archive = FDir.filePath(tag + ".zip");
    writeZip(archive, {{"notes.txt", QByteArray(1000, 'n')}, {"big.bmp", QByteArray(200000, 'b')}});
    if (declared > 0)
        setDeclaredSize(archive, "big.bmp", quint32(declared));
    const QString folder = FDir.filePath(tag);
    const TZipArchive zip(archive);
    const auto extract = [&] {
        zip.ExtractTo(folder, [](const QString&, qint64, qint64) {},
                      {[](const QString& name) { return name == "big.bmp"; }, budget});
    };
    if (refused)
        QVERIFY_THROWS_EXCEPTION(EZipUnpackLimitError, extract());
    else
        extract();
    QVERIFY(!QFileInfo::exists(folder + "/notes.txt"));
    const QFileInfo written(folder + "/big.bmp");
    QVERIFY2(!written.exists() || written.size() <= budget, "more than the budget was written");
    QCOMPARE(written.exists() && written.size() == 200000, !refused);
}

void TestZipArchive::fullDiskIsToldBeforeExtraction_data() {
    QTest::addColumn<qint64>("beyondFree"); // bytes needed beyond what the disk has free
    QTest::addColumn<bool>("refused");
    QTest::newRow("a gibibyte more than is free") << qint64(1) << true;
    QTest::newRow("what is free") << qint64(0) << false;
}

void TestZipArchive::fullDiskIsToldBeforeExtraction() {
    QFETCH(qint64, beyondFree);
    QFETCH(bool, refused);
    const qint64 needed =
        beyondFree > 0 ? QStorageInfo(FDir.path()).bytesAvailable() + (beyondFree << 30) : 1;
    try {
        checkFreeSpace(FDir.path(), needed, "book.zip");
        QVERIFY(!refused);
    } catch (const EExtractSpaceError& e) {
        QVERIFY(refused);
        const QString message = QString::fromUtf8(e.what());
        QVERIFY2(message.contains("book.zip") && message.contains("nothing was imported"),
                 e.what());
    }
}

QTEST_GUILESS_MAIN(TestZipArchive)
#include "tst_import_ziparchive.moc"
