#include "stock/StockList.h"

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
    void fillSortsAsTheListDoes_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("mixed") << QStringList{"TAP M6", "DRILL 12.50", "drill 1", "DRILL 06.00", " REAMER", "Ä 1", ""};
        QTest::newRow("duplicates") << QStringList{"B", "A", "B"};
        QTest::newRow("empty") << QStringList{};
    }
    void fillSortsAsTheListDoes() {
        QFETCH(QStringList, entries);
        QListWidget list;
        list.setSortingEnabled(true);
        list.addItems({QStringLiteral("old entry")});
        QSignalSpy selection(&list, &QListWidget::itemSelectionChanged);
        list.setCurrentRow(0);
        selection.clear();

        StockList::fill(&list, entries);
        QVERIFY(list.isSortingEnabled());
        QCOMPARE(list.count(), entries.size());
        QVERIFY(selection.isEmpty());
        // The list's own sort agrees with the order it was filled in.
        const QStringList filled = texts(list);
        list.sortItems();
        QCOMPARE(texts(list), filled);
        // A new entry takes its sorted place.
        list.addItem(QStringLiteral("DRILL 10.00"));
        QStringList expected = filled;
        expected.append(QStringLiteral("DRILL 10.00"));
        QListWidget reference;
        reference.addItems(expected);
        reference.sortItems();
        QCOMPARE(texts(list), texts(reference));
    }

    void removeEntryTakesOnlyTheExactText() {
        QListWidget list;
        StockList::fill(&list, {"DRILL 1", "drill 1", "DRILL 1 ", "TAP"});
        list.findItems(QStringLiteral("TAP"), Qt::MatchExactly).first()->setSelected(true);
        QCOMPARE(list.selectedItems().first()->text(), QStringLiteral("TAP"));
        QSignalSpy selection(&list, &QListWidget::itemSelectionChanged);

        QVERIFY(StockList::removeEntry(&list, QStringLiteral("DRILL 1")));
        QCOMPARE(texts(list), (QStringList{"DRILL 1 ", "TAP", "drill 1"}));
        QCOMPARE(list.selectedItems().size(), 1);
        QCOMPARE(list.selectedItems().first()->text(), QStringLiteral("TAP"));
        QVERIFY(!StockList::removeEntry(&list, QStringLiteral("DRILL 1")));

        // Removing the selected entry itself raises no choice of another one.
        QVERIFY(StockList::removeEntry(&list, QStringLiteral("TAP")));
        QVERIFY(selection.isEmpty());
        QCOMPARE(texts(list), (QStringList{"DRILL 1 ", "drill 1"}));
    }
};

QTEST_MAIN(TestStockList)
#include "TestStockList.moc"
