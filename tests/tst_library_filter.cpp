// The filter field of the library page against a real store: the list and the desk show only the
// matching titles, emptying the field gives back the order, the selection and the thumbnail
// places, Ctrl+F and Esc, and deleting and reordering while the list is filtered.
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "reader/LibraryView.h"
#include "reader/Thumbnails.h"
#include "reader/TitleListModel.h"
#include "tests/support/PageRows.h"
#include "tests/support/WindowFixture.h"

#include <QAction>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListView>
#include <QtTest>

namespace {

// Six titles of different widths and cases, each with a first page of its own colour.
const QStringList kTitles{QStringLiteral("Akira 1"),      QStringLiteral("ガンダム"),
                          QStringLiteral("ＡＫＩＲＡ 2"), QStringLiteral("Moon"),
                          QStringLiteral("ｶﾞﾝﾀﾞﾑ 外伝"),  QStringLiteral("akira 3")};
// The colours are indexed like kTitles. verifyDeskShows finds a title's colour through its index
// in kTitles, so both lists must keep six entries in the same order.
const std::vector<QColor> kColours{Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta, Qt::cyan};

// Places that do not overlap, three in a row.
TThumbRect placeOf(int i) {
    // For example, i = 4 gives column 1, row 1: left 140, top 140, and the rectangle
    // (140,140,260,260). The 10-pixel gaps between 120-pixel cells keep the places apart.
    const int left = 10 + 130 * (i % 3);
    const int top = 10 + 130 * (i / 3);
    return {left, top, left + 120, top + 120};
}

// This is an integer midpoint. For (140,140,260,260) it is (200,200), a pixel well inside the
// thumbnail and away from its frame.
QPoint centreOf(const TThumbRect& rect) {
    return {(rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2};
}

QLineEdit* filterField() {
    return Form1->findChild<QLineEdit*>(QStringLiteral("FilterEdit"));
}

// Types as a user does: Latin letters as keys, anything else as an input method's commit.
void typeInto(QLineEdit* field, const QString& text) {
    for (const QChar c : text) {
        // Characters below 0x80 go through keyClick, which takes a Latin-1 char. Anything else,
        // such as "ガ" or "Ａ", is sent as a committed input-method event. Each character arrives on
        // its own, one at a time.
        if (c.unicode() < 0x80) {
            QTest::keyClick(field, c.toLatin1());
            continue;
        }
        QInputMethodEvent commit;
        commit.setCommitString(QString(c));
        QCoreApplication::sendEvent(field, &commit);
    }
}

} // namespace

class TestLibraryFilter : public TWindowFixture {
    Q_OBJECT
private slots:
    void listAndDeskShowOnlyMatches_data();
    void listAndDeskShowOnlyMatches();
    void emptyingTheFilterRestoresOrderSelectionAndPlaces_data();
    void emptyingTheFilterRestoresOrderSelectionAndPlaces();
    void ctrlFFocusesTheFieldAndEscEmptiesIt();
    void deleteTakesTheSelectedShownTitle();
    void dragMovesAmongTheWholeList_data();
    void dragMovesAmongTheWholeList();

private:
    // Stores each title with a single 80×80 page of its colour, then shows the window and waits
    // until it is exposed so that grab paints real thumbnails. It then gives every row its place
    // through RectRole, and a refused setData fails the test.
    void open() {
        for (qsizetype i = 0; i < kTitles.size(); ++i)
            appendTitle(home->databasePath(), kTitles[i],
                        {{makePage(80, 80, kColours[size_t(i)]), 0}});
        openWindows();
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        TTitleListModel& model = library().Model();
        for (int i = 0; i < model.rowCount(); ++i)
            QVERIFY(model.setData(model.index(i), QVariant::fromValue(placeOf(i)),
                                  TTitleListModel::RectRole));
    }
    // Reads the rows of the view's model, which under a filter holds only the shown titles.
    // listed(), by contrast, is expected to keep all six titles while filtering.
    static QStringList shownTitles() {
        QStringList titles;
        const QAbstractItemModel* model = titleList()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            titles << model->index(row, 0).data().toString();
        return titles;
    }
    static QImage desk() { return deskWidget()->grab().toImage(); }
    // Every title's thumbnail is on the desk exactly when it is listed.
    static void verifyDeskShows(const QStringList& expected) {
        // The loop runs over the whole model, hidden titles included. A thumbnail counts as drawn
        // when the centre of its place has the title's colour, and that must agree with whether
        // the title is expected.
        const QImage picture = desk();
        const TTitleListModel& model = library().Model();
        for (int row = 0; row < model.rowCount(); ++row) {
            const TTitleEntry& entry = model.Entry(row);
            const QColor colour = kColours[size_t(kTitles.indexOf(entry.Title))];
            const bool onDesk = picture.pixelColor(centreOf(entry.Rect)) == colour;
            QVERIFY2(onDesk == expected.contains(entry.Title), qPrintable(entry.Title));
        }
    }
};

void TestLibraryFilter::listAndDeskShowOnlyMatches_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("letter case and width ignored")
        << "AKIRA" << QStringList{"Akira 1", "ＡＫＩＲＡ 2", "akira 3"};
    // The typed text has full-width letters and a full-width space, yet it matches only "ＡＫＩＲＡ 2",
    // whose space is a plain one. This shows that the width of the space is ignored as well.
    QTest::newRow("full-width typed") << "ａｋｉｒａ　２" << QStringList{"ＡＫＩＲＡ 2"};
    QTest::newRow("half-width kana typed") << "ｶﾞﾝ" << QStringList{"ガンダム", "ｶﾞﾝﾀﾞﾑ 外伝"};
    // Full-width kana match the half-width title. "ガンダム" is not shown because it has no "外".
    QTest::newRow("full-width kana typed") << "ダム 外" << QStringList{"ｶﾞﾝﾀﾞﾑ 外伝"};
    QTest::newRow("no match") << "zz" << QStringList{};
}

