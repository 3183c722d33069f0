/*
 * Tests for turning an order into fixed-width printed text and clipboard text. Two helpers build
 * sample lines and orders from OrderLines::orderLineText. The tests compare the heading block, the
 * page breaks and the widened Part Ref column against exact strings. Each page is a 16-line
 * heading block followed by at most 45 order lines.
 */
#include "ordering/OrderPrintout.h"

#include "db/OrderLines.h"

#include <QTest>

using namespace Marrowick;

namespace {

QString orderLine(int n) {
    OrderLine line;
    line.date = "14/03/26";
    // Part references look like "F0001 000007", with the number padded to six digits.
    line.partRef = QString("F0001 %1").arg(n, 6, 10, QChar('0'));
    line.rqDate = "W12";
    line.quantity = QString::number(n);
    line.comment = QString("comment of line %1").arg(n);
    line.unitValue = "12.75";
    return OrderLines::orderLineText(line);
}

OrderPrintout::Order order(int lineCount) {
    OrderPrintout::Order order;
    // Five heading lines and five supplier lines fill the five address rows of the heading block.
    order.companyHeading = QStringList{"Marrowick Works", "1 Mill Lane", "Hexham", "NE46 1AA", "England"};
    order.supplierAddress = QStringList{"Northern Cutters Ltd", "Unit 4", "Leeds", "LS1 2AB", "UK"};
    order.orderListNumber = "PO-7";
    order.date = "14/03/2026";
    for (int n = 1; n <= lineCount; ++n)
        order.orderLines << orderLine(n);
    return order;
}

} // namespace

