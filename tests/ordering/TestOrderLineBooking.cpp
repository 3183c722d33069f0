/*
 * Table-driven tests of the stock arithmetic for booking one order line against a tool. add takes
 * the ordered quantity out of the tool's free stock, allocates any shortfall and marks the line's
 * comment. remove gives a quantity back to the allocation first and puts the rest into stock. All
 * figures travel as text, so the rows also fix how empty, fractional, negative and unreadable text
 * is read and written back. addThenRemove checks that the two operations undo each other.
 */
#include "ordering/OrderLineBooking.h"

#include <QTest>

using namespace Marrowick;

namespace {

// Builds the line a booking reads; only the quantity, comment and unit value vary by row, and the
// part reference is fixed so refusals can be checked for naming it.
OrderLine entered(const QString& quantity, const QString& comment, const QString& unitValue = "4.5") {
    OrderLine line;
    line.orderItemsId = "PO-7";
    line.date = "14/03/2026";
    line.rqDate = "W12";
    line.partRef = "F0001 000042";
    line.quantity = quantity;
    line.comment = comment;
    line.unitValue = unitValue;
    return line;
}

} // namespace

// ToolFigures are braced as quantity, allocated quantity, cost each, all as text; the third is the
// cost, which add replaces with the line's unit value and remove keeps.
class TestOrderLineBooking : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void add_data() {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("allocatedQty");
        QTest::addColumn<QString>("ordered");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("quantityAfter");
        QTest::addColumn<QString>("allocatedAfter");
        QTest::addColumn<QString>("storedComment");