void TestLibraryFilter::listAndDeskShowOnlyMatches() {
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    open();
    typeInto(filterField(), typed);
    // The field keeps the text exactly as typed, so width and case are folded only for matching.
    QCOMPARE(filterField()->text(), typed);
    QCOMPARE(shownTitles(), expected);
    verifyDeskShows(expected);
    // Filtering hides rows without removing them: the whole list still holds all six titles in
    // their order.
    QCOMPARE(listed(), kTitles);
}

void TestLibraryFilter::emptyingTheFilterRestoresOrderSelectionAndPlaces_data() {
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("shownWhileFiltered");
    // The rows vary how the filter is emptied and whether the selected title stays shown under
    // "kira". "Moon" is hidden by it, and "akira 3" is not.
    QTest::newRow("hidden title, Esc in the field") << "Moon"
                                                    << "field" << false;
    QTest::newRow("hidden title, Esc in the list") << "Moon"
                                                   << "list" << false;
    QTest::newRow("hidden title, field emptied") << "Moon"
                                                 << "emptied" << false;
    QTest::newRow("shown title, Esc in the field") << "akira 3"
                                                   << "field" << true;
}

void TestLibraryFilter::emptyingTheFilterRestoresOrderSelectionAndPlaces() {
    QFETCH(QString, selected);
    QFETCH(QString, how);
    QFETCH(bool, shownWhileFiltered);
    open();
    // The places are recorded before filtering, so the check below can prove that they come back
    // unchanged.
    std::vector<TThumbRect> places;
    for (int row = 0; row < kTitles.size(); ++row)
        places.push_back(library().Model().Entry(row).Rect);
    const int row = library().FindTitle(selected);
    library().SelectTitle(row);

    typeInto(filterField(), QStringLiteral("kira"));
    // A selected title that the filter hides reads as -1. A shown one keeps its row in the whole
    // list.
    QCOMPARE(library().SelectedTitle(), shownWhileFiltered ? row : -1);
    // This point lies 3 pixels left of the selected thumbnail, at its vertical centre, in the gap
    // outside it. A red pixel there is taken as the selection frame. For "Moon", at row 3, the
    // point is (7,200).
    const QPoint frame(places[size_t(row)].Left - 3, centreOf(places[size_t(row)]).y());
    QCOMPARE(desk().pixelColor(frame) == QColor(Qt::red), shownWhileFiltered);

    if (how == "field") {
        QTest::keyClick(filterField(), Qt::Key_Escape);
    } else if (how == "list") {
        titleList()->setFocus();
        QTest::keyClick(titleList(), Qt::Key_Escape);
    } else {
        // Four backspaces remove the four characters of "kira".
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(filterField(), Qt::Key_Backspace);
    }
    QCOMPARE(filterField()->text(), QString());
    QCOMPARE(shownTitles(), kTitles);
    QCOMPARE(listed(), kTitles);
    QCOMPARE(library().SelectedTitle(), row);
    for (int i = 0; i < kTitles.size(); ++i)
        QCOMPARE(library().Model().Entry(i).Rect, places[size_t(i)]);
    verifyDeskShows(kTitles);
    QCOMPARE(desk().pixelColor(frame), QColor(Qt::red));
    QVERIFY(reports.isEmpty());
}