class TestOrderPrintout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void headingBlock() {
        // The second argument is the page number, shown as " Page 3" at the end of the first line.
        const QStringList block = OrderPrintout::headingBlock(order(1), 3);
        const QStringList expected{
            "Tooling Order 14/03/2026" + QString(45, ' ') + " Page 3",
            "",
            "Reference PO-7",
            "",
            "Delivery Address                             Supplier",
            "Marrowick Works                              Northern Cutters Ltd",
            "1 Mill Lane                                  Unit 4",
            "Hexham                                       Leeds",
            "NE46 1AA                                     LS1 2AB",
            "England                                      UK",
            "",
            "Please Supply Items Listed to above address",
            "",
            "",
            "  Date   |      Part Ref       | Rq By  |  Qty  |            Comment",
            QString(79, '-'),
        };
        QCOMPARE(block, expected);
        // The column heading's bars stand over the bars of the order lines.
        const QString heading = block.at(14);
        const QString line = orderLine(1);
        for (int column : {10, 32, 41, 49}) {
            // The columns are counted from 1, hence the minus one.
            QCOMPARE(heading.at(column - 1), QChar('|'));
            QCOMPARE(line.at(column - 1), QChar('|'));
        }
    }

    void headingLines_data() {
        QTest::addColumn<QStringList>("companyHeading");
        QTest::addColumn<QStringList>("supplierAddress");
        // Block rows 6 to 10 (indices 5 to 9) pair each heading line, padded or cut to 45
        // characters, with the supplier line.
        QTest::addColumn<QStringList>("expected"); // lines 6 to 10

        const QString fifty = QString("A").repeated(50);
        QTest::newRow("long heading line cut to 45")
            << QStringList{fifty, "b", "c", "d", "e"} << QStringList{"S1", "S2", "S3", "S4", "S5"}
            << QStringList{QString("A").repeated(45) + "S1", "b" + QString(44, ' ') + "S2",
                           "c" + QString(44, ' ') + "S3", "d" + QString(44, ' ') + "S4", "e" + QString(44, ' ') + "S5"};
        QTest::newRow("two heading lines, the rest empty")
            << QStringList{"Works", "Lane"} << QStringList{"S1", "S2", "S3", "S4", "S5"}
            << QStringList{"Works" + QString(40, ' ') + "S1", "Lane" + QString(41, ' ') + "S2", QString(45, ' ') + "S3",
                           QString(45, ' ') + "S4", QString(45, ' ') + "S5"};
        QTest::newRow("no heading, supplier with empty fields")
            << QStringList{} << QStringList{"Only Name", "", "", "", ""}
            << QStringList{QString(45, ' ') + "Only Name", QString(45, ' '), QString(45, ' '), QString(45, ' '),
                           QString(45, ' ')};
    }
    void headingLines() {
        QFETCH(QStringList, companyHeading);
        QFETCH(QStringList, supplierAddress);
        QFETCH(QStringList, expected);
        OrderPrintout::Order o = order(1);
        o.companyHeading = companyHeading;
        o.supplierAddress = supplierAddress;
        QCOMPARE(OrderPrintout::headingBlock(o, 1).mid(5, 5), expected);
    }

    void blocks_data() {
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<QList<int>>("blockStarts"); // where each heading block starts among the lines
        QTest::newRow("no lines") << 0 << QList<int>{};
        QTest::newRow("one line") << 1 << QList<int>{0};
        QTest::newRow("45 lines") << 45 << QList<int>{0};
        // 46 lines overflow the 45 per page, so the second heading starts at 16 + 45 = 61.
        QTest::newRow("46 lines") << 46 << QList<int>{0, 61};
        QTest::newRow("90 lines") << 90 << QList<int>{0, 61};
        // A third page starts at 61 + 61 = 122.
        QTest::newRow("91 lines") << 91 << QList<int>{0, 61, 122};
    }
    void blocks() {
        QFETCH(int, lineCount);
        QFETCH(QList<int>, blockStarts);
        const OrderPrintout::Order o = order(lineCount);
        const QStringList printed = OrderPrintout::lines(o);
        // Each page adds 16 heading lines. No lines means no page and no heading.
        QCOMPARE(printed.size(), lineCount + 16 * blockStarts.size());

        // Walk the lines: each block, then its order lines cut to 80 columns, in list order.
        int at = 0;
        int next = 1;
        for (int block = 0; block < blockStarts.size(); ++block) {
            QCOMPARE(at, blockStarts.at(block));
            QCOMPARE(printed.mid(at, 16), OrderPrintout::headingBlock(o, block + 1));
            at += 16;
            for (int n = 0; n < 45 && next <= lineCount; ++n, ++next) {
                const QString expected = orderLine(next).left(80);
                QCOMPARE(printed.at(at++), expected);
                QVERIFY(expected.endsWith(QString("comment of line %1").arg(next)));
            }
        }
        QCOMPARE(at, printed.size());
    }

    void stopsAtFirstEmptyLine() {
        OrderPrintout::Order o = order(3);
        o.orderLines.insert(1, QString());
        const QStringList printed = OrderPrintout::lines(o);
        QCOMPARE(printed.size(), 17);
        QCOMPARE(printed.last(), orderLine(1).left(80));
    }

    void unitValueNeitherPrintedNorCopied() {
        const QStringList printed = OrderPrintout::lines(order(1));
        // The line is cut at 80 characters, which leaves out the unit value at its end.
        QCOMPARE(printed.last().size(), 80);
        QVERIFY(!printed.last().contains("12.75"));
        QVERIFY(!OrderPrintout::clipboardText(printed).contains("12.75"));
    }

    // A part number longer than the order form's column is printed whole: the Part Ref column widens to the
    // longest of the order, its title and the rule under the titles with it, and every other column keeps
    // its width; no part number of the order is cut.
    void longPartNumbersPrintedWhole_data() {
        QTest::addColumn<QStringList>("partRefs");
        QTest::addColumn<int>("width");
        QTest::newRow("all fit") << QStringList{"F0001", "DRILL 6.00"} << 20;
        QTest::newRow("exactly the column") << QStringList{"INSERT CNMG 12-00074"} << 20;
        // "ENDMILL 12.1 COB 2F-0111" has 24 characters, so the column grows from its minimum of 20
        // to 24.
        QTest::newRow("one longer") << QStringList{"DRILL 6.00", "ENDMILL 12.1 COB 2F-0111"} << 24;
        // The width follows the longest reference, 28 characters, not the number of long ones.
        QTest::newRow("two longer") << QStringList{"INSERT CNMG 1274-0074", "ENDMILL 12.1 COB 2F-0111/ALT"} << 28;
    }
    void longPartNumbersPrintedWhole() {
        QFETCH(QStringList, partRefs);
        QFETCH(int, width);
        QList<OrderLine> records;
        for (const QString& partRef : partRefs) {
            OrderLine line;
            line.date = "14/03/26";
            line.partRef = partRef;
            line.rqDate = "W12";
            line.quantity = "3";
            line.comment = "urgent";
            line.unitValue = "12.75";
            records << line;
        }
        QCOMPARE(OrderPrintout::partRefWidth(records), width);
        OrderPrintout::Order o = order(0);
        o.partRefWidth = width;
        for (const OrderLine& line : records)
            o.orderLines << OrderPrintout::printedLine(line, width, QLocale::c());
        const QStringList printed = OrderPrintout::lines(o);
        QCOMPARE(printed.size(), 16 + records.size());
        const QString titles = printed.at(14);
        // The rule under the titles widens by the same width - 20 as the column.
        QCOMPARE(printed.at(15), QString(79 + width - 20, '-'));
        for (int n = 0; n < records.size(); ++n) {
            const QString line = printed.at(16 + n);
            QCOMPARE(line.size(), 80 + width - 20);
            // Splitting the printed line gives back the whole part reference, so nothing was cut.
            QCOMPARE(OrderLines::split(line).partRef, records.at(n).partRef);
            QVERIFY(!line.contains("12.75"));
            // The bars stand under the titles' bars.
            for (qsizetype at = 0; at < titles.size(); ++at)
                QCOMPARE(titles.at(at) == '|', line.at(at) == '|');
        }
        if (width == 20)
            QCOMPARE(printed.mid(0, 16), OrderPrintout::headingBlock(order(1), 1));
    }

    void clipboardText() {
        const QStringList printed = OrderPrintout::lines(order(1));
        const QString text = OrderPrintout::clipboardText(printed);
        // Lines are joined with CRLF. 17 lines give 16 separators, with no bare LF and no trailing
        // CRLF.
        QCOMPARE(text.split("\r\n"), printed);
        QCOMPARE(text.count("\r\n"), 16);
        QCOMPARE(text.count('\n'), 16);
        QVERIFY(!text.endsWith("\r\n"));
        QVERIFY(text.startsWith("Tooling Order 14/03/2026"));
        // No lines give an empty string.
        QCOMPARE(OrderPrintout::clipboardText({}), QString());
    }
};

// No application object is created for this test.
QTEST_APPLESS_MAIN(TestOrderPrintout)
#include "TestOrderPrintout.moc"
