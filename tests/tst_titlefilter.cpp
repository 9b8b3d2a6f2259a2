// Finding a title without any window: the folded form typed text and titles are compared in
// (letter case, full-width and half-width forms), and the filter over the list of titles, which
// shows the matches in list order and leaves every title as it was.
#include "reader/TitleFilter.h"
#include "reader/TitleListModel.h"

#include <QtTest>

namespace {

// Reads the filter's rows in proxy order through the display data of column 0, so each comparison
// sees exactly the list a view over the filter would show.
QStringList shown(const TTitleFilterModel& filter) {
    QStringList titles;
    for (int row = 0; row < filter.rowCount(); ++row)
        titles << filter.index(row, 0).data().toString();
    return titles;
}

// IDs grow as 1, 4, 7, … (size × 3 + 1), so no row ID equals its row position 0, 1, 2, …. The move
// and remove checks below depend on the model telling the two apart.
std::vector<TDeskRow> deskRows(const QStringList& titles) {
    std::vector<TDeskRow> rows;
    for (const QString& title : titles)
        rows.push_back({qint32(rows.size()) * 3 + 1, title});
    return rows;
}

// Most titles appear here in several forms: ASCII, full-width Latin, lower case, full-width
// katakana and half-width katakana. One typed text must therefore find entries of several widths
// and cases, while "Moon" matches none of the other titles.
const QStringList kLibrary{QStringLiteral("Akira 1"),      QStringLiteral("ガンダム"),
                           QStringLiteral("ＡＫＩＲＡ 2"), QStringLiteral("Moon"),
                           QStringLiteral("ｶﾞﾝﾀﾞﾑ 外伝"),  QStringLiteral("akira 3")};

} // namespace

// QtTest runs each slot that has a matching _data slot once for every row added there, fetching
// the columns by name.
class TestTitleFilter : public QObject {
    Q_OBJECT
private slots:
    void foldsToOneForm_data();
    void foldsToOneForm();
    void titleContainsTypedText_data();
    void titleContainsTypedText();
    void filterShowsMatchesInListOrder_data();
    void filterShowsMatchesInListOrder();
    void titlesAddedOrMovedWhileFilteringFollowTheFilter();
};

// The expected folds: case is lowered but accents stay (ÉTÉ becomes été). Full-width Latin
// letters, digits and the ideographic space become ASCII. Half-width katakana widens, and a
// following voiced or semi-voiced mark merges into one character, as does a combining voiced mark.
// Compatibility forms such as a ligature or a roman numeral sign are expanded. Hiragana, katakana
// and kanji keep their own script.
void TestTitleFilter::foldsToOneForm_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::newRow("full-width Latin capitals") << "ＡＢＣ"
                                               << "abc";
    QTest::newRow("half-width katakana with voiced mark") << "ｶﾞ"
                                                          << "ガ";
    QTest::newRow("half-width katakana word") << "ｶﾞﾝﾀﾞﾑ"
                                              << "ガンダム";
    QTest::newRow("katakana with a combining voiced mark") << "カ\u3099"
                                                           << "ガ";
    QTest::newRow("half-width semi-voiced mark") << "ﾊﾟ"
                                                 << "パ";
    QTest::newRow("full-width digits and ideographic space") << "Ｖｏｌ．　１２"
                                                             << "vol. 12";
    QTest::newRow("capital with accent") << "ÉTÉ"
                                         << "été";
    QTest::newRow("ligature") << "ﬁn"
                              << "fin";
    QTest::newRow("roman numeral sign") << "Ⅻ"
                                        << "xii";
    QTest::newRow("katakana stays katakana") << "ガンダム"
                                             << "ガンダム";
    QTest::newRow("hiragana stays hiragana") << "がんだむ"
                                             << "がんだむ";
    QTest::newRow("kanji unchanged") << "外伝"
                                     << "外伝";
}

void TestTitleFilter::foldsToOneForm() {
    QFETCH(QString, text);
    QFETCH(QString, folded);
    // An exact QString comparison, so the fold must produce the composed character itself, not a
    // sequence that only looks equal.
    QCOMPARE(foldForSearch(text), folded);
}

