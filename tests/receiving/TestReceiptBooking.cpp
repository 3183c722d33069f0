/*
 * Checks ReceiptBooking::book() as a pure calculation, with no database. Each data row gives a
 * receipt entry, an optional tool and an order list as short pipe-separated strings. The row is
 * booked, and the test compares the tool's new CostEach, Quantity and AllocatedQty, the allocation
 * flag, and the changed lines written back as text. booksReceipt covers how a received quantity is
 * spread over the tool's lines, refusesReceipt pins each refusal message, and a last case shows
 * that a given unit value replaces an unreadable CostEach.
 */
#include "receiving/ReceiptBooking.h"

#include <QTest>

// Lets ReceiptEntry be held in a QVariant, which QTest::addColumn and QFETCH need for a column of
// that type.
Q_DECLARE_METATYPE(Marrowick::ReceiptEntry)

using namespace Marrowick;

namespace {

// Lines are written "PartRef|OutstandingQuantity|UnitValue"; the n-th line has record id 10 * n.
QList<OrderLine> orderList(const QStringList& lines) {
    QList<OrderLine> records;
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(QLatin1Char('|'));
        OrderLine record;
        // Ids are 10, 20, 30 by position, so "20|…" in an expected change always names the second
        // line of the row.
        record.id = 10 * (i + 1);
        // Every line belongs to ORD1, the order list entry() names, so the order list id only
        // mismatches when a row passes its own ReceiptEntry.
        record.orderItemsId = QStringLiteral("ORD1");
        record.partRef = fields[0];
        // Kept as text so that empty and unreadable outstanding quantities reach book() unchanged.
        record.outstandingQuantity = fields[1];
        record.unitValue = fields[2];
        // Each line's own comment starts with ALLOCATED, so the allocated rows show that only the
        // receipt's picked comment decides the allocation; rows whose picked comment lacks the
        // mark still book as not allocated.
        record.comment = QStringLiteral("ALLOCATED the line's own comment is not the picked one");
        records.append(record);
    }
    return records;
}

// Changes are written "recordId|UnitValue|OutstandingQuantity".
QStringList written(const QList<LineChange>& changes) {
    QStringList texts;
    for (const LineChange& change : changes)
        texts.append(QStringLiteral("%1|%2|%3").arg(change.recordId).arg(change.unitValue, change.outstandingQuantity));
    return texts;
}

// A tool is written {CostEach, Quantity, AllocatedQty}; an empty list is no tool.
std::optional<ToolFigures> tool(const QStringList& figures) {
    // An empty list stands for a tool that is not in Tools; a non-empty list must hold all three
    // figures, or the indexing below reads past its end.
    if (figures.isEmpty())
        return std::nullopt;
    ToolFigures figuresRead;
    figuresRead.costEach = figures[0];
    figuresRead.quantity = figures[1];
    figuresRead.allocatedQty = figures[2];
    return figuresRead;
}

// Defaults to the part DRILL 06.00 and order list ORD1, matching orderList(); an empty partRef
// gives the "no part picked" refusal.
ReceiptEntry entry(const QString& quantity, const QString& unitValue, const QString& pickedComment = QString(),
                   const QString& partRef = QStringLiteral("DRILL 06.00")) {
    return ReceiptEntry{partRef, quantity, unitValue, pickedComment, QStringLiteral("ORD1")};
}

// CostEach 3, Quantity 2, AllocatedQty 4. For q received and not allocated, the rows expect
// Quantity 2 + q and AllocatedQty max(4 − q, 0); for example, 7 received gives 9 and 0.
const QStringList aTool{"3", "2", "4"};

} // namespace

class TestReceiptBooking : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void booksReceipt_data() {
        QTest::addColumn<ReceiptEntry>("receipt");
        QTest::addColumn<QStringList>("toolBefore");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("toolAfter");
        QTest::addColumn<bool>("allocated");
        QTest::addColumn<QStringList>("changes");

