/*
 * Tests how StockList fills, grows and shrinks a SortedListView. fill replaces every entry with
 * the given texts, ordered without regard to letter case. addEntry puts one entry where that order
 * wants it and returns its row, and removeEntry drops only an entry of exactly the given text.
 * Each test watches itemSelectionChanged with a QSignalSpy, because none of the three calls may
 * announce a change of selection, and then checks what stays current and selected.
 */
#include "stock/StockList.h"

#include "db/ListOrder.h"
#include "widgets/SortedListView.h"

#include <QSignalSpy>
#include <QTest>

using namespace Marrowick;

namespace {

// Reads every row's text from top to bottom, so a whole order can be compared with one QCOMPARE.
QStringList texts(const SortedListView& list) {
    QStringList result;
    for (int i = 0; i < list.count(); ++i)
        result.append(list.text(i));
    return result;
}

// Gives a null QString when no index is current, so a list with nothing current never equals an
// entry's text.
QString currentText(const SortedListView& list) {
    return list.currentIndex().isValid() ? list.text(list.currentIndex().row()) : QString();
}

} // namespace

class TestStockList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows fix the order. Case is ignored first, so "drill 1" falls between "DRILL 06.00" and
    // "DRILL 12.50". The empty text, a leading space and "_x" come before letters, and "Ä 1" comes
    // after them. Texts equal but for case put upper case first, so B, b, B becomes B, B, b.
    void fillSortsWithoutLetterCase_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("mixed") << QStringList{"TAP M6", "DRILL 12.50", "drill 1", "DRILL 06.00", " REAMER", "Ä 1", ""}
                               << QStringList{"", " REAMER", "DRILL 06.00", "drill 1", "DRILL 12.50", "TAP M6", "Ä 1"};
        QTest::newRow("lower case among upper case")
            << QStringList{"ZTOOL", "atool", "Btool", "_x"} << QStringList{"_x", "atool", "Btool", "ZTOOL"};
        QTest::newRow("duplicates") << QStringList{"B", "A", "b", "B"} << QStringList{"A", "B", "B", "b"};
        QTest::newRow("empty") << QStringList{} << QStringList{};
    }
    void fillSortsWithoutLetterCase() {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, expected);
        SortedListView list;
        // Fills once and selects the old entry first, so the second fill has a selection to throw
        // away. The spy is cleared after that selection, so it counts only what the second fill
        // emits.
        StockList::fill(&list, QStringList{QStringLiteral("old entry")});
        QSignalSpy selection(&list, &SortedListView::itemSelectionChanged);
        list.setCurrentIndex(list.model()->index(0, 0));
        QCOMPARE(list.selectedText(), QStringLiteral("old entry"));
        selection.clear();

        StockList::fill(&list, entries);
        QCOMPARE(texts(list), expected);
        // The old selection is dropped without any itemSelectionChanged signal.
        QVERIFY(selection.isEmpty());
        // Nothing is chosen in the new entries.
        QVERIFY(list.selectedText().isNull());
        QVERIFY(!list.currentIndex().isValid());
    }

    // The list holds "DRILL 06.00", "drill 12.50", "tap m6", "TAP M8" and "xtool". "Tap M7" lands
    // at 3, after "tap m6" and before "TAP M8". A text equal to an entry goes after it. "Drill
    // 12.50", which differs from "drill 12.50" only in case, goes before it because upper case
    // sorts first.
    void newEntryTakesItsPlace_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("row");
        QTest::newRow("lower case between upper case") << "drill 10.00" << 1;
        QTest::newRow("upper case between lower case") << "Tap M7" << 3;
        QTest::newRow("before all") << " REAMER" << 0;
        QTest::newRow("after all") << "zz" << 5;
        QTest::newRow("same text: after it") << "DRILL 06.00" << 1;
        QTest::newRow("other case of a text") << "Drill 12.50" << 1;
    }
    void newEntryTakesItsPlace() {
        QFETCH(QString, entry);
        QFETCH(int, row);
        SortedListView list;
        const QStringList before{"DRILL 06.00", "drill 12.50", "tap m6", "TAP M8", "xtool"};
        StockList::fill(&list, before);
        QCOMPARE(texts(list), before);
        list.setCurrentIndex(list.model()->index(2, 0));
        QSignalSpy selection(&list, &SortedListView::itemSelectionChanged);

        QCOMPARE(StockList::addEntry(&list, entry), row);
        QStringList expected = before;
        expected.insert(row, entry);
        QCOMPARE(texts(list), expected);
        // Also checks the placement against ListOrder::sort, so addEntry and that sort must agree
        // on every row.
        QStringList sorted = expected;
        ListOrder::sort(sorted);
        QCOMPARE(texts(list), sorted);
        // Row 2 was current before the insert. The same entry must stay current and selected, even
        // when an insert at row 0 or 1 moves it down to row 3, and no selection signal may be
        // sent.
        QCOMPARE(currentText(list), QStringLiteral("tap m6"));
        QCOMPARE(list.selectedText(), QStringLiteral("tap m6"));
        QVERIFY(selection.isEmpty());
    }

    void removeEntryTakesOnlyTheExactText() {
        SortedListView list;
        StockList::fill(&list, QStringList{"DRILL 1", "drill 1", "DRILL 1 ", "TAP"});
        list.selectionModel()->select(list.model()->index(3, 0), QItemSelectionModel::Select);
        QCOMPARE(list.selectedText(), QStringLiteral("TAP"));
        QSignalSpy selection(&list, &SortedListView::itemSelectionChanged);

        // Of the three texts that read alike, only the one equal in case and spaces goes. A second
        // try finds nothing and returns false.
        QVERIFY(StockList::removeEntry(&list, QStringLiteral("DRILL 1")));
        QCOMPARE(texts(list), (QStringList{"drill 1", "DRILL 1 ", "TAP"}));
        QCOMPARE(list.selectedRows().size(), 1);
        QCOMPARE(list.selectedText(), QStringLiteral("TAP"));
        QVERIFY(!StockList::removeEntry(&list, QStringLiteral("DRILL 1")));

        // Removing the selected entry itself raises no choice of another one.
        QVERIFY(StockList::removeEntry(&list, QStringLiteral("TAP")));
        QVERIFY(selection.isEmpty());
        QCOMPARE(texts(list), (QStringList{"drill 1", "DRILL 1 "}));
    }
};

QTEST_MAIN(TestStockList)
#include "TestStockList.moc"
