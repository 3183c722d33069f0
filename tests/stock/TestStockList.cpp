#include "stock/StockList.h"

#include "db/ListOrder.h"

#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

using namespace Marrowick;

namespace {

QStringList texts(const QListWidget& list) {
    QStringList result;
    for (int i = 0; i < list.count(); ++i)
        result.append(list.item(i)->text());
    return result;
}

} // namespace

class TestStockList : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
        QListWidget list;
        list.setSortingEnabled(true);
        list.addItems({QStringLiteral("old entry")});
        QSignalSpy selection(&list, &QListWidget::itemSelectionChanged);
        list.setCurrentRow(0);
        selection.clear();

        StockList::fill(&list, entries);
        QCOMPARE(texts(list), expected);
        QVERIFY(selection.isEmpty());
        // The list keeps that order: its own sort would put upper case first.
        QVERIFY(!list.isSortingEnabled());
    }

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
        QListWidget list;
        const QStringList before{"DRILL 06.00", "drill 12.50", "tap m6", "TAP M8", "xtool"};
        StockList::fill(&list, before);
        QCOMPARE(texts(list), before);
        list.setCurrentRow(2);
        QSignalSpy selection(&list, &QListWidget::itemSelectionChanged);

        QCOMPARE(StockList::addEntry(&list, entry), row);
        QStringList expected = before;
        expected.insert(row, entry);
        QCOMPARE(texts(list), expected);
        QStringList sorted = expected;
        ListOrder::sort(sorted);
        QCOMPARE(texts(list), sorted);
        QCOMPARE(list.currentItem()->text(), QStringLiteral("tap m6"));
        QVERIFY(selection.isEmpty());
    }

    void removeEntryTakesOnlyTheExactText() {
        QListWidget list;
        StockList::fill(&list, {"DRILL 1", "drill 1", "DRILL 1 ", "TAP"});
        list.findItems(QStringLiteral("TAP"), Qt::MatchExactly).first()->setSelected(true);
        QCOMPARE(list.selectedItems().first()->text(), QStringLiteral("TAP"));
        QSignalSpy selection(&list, &QListWidget::itemSelectionChanged);

        QVERIFY(StockList::removeEntry(&list, QStringLiteral("DRILL 1")));
        QCOMPARE(texts(list), (QStringList{"drill 1", "DRILL 1 ", "TAP"}));
        QCOMPARE(list.selectedItems().size(), 1);
        QCOMPARE(list.selectedItems().first()->text(), QStringLiteral("TAP"));
        QVERIFY(!StockList::removeEntry(&list, QStringLiteral("DRILL 1")));

        // Removing the selected entry itself raises no choice of another one.
        QVERIFY(StockList::removeEntry(&list, QStringLiteral("TAP")));
        QVERIFY(selection.isEmpty());
        QCOMPARE(texts(list), (QStringList{"drill 1", "DRILL 1 "}));
    }
};

QTEST_MAIN(TestStockList)
#include "TestStockList.moc"