void TestLibraryFilter::ctrlFFocusesTheFieldAndEscEmptiesIt() {
    open();
    // QApplication::focusWidget only reports a widget of the active window, so the window must be
    // active before the check.
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    titleList()->setFocus();
    QTest::keyClick(titleList(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), filterField());
    typeInto(filterField(), QStringLiteral("moon"));
    QCOMPARE(shownTitles(), QStringList{"Moon"});
    // Ctrl+F again selects the text, so the next keys replace it.
    titleList()->setFocus();
    QTest::keyClick(titleList(), Qt::Key_F, Qt::ControlModifier);
    typeInto(filterField(), QStringLiteral("ｶﾞﾝ"));
    // The field holds only the new text, so "moon" was replaced rather than added to.
    QCOMPARE(filterField()->text(), QStringLiteral("ｶﾞﾝ"));
    QCOMPARE(shownTitles(), (QStringList{"ガンダム", "ｶﾞﾝﾀﾞﾑ 外伝"}));
    QTest::keyClick(filterField(), Qt::Key_Escape);
    QCOMPARE(shownTitles(), kTitles);
    // Esc on the empty field leaves the library page as it is.
    QTest::keyClick(filterField(), Qt::Key_Escape);
    // The second Esc meets an empty field and must not move away from the library page.
    QCOMPARE(Form1->ActivePage(), int(TForm1::pgLibrary));
    QCOMPARE(shownTitles(), kTitles);
}

void TestLibraryFilter::deleteTakesTheSelectedShownTitle() {
    open();
    typeInto(filterField(), QStringLiteral("ｶﾞﾝ"));
    // Under "ｶﾞﾝ" the shown rows are "ガンダム" and "ｶﾞﾝﾀﾞﾑ 外伝". Shown row 1 is the second of these,
    // which is row 4 of the whole list.
    titleList()->setCurrentIndex(titleList()->model()->index(1, 0));
    QCOMPARE(library().SelectedTitleText(), QStringLiteral("ｶﾞﾝﾀﾞﾑ 外伝"));
    Form1->Delete->trigger();
    QCOMPARE(shownTitles(), QStringList{"ガンダム"});
    QCOMPARE(library().SelectedTitle(), -1);
    QStringList kept = kTitles;
    kept.removeAll(QStringLiteral("ｶﾞﾝﾀﾞﾑ 外伝"));
    QCOMPARE(listed(), kept);
    QStringList stored;
    // Reading the stored rows back shows that the delete reached the store and kept the same order
    // as the list.
    for (const TPageRow& row : storedRows(home->databasePath()))
        stored << row.TITLE;
    QCOMPARE(stored, kept);
    // With nothing selected, Delete takes nothing, shown or hidden.
    Form1->Delete->trigger();
    QCOMPARE(listed(), kept);
    QTest::keyClick(filterField(), Qt::Key_Escape);
    QCOMPARE(shownTitles(), kept);
    // With the filter cleared, every kept title must still be drawn at its own place.
    verifyDeskShows(kept);
    QVERIFY(reports.isEmpty());
}