        // An order within the free quantity comes out of stock: 5 - 3 = 2, with the allocation and
        // the comment unchanged.
        QTest::newRow("taken from stock") << "5"
                                          << "0"
                                          << "3"
                                          << "urgent"
                                          << "2"
                                          << "0"
                                          << "urgent";
        // Beyond the free quantity the stock goes to 0 and the shortfall is allocated: 8 - 5 = 3,
        // and the comment gets ALLOCATED and a space in front.
        QTest::newRow("shortfall allocated and marked") << "5"
                                                        << "0"
                                                        << "8"
                                                        << "urgent"
                                                        << "0"
                                                        << "3"
                                                        << "ALLOCATED urgent";
        // Ordering exactly what is free leaves 0 with no shortfall, so the comment gets no mark.
        QTest::newRow("exactly the free quantity") << "5"
                                                   << "0"
                                                   << "5"
                                                   << ""
                                                   << "0"
                                                   << "0"
                                                   << "";
        QTest::newRow("empty comment marked") << "5"
                                              << "0"
                                              << "6"
                                              << ""
                                              << "0"
                                              << "1"
                                              << "ALLOCATED ";
        // The mark is looked for anywhere in the comment, in exact letter case: ALLOCATED already
        // present, or inside reALLOCATED, is not added again, but a comment reading allocated in
        // small letters is marked.
        QTest::newRow("mark not doubled") << "5"
                                          << "0"
                                          << "8"
                                          << "ALLOCATED urgent"
                                          << "0"
                                          << "3"
                                          << "ALLOCATED urgent";
        QTest::newRow("mark anywhere counts") << "5"
                                              << "0"
                                              << "8"
                                              << "reALLOCATED"
                                              << "0"
                                              << "3"
                                              << "reALLOCATED";
        QTest::newRow("small letters marked") << "5"
                                              << "0"
                                              << "8"
                                              << "allocated"
                                              << "0"
                                              << "3"
                                              << "ALLOCATED allocated";
        // A shortfall adds to an existing allocation: 3 ordered against 2 free leaves a shortfall
        // of 1, so 1 + 1 = 2 allocated.
        QTest::newRow("shortfall added to an allocation") << "2"
                                                          << "1"
                                                          << "3"
                                                          << "x"
                                                          << "0"
                                                          << "2"
                                                          << "ALLOCATED x";
        QTest::newRow("zero quantity") << "5"
                                       << "0"
                                       << "0"
                                       << ""
                                       << "5"
                                       << "0"
                                       << "";
        // A negative order is taken out like any other and so raises the stock: 5 - (-2) = 7.
        QTest::newRow("negative quantity raises the stock") << "5"
                                                            << "0"
                                                            << "-2"
                                                            << ""
                                                            << "7"
                                                            << "0"
                                                            << "";
        // Empty stock figures read as 0, so all 3 ordered is shortfall and becomes the allocation.
        QTest::newRow("empty figures count as 0") << ""
                                                  << ""
                                                  << "3"
                                                  << ""
                                                  << "0"
                                                  << "3"
                                                  << "ALLOCATED ";
        // An empty allocation that needs no change is written back empty, not as 0.
        QTest::newRow("empty allocation left empty") << "5"
                                                     << ""
                                                     << "1"
                                                     << ""
                                                     << "4"
                                                     << ""
                                                     << "";
        // Results are written as short decimal text: 2.5 - 0.1 gives "2.4", and below, 0.5 ordered
        // against 0.3 free gives a shortfall of "0.2".
        QTest::newRow("fractions as plain text") << "2.5"
                                                 << "0"
                                                 << "0.1"
                                                 << ""
                                                 << "2.4"
                                                 << "0"
                                                 << "";
        QTest::newRow("fractional shortfall") << "0.3"
                                              << "0"
                                              << "0.5"
                                              << ""
                                              << "0"
                                              << "0.2"
                                              << "ALLOCATED ";
    }
    void add() {
        QFETCH(QString, quantity);
        QFETCH(QString, allocatedQty);
        QFETCH(QString, ordered);
        QFETCH(QString, comment);
        QFETCH(QString, quantityAfter);
        QFETCH(QString, allocatedAfter);
        QFETCH(QString, storedComment);

        const OrderLine line = entered(ordered, comment);
        // The tool's cost each is given as 1 so that the check below shows add replacing it with
        // the line's unit value, 4.5.
        const Result<OrderLineBooking::Added> added = OrderLineBooking::add({quantity, allocatedQty, "1"}, line);
        QVERIFY2(added.ok(), qPrintable(added.error()));
        QCOMPARE(added->tool.quantity, quantityAfter);
        QCOMPARE(added->tool.allocatedQty, allocatedAfter);
        QCOMPARE(added->tool.costEach, line.unitValue);

        // The booked line equals the entered one except for its comment and its outstanding
        // quantity, which is set to the ordered quantity.
        OrderLine expected = line;
        expected.comment = storedComment;
        expected.outstandingQuantity = ordered;
        QCOMPARE(added->line, expected);
    }

    void addRefused_data() {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("allocatedQty");
        QTest::addColumn<QString>("ordered");
        QTest::newRow("quantity not a number") << "abc"
                                               << "0"
                                               << "1";
        // Only plain numbers are read: a thousands comma makes the allocation unreadable.
        QTest::newRow("allocation not a number") << "5"
                                                 << "1,000"
                                                 << "1";
        // Unlike empty stock figures, which count as 0, an empty ordered quantity is refused.
        QTest::newRow("ordered quantity empty") << "5"
                                                << "0"
                                                << "";
        QTest::newRow("ordered quantity not a number") << "5"
                                                       << "0"
                                                       << "two";
    }
    void addRefused() {
        QFETCH(QString, quantity);
        QFETCH(QString, allocatedQty);
        QFETCH(QString, ordered);
        const Result<OrderLineBooking::Added> added =
            OrderLineBooking::add({quantity, allocatedQty, "1"}, entered(ordered, ""));
        QVERIFY(!added.ok());
        // Every refusal names the part reference of the line.
        QVERIFY2(added.error().contains("F0001 000042"), qPrintable(added.error()));
    }

    void remove_data() {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("allocatedQty");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("quantityAfter");
        QTest::addColumn<QString>("allocatedAfter");

        // Remove gives the quantity back to the allocation first and the rest to stock: 8 against
        // an allocation of 3 clears it and puts 5 into stock, 0 + 5 = 5.
        QTest::newRow("allocation given back, excess to stock") << "0"
                                                                << "3"
                                                                << "8"
                                                                << "5"
                                                                << "0";
        // The allocation is cleared first whatever line made it: 3 removed against 2 allocated
        // clears both and adds the remaining 1 to stock, 2 + 1 = 3.
        QTest::newRow("allocation first, whichever line caused it") << "2"
                                                                    << "2"
                                                                    << "3"
                                                                    << "3"
                                                                    << "0";
        // Within the allocation only the allocation falls: 4 - 3 = 1, and the stock stays at 5.
        QTest::newRow("within the allocation") << "5"
                                               << "4"
                                               << "3"
                                               << "5"
                                               << "1";
        QTest::newRow("no allocation: all to stock") << "2"
                                                     << "0"
                                                     << "3"
                                                     << "5"
                                                     << "0";
        QTest::newRow("empty figures count as 0") << ""
                                                  << ""
                                                  << "2"
                                                  << "2"
                                                  << "0";
        // An empty removed quantity gives back nothing, unlike an empty ordered quantity, which
        // add refuses.
        QTest::newRow("empty quantity gives back nothing") << "5"
                                                           << "1"
                                                           << ""
                                                           << "5"
                                                           << "1";
        // 0.5 clears the 0.2 allocated and puts 0.3 into stock: 0.1 + 0.3 = 0.4.
        QTest::newRow("fractions") << "0.1"
                                   << "0.2"
                                   << "0.5"
                                   << "0.4"
                                   << "0";
    }
    void remove() {
        QFETCH(QString, quantity);
        QFETCH(QString, allocatedQty);
        QFETCH(QString, removed);
        QFETCH(QString, quantityAfter);
        QFETCH(QString, allocatedAfter);
        // The rows differ only in the line's quantity field, so remove takes that as the amount
        // given back; it keeps the tool's cost each, 7 here.
        const Result<ToolFigures> figures =
            OrderLineBooking::remove({quantity, allocatedQty, "7"}, entered(removed, ""));
        QVERIFY2(figures.ok(), qPrintable(figures.error()));
        QCOMPARE(figures->quantity, quantityAfter);
        QCOMPARE(figures->allocatedQty, allocatedAfter);
        QCOMPARE(figures->costEach, QString("7"));
    }

    void removeRefused() {
        // An unreadable stock quantity, or an unreadable line quantity, refuses the removal.
        QVERIFY(!OrderLineBooking::remove({"x", "0", "1"}, entered("1", "")).ok());
        QVERIFY(!OrderLineBooking::remove({"1", "0", "1"}, entered("one", "")).ok());
    }

    // Taking a line and giving it back leaves the tool as it was.
    void addThenRemove_data() {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("allocatedQty");
        QTest::addColumn<QString>("ordered");
        QTest::newRow("from stock") << "5"
                                    << "0"
                                    << "3";
        QTest::newRow("beyond stock") << "5"
                                      << "0"
                                      << "8";
        QTest::newRow("onto an allocation") << "0"
                                            << "4"
                                            << "2";
    }
    // The line and tool from add go straight into remove. For example, 5 free with 8 ordered
    // becomes 0 free and 3 allocated; giving back 8 clears the 3 and returns 5 to stock.
    void addThenRemove() {
        QFETCH(QString, quantity);
        QFETCH(QString, allocatedQty);
        QFETCH(QString, ordered);
        const Result<OrderLineBooking::Added> added =
            OrderLineBooking::add({quantity, allocatedQty, "1"}, entered(ordered, ""));
        QVERIFY(added.ok());
        const Result<ToolFigures> back = OrderLineBooking::remove(added->tool, added->line);
        QVERIFY(back.ok());
        // The comparison is of text, so the figures must also come back in the same written form,
        // for example "0" and not "0.0".
        QCOMPARE(back->quantity, quantity);
        QCOMPARE(back->allocatedQty, allocatedQty);
    }
};

// QTEST_APPLESS_MAIN runs the slots without creating a QApplication.
QTEST_APPLESS_MAIN(TestOrderLineBooking)
#include "TestOrderLineBooking.moc"
