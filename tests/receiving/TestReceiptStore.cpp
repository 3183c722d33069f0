#include "db/OrderLines.h"
#include "db/StoresDatabase.h"
#include "db/TableCursor.h"
#include "receiving/ReceiptBooking.h"

#include "db/DbTestSupport.h"
#include "support/TestServer.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

// The order list PO-1 holds two lines of T1 around one of T2; PO-2 one more line of T1.
const QStringList seed{
    "INSERT INTO \"Tools\" (\"PartRef\", \"Quantity\", \"AllocatedQty\", \"CostEach\") VALUES ('T1', 10, 0, 3)",
    "INSERT INTO \"Tools\" (\"PartRef\", \"Quantity\", \"AllocatedQty\", \"CostEach\") VALUES ('T2', 1, 0, 1)",
    "INSERT INTO \"OrderItems\" (\"OrderItemsId\", \"PartRef\", \"Quantity\", \"OutstandingQuantity\", \"UnitValue\", "
    "\"Comment\") "
    "VALUES ('PO-1', 'T1', 2, 2, 2, 'first')",
    "INSERT INTO \"OrderItems\" (\"OrderItemsId\", \"PartRef\", \"Quantity\", \"OutstandingQuantity\", \"UnitValue\", "
    "\"Comment\") "
    "VALUES ('PO-1', 'T2', 1, 1, 1, 'other tool')",
    "INSERT INTO \"OrderItems\" (\"OrderItemsId\", \"PartRef\", \"Quantity\", \"OutstandingQuantity\", \"UnitValue\", "
    "\"Comment\") "
    "VALUES ('PO-1', 'T1', 3, 3, 2, 'second')",
    "INSERT INTO \"OrderItems\" (\"OrderItemsId\", \"PartRef\", \"Quantity\", \"OutstandingQuantity\", \"UnitValue\", "
    "\"Comment\") "
    "VALUES ('PO-2', 'T1', 5, 5, 2, 'other list')"};

QStringList stored(const QString& path) {
    return rawLines(path, "SELECT \"OrderItemsId\", \"PartRef\", \"OutstandingQuantity\", \"UnitValue\", \"Comment\" "
                          "FROM \"OrderItems\" ORDER BY rowid") +
           rawLines(path,
                    "SELECT \"PartRef\", \"Quantity\", \"AllocatedQty\", \"CostEach\" FROM \"Tools\" ORDER BY rowid");
}

qint64 lineId(const QString& path, const QString& comment) {
    return rawLines(path, QString("SELECT rowid FROM \"OrderItems\" WHERE \"Comment\" = '%1'").arg(comment))
        .value(0)
        .toLongLong();
}

} // namespace

// A receipt stores the lines it changes by their record ids, and the order list's cursor shows them as stored.
class TestReceiptStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void storesTheChangedLinesAndTheCursorFollows() {
        MARROWICK_SKIP_WITHOUT_SERVER();
        BookingFile file(seed);
        TableCursor& orderItems = *file.orderItems;
        // The storekeeper picked the first line: the cursor is on it when the receipt is booked.
        const qint64 first = lineId(file.path, "first");
        QVERIFY(*orderItems.moveToRecord(first));

        const Result<ReceiptBooking::Stored> booked =
            ReceiptBooking::store(*file.tools, orderItems, ReceiptEntry{"T1", "4", "2.5", "first", "PO-1"});
        QVERIFY2(booked.ok(), qPrintable(booked.error()));
        QVERIFY2(booked->refusal.isEmpty(), qPrintable(booked->refusal));
        const QStringList expected{"PO-1|T1|0|2.5|first",  "PO-1|T2|1|1|other tool",
                                   "PO-1|T1|1|2.5|second", "PO-2|T1|5|2|other list",
                                   "T1|14|0|2.5",          "T2|1|0|1"};
        QCOMPARE(stored(file.path), expected);

        // The list shown afterwards is what the file holds.
        TableCursor fresh(QStringLiteral("OrderItems"));
        fresh.setDatabaseName(file.path);
        QVERIFY(fresh.refresh().ok());
        const Result<QList<OrderLine>> reread = OrderLines::readOrderList(fresh, "PO-1");
        QVERIFY(reread.ok());
        QCOMPARE(booked->orderList, *reread);

        // The cursor still on the first line shows it as stored, and an edit made through it is stored.
        QCOMPARE(orderItems.recordId(), first);
        QCOMPARE(orderItems.text("OutstandingQuantity"), QStringLiteral("0"));
        QCOMPARE(orderItems.text("UnitValue"), QStringLiteral("2.5"));
        orderItems.setText("ClockNo", "C7");
        const Status edited = orderItems.saveCurrentRecord();
        QVERIFY2(edited.ok(), qPrintable(edited.error()));
        QCOMPARE(rawLines(file.path, QString("SELECT \"ClockNo\" FROM \"OrderItems\" WHERE rowid = %1").arg(first)),
                 QStringList{"C7"});

        // A second receipt walks on from there, and the history adds up.
        const Result<ReceiptBooking::Stored> again =
            ReceiptBooking::store(*file.tools, orderItems, ReceiptEntry{"T1", "1", "0", "second", "PO-1"});
        QVERIFY2(again.ok() && again->refusal.isEmpty(), qPrintable(again.error()));
        QCOMPARE(stored(file.path).value(2), QStringLiteral("PO-1|T1|0|2.5|second"));
        const QStringList wrong = historyOutOfStep(file.path);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
    }

    // The booking's transaction keeps the lines as read; should one still be gone when its change is stored,
    // the receipt stores nothing and says so.
    void aLineGoneBeforeItsChangeStoresNothing() {
        if (serverRun())
            QSKIP("a trigger of the program's own connection is made on the file only");
        BookingFile file(seed);
        const QStringList before = stored(file.path);
        const Result<QSqlDatabase> db = StoresDatabase::connection(file.path);
        QVERIFY(db.ok());
        QSqlQuery query(*db);
        // Storing the tool's figures takes the second line away, inside the booking.
        QVERIFY2(query.exec(QString("CREATE TEMP TRIGGER take_line AFTER UPDATE ON main.\"Tools\" BEGIN "
                                    "DELETE FROM \"OrderItems\" WHERE rowid = %1; END")
                                .arg(lineId(file.path, "second"))),
                 qPrintable(query.lastError().text()));

        const Result<ReceiptBooking::Stored> booked =
            ReceiptBooking::store(*file.tools, *file.orderItems, ReceiptEntry{"T1", "4", "2.5", "first", "PO-1"});
        QVERIFY(!booked.ok());
        QVERIFY2(booked.error().contains("no longer in the stores database"), qPrintable(booked.error()));
        QVERIFY(query.exec("DROP TRIGGER take_line"));
        QCOMPARE(stored(file.path), before);
        // Not even the stock history the booking started is left.
        QCOMPARE(rawLines(file.path, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'StockMoves'"), QStringList{"0"});
    }
};

QTEST_GUILESS_MAIN(TestReceiptStore)
#include "TestReceiptStore.moc"