void TestLibraryFilter::dragMovesAmongTheWholeList_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("onto"); // -1: below the last shown title
    QTest::addColumn<QStringList>("shownAfter");
    QTest::addColumn<QStringList>("orderAfter");
    // "kira" shows Akira 1, ＡＫＩＲＡ 2 and akira 3 (rows 0, 2 and 5 of the whole list).
    QTest::newRow("first shown below the last")
        << 0 << -1 << QStringList{"ＡＫＩＲＡ 2", "akira 3", "Akira 1"}
        << QStringList{"ガンダム", "ＡＫＩＲＡ 2", "Moon", "ｶﾞﾝﾀﾞﾑ 外伝", "akira 3", "Akira 1"};
    // Shown row 2 is "akira 3", row 5 of the whole list. Dropping it onto shown row 0 puts it
    // before "Akira 1", at the very top of the whole list.
    QTest::newRow("last shown onto the first")
        << 2 << 0 << QStringList{"akira 3", "Akira 1", "ＡＫＩＲＡ 2"}
        << QStringList{"akira 3", "Akira 1", "ガンダム", "ＡＫＩＲＡ 2", "Moon", "ｶﾞﾝﾀﾞﾑ 外伝"};
    // Dropping onto a lower shown row puts the dragged title after that row. Here "Akira 1" lands
    // just after "ＡＫＩＲＡ 2", before the hidden "Moon".
    QTest::newRow("first shown onto the second")
        << 0 << 1 << QStringList{"ＡＫＩＲＡ 2", "Akira 1", "akira 3"}
        << QStringList{"ガンダム", "ＡＫＩＲＡ 2", "Akira 1", "Moon", "ｶﾞﾝﾀﾞﾑ 外伝", "akira 3"};
}

void TestLibraryFilter::dragMovesAmongTheWholeList() {
    QFETCH(int, from);
    QFETCH(int, onto);
    QFETCH(QStringList, shownAfter);
    QFETCH(QStringList, orderAfter);
    open();
    // The places are keyed by title because the rows change order. After the drag, each title must
    // carry its own place with it.
    std::map<QString, TThumbRect> places;
    for (int row = 0; row < kTitles.size(); ++row)
        places[kTitles[row]] = library().Model().Entry(row).Rect;
    typeInto(filterField(), QStringLiteral("kira"));
    QListView* list = titleList();
    list->setCurrentIndex(list->model()->index(from, 0));
    const QRect last = list->visualRect(list->model()->index(list->model()->rowCount() - 1, 0));
    // For onto = -1, the drop point is 40 pixels below the last shown row, at its horizontal
    // centre.
    const QPoint drop = onto < 0 ? QPoint(last.center().x(), last.bottom() + 40)
                                 : list->visualRect(list->model()->index(onto, 0)).center();
    // The dragged row is the current index set above. The drop handler is called directly with the
    // point, without a simulated mouse drag.
    library().ListBox1DragDrop(drop);
    QCOMPARE(shownTitles(), shownAfter);
    // After a drop, nothing is selected.
    QCOMPARE(library().SelectedTitle(), -1);
    QTest::keyClick(filterField(), Qt::Key_Escape);
    QCOMPARE(shownTitles(), orderAfter);
    for (int row = 0; row < orderAfter.size(); ++row)
        QCOMPARE(library().Model().Entry(row).Rect, places[orderAfter[row]]);
    verifyDeskShows(orderAfter);
}

QTEST_MAIN(TestLibraryFilter)
#include "tst_library_filter.moc"