// Both sides go through the same fold, so the match ignores width and case. Voicing marks still
// count, hiragana does not find katakana, and an empty typed text counts as found.
void TestTitleFilter::titleContainsTypedText_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("found");
    QTest::newRow("full-width typed, ASCII title") << "abc"
                                                   << "ＡＢＣ" << true;
    // The space is compared like any other character: "bc c" is found only because ＡＢＣ folds to
    // abc and the space after it stays in place.
    QTest::newRow("ASCII typed, full-width title") << "ＡＢＣ Comics"
                                                   << "bc c" << true;
    QTest::newRow("letter case") << "Moon Knight"
                                 << "moon KNIGHT" << true;
    QTest::newRow("half-width typed, full-width kana title") << "ガンダム"
                                                             << "ｶﾞ" << true;
    QTest::newRow("full-width typed, half-width kana title") << "ｶﾞﾝﾀﾞﾑ 外伝"
                                                             << "ダム 外" << true;
    QTest::newRow("voiced and plain kana differ") << "カンダ"
                                                  << "ｶﾞ" << false;
    QTest::newRow("plain kana is not the voiced one") << "ガンダム"
                                                      << "ｶﾝ" << false;
    QTest::newRow("hiragana does not find katakana") << "ガンダム"
                                                     << "がんだむ" << false;
    QTest::newRow("full-width space and digits") << "Vol 12"
                                                 << "ｖｏｌ　１" << true;
    QTest::newRow("in the middle") << "The Akira Files"
                                   << "KIRA F" << true;
    // A plain substring test: a swapped pair of letters is not found, and typed text longer than
    // the title can never be.
    QTest::newRow("not contained") << "Akira"
                                   << "akria" << false;
    QTest::newRow("longer than the title") << "Aki"
                                           << "Akira" << false;
    QTest::newRow("empty typed text is in every title") << "Akira"
                                                        << "" << true;
}

void TestTitleFilter::titleContainsTypedText() {
    QFETCH(QString, title);
    QFETCH(QString, typed);
    QFETCH(bool, found);
    QCOMPARE(titleContains(title, typed), found);
}

void TestTitleFilter::filterShowsMatchesInListOrder_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("nothing typed") << "" << kLibrary;
    QTest::newRow("every width and case")
        << "akira" << QStringList{"Akira 1", "ＡＫＩＲＡ 2", "akira 3"};
    QTest::newRow("half-width kana typed") << "ｶﾞﾝﾀﾞﾑ" << QStringList{"ガンダム", "ｶﾞﾝﾀﾞﾑ 外伝"};
    QTest::newRow("full-width digit") << "２" << QStringList{"ＡＫＩＲＡ 2"};
    QTest::newRow("no match") << "zzz" << QStringList{};
}

// Each row builds a fresh source and filter. Setting "moon" first shows that SetText replaces the
// earlier text: were the two texts combined, "akira" would show nothing.
void TestTitleFilter::filterShowsMatchesInListOrder() {
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    TTitleListModel titles;
    titles.Reset(deskRows(kLibrary));
    TTitleFilterModel filter;
    filter.setSourceModel(&titles);
    filter.SetText(QStringLiteral("moon")); // a filter set before, replaced by the typed one
    filter.SetText(typed);
    QCOMPARE(shown(filter), expected);
    // The source model keeps every title as typed; the folded form is used only for the
    // comparison.
    QCOMPARE(titles.Titles(), kLibrary);
    filter.SetText({});
    QCOMPARE(shown(filter), kLibrary);
}

// With dynamic sorting and filtering off, QSortFilterProxyModel does not filter again when source
// data changes. Rows inserted, moved or removed in the source must still follow the current text.
void TestTitleFilter::titlesAddedOrMovedWhileFilteringFollowTheFilter() {
    TTitleListModel titles;
    titles.Reset(deskRows(kLibrary));
    TTitleFilterModel filter;
    filter.setSourceModel(&titles);
    filter.setDynamicSortFilter(false); // as the library view has it
    // Full-width typed text that folds to "akira": "Moonlight" stays hidden and the plain-capital
    // "AKIRA 4" is shown.
    filter.SetText(QStringLiteral("ＡＫＩＲＡ"));
    titles.AppendNew({{40, QStringLiteral("Moonlight")}, {43, QStringLiteral("AKIRA 4")}});
    QCOMPARE(shown(filter), (QStringList{"Akira 1", "ＡＫＩＲＡ 2", "akira 3", "AKIRA 4"}));
    // After the append, source rows 0 to 7 are the six library titles, then "Moonlight" and "AKIRA
    // 4", so source row 5 is "akira 3".
    titles.Move(5, 0); // "akira 3" to the top
    QCOMPARE(shown(filter), (QStringList{"akira 3", "Akira 1", "ＡＫＩＲＡ 2", "AKIRA 4"}));
    // After the move, source row 1 is "Akira 1", which is one of the shown rows.
    titles.Remove(1);
    QCOMPARE(shown(filter), (QStringList{"akira 3", "ＡＫＩＲＡ 2", "AKIRA 4"}));
}

QTEST_GUILESS_MAIN(TestTitleFilter)
#include "tst_titlefilter.moc"
