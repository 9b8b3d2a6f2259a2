// The list of titles without any window: a title keeps its thumbnail and place through moves and
// removals, late thumbnails find their title, and finding and skipping ignore case alike.
#include "reader/TitleListModel.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// A thumbnail of one colour, so that a title's own thumbnail can be told from the others'.
TDeskThumbnail thumbnailOf(const TDeskRow& row, QColor colour) {
    QImage picture(12, 12, QImage::Format_RGB32);
    picture.fill(colour);
    return {row.ID, row.TITLE, QSize(120, 120), picture, {}};
}

const std::vector<TDeskRow> kRows{{1, "Red"}, {4, "Green"}, {9, "Blue"}, {12, "Grey"}};
const std::vector<QColor> kColours{Qt::red, Qt::green, Qt::blue, Qt::gray};

// Every row of kRows listed, each with its colour and a place of its own.
void fill(TTitleListModel& model) {
    model.Reset(kRows);
    for (size_t i = 0; i < kRows.size(); ++i) {
        const int row = model.FindPending(kRows[i].ID, kRows[i].TITLE, 0);
        QCOMPARE(row, int(i));
        model.SetThumbnail(row, thumbnailOf(kRows[i], kColours[i]),
                           {int(i), int(i), int(i) + 120, int(i) + 120});
    }
}

// Each listed title still carries the colour and place it was given.
void verifyCarried(const TTitleListModel& model) {
    for (int row = 0; row < model.rowCount(); ++row) {
        const TTitleEntry& entry = model.Entry(row);
        const auto given = std::find_if(kRows.begin(), kRows.end(), [&](const TDeskRow& desk) {
            return desk.TITLE == entry.Title;
        });
        QVERIFY(given != kRows.end());
        const int i = int(given - kRows.begin());
        QCOMPARE(entry.FirstRowId, given->ID);
        QCOMPARE(entry.Thumbnail.pixelColor(0, 0), kColours[size_t(i)]);
        QCOMPARE(entry.Rect, (TThumbRect{i, i, i + 120, i + 120}));
    }
}

} // namespace

class TestTitleListModel : public QObject {
    Q_OBJECT
private slots:
    void moveKeepsEachTitlesThumbnail_data();
    void moveKeepsEachTitlesThumbnail();
    void removeKeepsTheOthersThumbnails_data();
    void removeKeepsTheOthersThumbnails();
    void lateThumbnailFindsItsTitleWhereverItWent();
    void lateThumbnailOfARemovedTitleIsDropped();
    void findAndSkipIgnoreCaseAlike_data();
    void findAndSkipIgnoreCaseAlike();
};

void TestTitleListModel::moveKeepsEachTitlesThumbnail_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("first below last") << 0 << 3 << QStringList{"Green", "Blue", "Grey", "Red"};
    QTest::newRow("last to the top") << 3 << 0 << QStringList{"Grey", "Red", "Green", "Blue"};
    QTest::newRow("one down") << 1 << 2 << QStringList{"Red", "Blue", "Green", "Grey"};
    QTest::newRow("one up") << 2 << 1 << QStringList{"Red", "Blue", "Green", "Grey"};
    QTest::newRow("onto itself") << 2 << 2 << QStringList{"Red", "Green", "Blue", "Grey"};
}

void TestTitleListModel::moveKeepsEachTitlesThumbnail() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, order);
    TTitleListModel model;
    fill(model);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    model.Move(from, to);
    QCOMPARE(model.Titles(), order);
    QCOMPARE(moved.size(), from == to ? 0 : 1);
    verifyCarried(model);
}

void TestTitleListModel::removeKeepsTheOthersThumbnails_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("first") << 0 << QStringList{"Green", "Blue", "Grey"};
    QTest::newRow("middle") << 2 << QStringList{"Red", "Green", "Grey"};
    QTest::newRow("last") << 3 << QStringList{"Red", "Green", "Blue"};
}

void TestTitleListModel::removeKeepsTheOthersThumbnails() {
    QFETCH(int, row);
    QFETCH(QStringList, left);
    TTitleListModel model;
    fill(model);
    model.Remove(row);
    QCOMPARE(model.Titles(), left);
    verifyCarried(model);
}

void TestTitleListModel::lateThumbnailFindsItsTitleWhereverItWent() {
    TTitleListModel model;
    model.Reset(kRows);
    // Dragged to the top before its thumbnail came; the search starts past it.
    model.Move(3, 0);
    const int row = model.FindPending(12, "Grey", 2);
    QCOMPARE(row, 0);
    model.SetThumbnail(row, thumbnailOf(kRows[3], Qt::gray), {1, 2, 121, 122});
    QCOMPARE(model.Entry(0).State, TThumbnailState::Ready);
    QCOMPARE(model.Entry(1).State, TThumbnailState::Pending);
    // Placed once: the same thumbnail delivered again finds no title waiting.
    QCOMPARE(model.FindPending(12, "Grey", 0), -1);
}

void TestTitleListModel::lateThumbnailOfARemovedTitleIsDropped() {
    TTitleListModel model;
    model.Reset({{5, "Gone"}, {7, "Kept"}});
    model.Remove(0);
    QCOMPARE(model.FindPending(5, "Gone", 0), -1);
    // Listed anew under another letter case, the first page is another row.
    model.AppendNew({{9, "GONE"}});
    QCOMPARE(model.FindPending(5, "Gone", 0), -1);
    QCOMPARE(model.FindPending(9, "GONE", 0), 1);
}

void TestTitleListModel::findAndSkipIgnoreCaseAlike_data() {
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("found");
    QTest::newRow("same text") << "Zebra"
                               << "Zebra" << true;
    QTest::newRow("capitals") << "Zebra"
                              << "ZEBRA" << true;
    QTest::newRow("accented capitals") << "Ärger über Öl"
                                       << "ärger ÜBER öl" << true;
    QTest::newRow("Greek final sigma") << "ΟΔΟΣ"
                                       << "οδος" << true;
    QTest::newRow("another title") << "Zebra"
                                   << "Zebras" << false;
    QTest::newRow("kana are not letters with case") << "ひらがな"
                                                    << "ヒラガナ" << false;
}

void TestTitleListModel::findAndSkipIgnoreCaseAlike() {
    QFETCH(QString, listed);
    QFETCH(QString, asked);
    QFETCH(bool, found);
    TTitleListModel model;
    model.AppendNew({{1, "Other"}, {2, listed}});
    QCOMPARE(model.Find(asked), found ? 1 : -1);
    // The first fill skips exactly the titles Find would find, within its own rows as well.
    const std::vector<TDeskRow> added = model.AppendNew({{3, asked}, {4, "Late"}, {5, "LATE"}});
    QCOMPARE(model.Titles(), (found ? QStringList{"Other", listed, "Late"}
                                    : QStringList{"Other", listed, asked, "Late"}));
    QCOMPARE(int(added.size()), found ? 1 : 2);
}

QTEST_GUILESS_MAIN(TestTitleListModel)
#include "tst_titlelistmodel.moc"