        const QString drill = QStringLiteral("DRILL 06.00");
        // One line has 10 outstanding and 9 arrive, so 1 is left and the unit value 4.5 is
        // written. Quantity becomes 2 + 9 = 11, AllocatedQty 4 − 9 stops at 0, and CostEach takes
        // the new value 4.5.
        QTest::newRow("10 outstanding, 9 received at 4.5")
            << entry("9", "4.5") << QStringList{"3", "2", "4"} << QStringList{drill + "|10|3"}
            << QStringList{"4.5", "11", "0"} << false << QStringList{"10|4.5|1"};
        QTest::newRow("5 and 5, 10 received")
            << entry("10", "3") << aTool << QStringList{drill + "|5|3", drill + "|5|3"} << QStringList{"3", "12", "0"}
            << false << QStringList{"10|3|0", "20|3|0"};
        QTest::newRow("5 and 5, 7 received") << entry("7", "3") << aTool << QStringList{drill + "|5|3", drill + "|5|3"}
                                             << QStringList{"3", "9", "0"} << false << QStringList{"10|3|0", "20|3|3"};
        // 12 arrive for two lines of 5. Both lines are filled to 0, and the 2 left over are put on
        // the first line as −2.
        QTest::newRow("5 and 5, 12 received: the first line shows the excess")
            << entry("12", "3") << aTool << QStringList{drill + "|5|3", drill + "|5|3"} << QStringList{"3", "14", "0"}
            << false << QStringList{"10|3|-2", "20|3|0"};
        QTest::newRow("5 outstanding, 8 received") << entry("8", "3") << aTool << QStringList{drill + "|5|3"}
                                                   << QStringList{"3", "10", "0"} << false << QStringList{"10|3|-3"};
        // Only 2 of the first line's 5 arrive, yet the second line is rewritten too, because its
        // unit value changes from 3 to 7.
        QTest::newRow("lines after the covered one still take the unit value")
            << entry("2", "7") << aTool << QStringList{drill + "|5|3", drill + "|5|3"} << QStringList{"7", "4", "2"}
            << false << QStringList{"10|7|3", "20|7|5"};
        QTest::newRow("another tool's lines are left alone")
            << entry("3", "2.5") << aTool << QStringList{"TAP M6|4|1", drill + "|5|2", "TAP M6|6|1"}
            << QStringList{"2.5", "5", "1"} << false << QStringList{"20|2.5|2"};
        QTest::newRow("letter case tells tools apart")
            << entry("3", "2.5") << aTool << QStringList{"drill 06.00|4|1", drill + "|5|2"}
            << QStringList{"2.5", "5", "1"} << false << QStringList{"20|2.5|2"};
        // Zero as the unit value means the tool's CostEach 3.25 is used, both for the tool and for
        // each line the receipt touches.
        QTest::newRow("unit value 0 takes the tool's CostEach")
            << entry("3", "0") << QStringList{"3.25", "2", "4"} << QStringList{drill + "|5|1", drill + "|5|1"}
            << QStringList{"3.25", "5", "1"} << false << QStringList{"10|3.25|2", "20|3.25|5"};
        // "0.00" counts as zero like "0"; with CostEach also 0 there is no value to write, so the
        // line keeps its 1.
        QTest::newRow("unit value 0 and CostEach 0 leave the lines' unit values")
            << entry("3", "0.00") << QStringList{"0", "2", "4"} << QStringList{drill + "|5|1"}
            << QStringList{"0", "5", "1"} << false << QStringList{"10|1|2"};
        QTest::newRow("unit value 0 and CostEach empty leave the lines' unit values")
            << entry("5", "0") << QStringList{"", "2", "4"} << QStringList{drill + "|5|1"} << QStringList{"", "7", "0"}
            << false << QStringList{"10|1|0"};
        // With the mark, stock stays at 2 while AllocatedQty still drops by the 3 received, from 5
        // to 2.
        QTest::newRow("allocated line: stock not raised, allocation lowered")
            << entry("3", "3", "ALLOCATED for job 12") << QStringList{"3", "2", "5"} << QStringList{drill + "|5|3"}
            << QStringList{"3", "2", "2"} << true << QStringList{"10|3|2"};
        QTest::newRow("allocation mark before a long comment still counts")
            << entry("3", "3", "ALLOCATED for the press shop's spindle rebuild, job 12") << QStringList{"3", "2", "5"}
            << QStringList{drill + "|5|3"} << QStringList{"3", "2", "2"} << true << QStringList{"10|3|2"};
        QTest::newRow("the mark counts in capitals only")
            << entry("3", "3", "allocated for job 12") << QStringList{"3", "2", "5"} << QStringList{drill + "|5|3"}
            << QStringList{"3", "5", "2"} << false << QStringList{"10|3|2"};
        // 1 − 3 would be −2, so the figure stops at 0.
        QTest::newRow("AllocatedQty never below 0")
            << entry("3", "3") << QStringList{"3", "2", "1"} << QStringList{drill + "|5|3"}
            << QStringList{"3", "5", "0"} << false << QStringList{"10|3|2"};
        QTest::newRow("empty Quantity and AllocatedQty count as 0")
            << entry("3", "3") << QStringList{"3", "", ""} << QStringList{drill + "|5|3"} << QStringList{"3", "3", "0"}
            << false << QStringList{"10|3|2"};
        QTest::newRow("empty outstanding quantity counts as 0")
            << entry("3", "3") << aTool << QStringList{drill + "||3", drill + "|5|3"} << QStringList{"3", "5", "1"}
            << false << QStringList{"10|3|0", "20|3|2"};
        // Both lines must end at exactly "0" and Quantity at "1.8", so adding these decimal
        // fractions must not leave a remainder on either line.
        QTest::newRow("fractions that sum exactly clear both lines")
            << entry("0.3", "1.1") << QStringList{"1", "1.5", "0.3"} << QStringList{drill + "|0.1|1", drill + "|0.2|1"}
            << QStringList{"1.1", "1.8", "0"} << false << QStringList{"10|1.1|0", "20|1.1|0"};
        QTest::newRow("fractions: the second line partly covered")
            << entry("2.5", "3") << aTool << QStringList{drill + "|1.25|3", drill + "|2|3"}
            << QStringList{"3", "4.5", "1.5"} << false << QStringList{"10|3|0", "20|3|0.75"};
        QTest::newRow("fractional excess") << entry("1.75", "3") << aTool << QStringList{drill + "|1.5|3"}
                                           << QStringList{"3", "3.75", "2.25"} << false << QStringList{"10|3|-0.25"};
        // The −2 on the first line is an earlier excess. It is brought to 0 first, so the 2
        // received plus the 2 given back, 4 in all, take the second line from 5 to 1.
        QTest::newRow("an earlier excess is given back before the next line is filled")
            << entry("2", "3") << aTool << QStringList{drill + "|-2|3", drill + "|5|3"} << QStringList{"3", "4", "2"}
            << false << QStringList{"10|3|0", "20|3|1"};
        // 4 received plus 2 given back is 6. The first line goes to 0, the second takes 5, and the
        // 1 left over returns to the first line as −1.
        QTest::newRow("an earlier excess given back and a new excess taken")
            << entry("4", "3") << aTool << QStringList{drill + "|-2|3", drill + "|5|3"} << QStringList{"3", "6", "0"}
            << false << QStringList{"10|3|-1", "20|3|0"};
        QTest::newRow("a line already at 0 takes nothing")
            << entry("3", "3") << aTool << QStringList{drill + "|0|3", drill + "|5|3"} << QStringList{"3", "5", "1"}
            << false << QStringList{"20|3|2"};
        // A zero receipt still sets CostEach to the given 9, but Quantity and AllocatedQty stay as
        // they were and no line is written.
        QTest::newRow("nothing received changes only the tool")
            << entry("0", "9") << aTool << QStringList{drill + "|5|3"} << QStringList{"9", "2", "4"} << false
            << QStringList{};
        // −2 received: Quantity goes from 5 to 3 and AllocatedQty from 1 to 3, while the lines
        // keep their outstanding quantities.
        QTest::newRow("a negative receipt corrects the tool only")
            << entry("-2", "3") << QStringList{"3", "5", "1"} << QStringList{drill + "|5|3"}
            << QStringList{"3", "3", "3"} << false << QStringList{};
        // The second line already has unit value 3 and keeps its 4, so it is absent from the
        // changes.
        QTest::newRow("unchanged lines are not rewritten")
            << entry("5", "3") << aTool << QStringList{drill + "|5|3", drill + "|4|3"} << QStringList{"3", "7", "0"}
            << false << QStringList{"10|3|0"};
    }
    void booksReceipt() {
        QFETCH(ReceiptEntry, receipt);
        QFETCH(QStringList, toolBefore);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, toolAfter);
        QFETCH(bool, allocated);
        QFETCH(QStringList, changes);

        // When the row gives no figures, tool(toolBefore) is nullopt.
        const Result<BookedReceipt> booked = ReceiptBooking(receipt, tool(toolBefore), orderList(lines)).book();
        QVERIFY2(booked.ok(), qPrintable(booked.error()));
        QCOMPARE(booked->tool.costEach, toolAfter[0]);
        QCOMPARE(booked->tool.quantity, toolAfter[1]);
        QCOMPARE(booked->tool.allocatedQty, toolAfter[2]);
        QCOMPARE(booked->allocated, allocated);
        // Changes are compared in order, so the lines must come back in the order of the order
        // list.
        QCOMPARE(written(booked->lines), changes);
    }

    void refusesReceipt_data() {
        QTest::addColumn<ReceiptEntry>("receipt");
        QTest::addColumn<QStringList>("toolBefore");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("message");

        const QString drill = QStringLiteral("DRILL 06.00");
        const QStringList oneLine{drill + "|5|3"};
        // A default ReceiptEntry has every field empty; the unit value is the first thing checked.
        QTest::newRow("all fields empty, as after a receipt")
            << ReceiptEntry{} << aTool << oneLine << QStringLiteral("No Value Entered");
        // A comma is not taken as a decimal point, so "4,5" is no number.
        QTest::newRow("unit value not a number") << entry("3", "4,5") << aTool << oneLine << "No Value Entered";
        QTest::newRow("unit value with thousands separator")
            << entry("3", "1,000") << aTool << oneLine << "No Value Entered";
        QTest::newRow("quantity empty") << entry("", "3") << aTool << oneLine << "No Quantity Received Entered";
        QTest::newRow("quantity not a number")
            << entry("three", "3") << aTool << oneLine << "No Quantity Received Entered";
        QTest::newRow("no part picked") << entry("3", "3", QString(), QString()) << aTool << oneLine
                                        << "No Part Number Entered";
        // Tool and lines are both empty, yet the order-list message is the one given, so the order
        // list is checked before the tool.
        QTest::newRow("order list not found")
            << entry("3", "3") << QStringList{} << QStringList{}
            << QStringLiteral("Order List \"ORD1\" not found: nothing has been booked.");
        QTest::newRow("no order list asked for")
            << ReceiptEntry{drill, "3", "3", QString(), QString()} << aTool << QStringList{}
            << QStringLiteral("No Order List found: nothing has been booked.");
        QTest::newRow("order list without a line of the tool")
            << entry("3", "3") << aTool << QStringList{"TAP M6|5|3", "drill 06.00|5|3"}
            << QStringLiteral("Order List \"ORD1\" has no line for Part \"DRILL 06.00\": nothing has been booked.");
        // The lines are present but the tool is not, which gives the Tools message.
        QTest::newRow("tool not in Tools")
            << entry("3", "3") << QStringList{} << oneLine
            << QStringLiteral("Part \"DRILL 06.00\" not found in Tools: nothing has been booked.");
        QTest::newRow("tool Quantity not a number")
            << entry("3", "3") << QStringList{"3", "lots", "4"} << oneLine
            << QStringLiteral("Tool \"DRILL 06.00\": Quantity \"lots\" is not a number: nothing has been booked.");
        // 1e308 in stock plus 1e308 received is more than a double holds, so the booking is
        // refused rather than storing an infinite Quantity.
        QTest::newRow("stock past what a number holds")
            << entry("1e308", "3") << QStringList{"3", "1e308", "0"} << oneLine
            << QStringLiteral("Tool \"DRILL 06.00\": Quantity would become too large a number to hold: nothing has "
                              "been booked.");
        // The line holds −1e308 and 1e308 arrives; the OutstandingQuantity figure overflows, so
        // the refusal names that field.
        QTest::newRow("outstanding quantity past what a number holds")
            << entry("1e308", "3") << QStringList{"3", "0", "0"} << QStringList{drill + "|-1e308|3"}
            << QStringLiteral("Tool \"DRILL 06.00\": OutstandingQuantity would become too large a number to hold: "
                              "nothing has been booked.");
        // CostEach is read only when the unit value is zero and it has to take its place.
        QTest::newRow("tool CostEach not a number when it is needed")
            << entry("3", "0") << QStringList{"n/a", "2", "4"} << oneLine
            << QStringLiteral("Tool \"DRILL 06.00\": CostEach \"n/a\" is not a number: nothing has been booked.");
        // The TAP M6 line's "x" is not reported, so only lines of the picked part are parsed; the
        // second drill line's "?" is.
        QTest::newRow("line outstanding quantity not a number")
            << entry("3", "3") << aTool << QStringList{"TAP M6|x|3", drill + "|5|3", drill + "|?|3"}
            << QStringLiteral("Order List \"ORD1\", line of Part \"DRILL 06.00\": OutstandingQuantity \"?\" is not a "
                              "number: nothing has been booked.");
    }
    void refusesReceipt() {
        QFETCH(ReceiptEntry, receipt);
        QFETCH(QStringList, toolBefore);
        QFETCH(QStringList, lines);
        QFETCH(QString, message);

        const Result<BookedReceipt> booked = ReceiptBooking(receipt, tool(toolBefore), orderList(lines)).book();
        // A refused receipt gives an error Result, not a BookedReceipt.
        QVERIFY(!booked.ok());
        QCOMPARE(booked.error(), message);
    }

    void costEachNotNeededWhenValueGiven() {
        // A unit value given replaces CostEach, so whatever CostEach held does not stop the receipt.
        const Result<BookedReceipt> booked =
            ReceiptBooking(entry("1", "2"), tool({"n/a", "0", "0"}), orderList({"DRILL 06.00|1|0"})).book();
        QVERIFY2(booked.ok(), qPrintable(booked.error()));
        // The tool's CostEach is replaced by the given "2", with "n/a" never parsed.
        QCOMPARE(booked->tool.costEach, QStringLiteral("2"));
    }
};

QTEST_GUILESS_MAIN(TestReceiptBooking)
#include "TestReceiptBooking.moc"
