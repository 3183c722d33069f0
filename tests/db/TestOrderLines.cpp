#include "db/OrderLines.h"

#include <QTest>

using namespace Marrowick;
using OrderLines::LineValues;

Q_DECLARE_METATYPE(Marrowick::OrderLines::LineValues)

namespace {

OrderLine line(const QString& date, const QString& partRef, const QString& rqDate, const QString& quantity,
               const QString& comment, const QString& unitValue) {
    OrderLine record;
    record.date = date;
    record.partRef = partRef;
    record.rqDate = rqDate;
    record.quantity = quantity;
    record.comment = comment;
    record.unitValue = unitValue;
    return record;
}

QList<int> barColumns(const QString& text, int fixedWidth) {
    QList<int> columns;
    for (int i = 0; i < fixedWidth && i < text.size(); ++i)
        if (text.at(i) == QLatin1Char('|'))
            columns.append(i + 1);
    return columns;
}

} // namespace

class TestOrderLines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void orderLineText_data() {
        QTest::addColumn<OrderLine>("record");
        QTest::addColumn<QString>("expected");

        QTest::newRow("short values right-aligned")
            << line("14/03/26", "F0001 000042", "W12", "3", "urgent", "12.5")
            << QString(" 14/03/26|         F0001 000042|     W12|      3|                         urgent|  |12.5");
        QTest::newRow("empty values give spaces")
            << line("", "", "", "", "", "")
            << QString("         |                     |        |       |                               |  |");
        QTest::newRow("ten-character date keeps its last nine")
            << line("14/03/2026", "T1", "Friday", "10", "", "2")
            << QString("4/03/2026|                   T1|  Friday|     10|                               |  |2");
        QTest::newRow("long part reference keeps its last twenty")
            << line("1/1/26", "ABCDE12345678901234567890", "R", "1", "c", "1")
            << QString("   1/1/26| 12345678901234567890|       R|      1|                              c|  |1");
        QTest::newRow("values that fill their columns")
            << line("123456789", "12345678901234567890", "12345678", "123456", "123456789012345678901234567890", "0")
            << QString("123456789| 12345678901234567890|12345678| 123456| 123456789012345678901234567890|  |0");
        QTest::newRow("longer values lose their start")
            << line("x123456789", "x12345678901234567890", "x12345678", "x123456", "x123456789012345678901234567890",
                    "0")
            << QString("123456789| 12345678901234567890|12345678| 123456| 123456789012345678901234567890|  |0");
        QTest::newRow("unit value never cut")
            << line("1", "T", "R", "1", "", "1234567890.123456789 and more")
            << QString("        1|                    T|       R|      1|                               |  |"
                       "1234567890.123456789 and more");
    }
    void orderLineText() {
        QFETCH(OrderLine, record);
        QFETCH(QString, expected);
        const QString text = OrderLines::orderLineText(record);
        QCOMPARE(text, expected);
        QCOMPARE(OrderLines::fixedWidth(OrderLines::OrderColumns), 84);
        QCOMPARE(OrderLines::printedWidth(OrderLines::OrderColumns), 80);
        QCOMPARE(barColumns(text, 84), (QList<int>{10, 32, 41, 49, 81, 84}));
        QCOMPARE(text.mid(84), record.unitValue);
    }

    void receiveLineText_data() {
        QTest::addColumn<OrderLine>("record");
        QTest::addColumn<QString>("expected");

        OrderLine usual = line("14/03/26", "F0001 000042", "W12", "8", "ALLOCATED urgent", "12.5");
        usual.clockNo = "";
        usual.outstandingQuantity = "5";
        QTest::newRow("clock number empty, outstanding quantity shown")
            << usual
            << QString(" 14/03/26|         F0001 000042|      |      5|               ALLOCATED urgent|  |12.5");

        OrderLine full = line("14/03/2026", "T", "", "8", "a comment that is longer than thirty", "7");
        full.clockNo = "C12345";
        full.outstandingQuantity = "-2";
        QTest::newRow("clock number fills its column, long comment keeps its end")
            << full << QString("4/03/2026|                    T|C12345|     -2| ent that is longer than thirty|  |7");
    }
    void receiveLineText() {
        QFETCH(OrderLine, record);
        QFETCH(QString, expected);
        const QString text = OrderLines::receiveLineText(record);
        QCOMPARE(text, expected);
        QCOMPARE(OrderLines::fixedWidth(OrderLines::ReceiveColumns), 82);
        QCOMPARE(barColumns(text, 82), (QList<int>{10, 32, 39, 47, 79, 82}));
    }

    void split_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<LineValues>("values");

        QTest::newRow("trimmed columns") << OrderLines::orderLineText(
                                                line("14/03/26", "F0001 000042", "W12", "3", "urgent", "12.5"))
                                         << LineValues{"14/03/26", "F0001 000042", "W12", "3", "urgent", "12.5"};
        QTest::newRow("required-by filling its eight columns")
            << OrderLines::orderLineText(line("1/1/26", "T1", "12345678", "1", "", "2"))
            << LineValues{"1/1/26", "T1", "12345678", "1", "", "2"};
        QTest::newRow("cut values come back cut")
            << OrderLines::orderLineText(line("14/03/2026", "ABCDE12345678901234567890", "R", "1", "c", "1"))
            << LineValues{"4/03/2026", "12345678901234567890", "R", "1", "c", "1"};
        QTest::newRow("inner spaces kept")
            << OrderLines::orderLineText(line("1", "T 1", "next week", "2", "two  words", "3 .5"))
            << LineValues{"1", "T 1", "ext week", "2", "two  words", "3 .5"};
        QTest::newRow("unit value holding bars kept whole")
            << OrderLines::orderLineText(line("1", "T", "R", "1", "", "1|2|3"))
            << LineValues{"1", "T", "R", "1", "", "1|2|3"};
        QTest::newRow("receive line") << OrderLines::lineText(OrderLines::ReceiveColumns,
                                                              {"1/1/26", "T1", "C1", "4", "ALLOCATED x", "2.5"})
                                      << LineValues{"1/1/26", "T1", "C1", "4", "ALLOCATED x", "2.5"};
        QTest::newRow("comment holding a bar shifts the later values")
            << OrderLines::orderLineText(line("1", "T", "R", "1", "a|b", "9"))
            << LineValues{"1", "T", "R", "1", "a", "|9"};
        QTest::newRow("fewer bars leave later values empty")
            << QString(" a | b ") << LineValues{"a", "b", "", "", "", ""};
        QTest::newRow("empty text") << QString() << LineValues{};
    }
    void split() {
        QFETCH(QString, text);
        QFETCH(LineValues, values);
        const LineValues split = OrderLines::split(text);
        QCOMPARE(split.date, values.date);
        QCOMPARE(split.partRef, values.partRef);
        QCOMPARE(split.third, values.third);
        QCOMPARE(split.fourth, values.fourth);
        QCOMPARE(split.comment, values.comment);
        QCOMPARE(split.unitValue, values.unitValue);
    }

    void fromCommentColumn_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("receive line") << OrderLines::lineText(OrderLines::ReceiveColumns,
                                                              {"1", "T", "", "4", "ALLOCATED x", "2.5"})
                                      << QString("                   ALLOCATED x|  |2.5");
        QTest::newRow("too few bars") << QString("a|b|c") << QString();
    }
    void fromCommentColumn() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(OrderLines::fromCommentColumn(text), expected);
    }
};

QTEST_APPLESS_MAIN(TestOrderLines)
#include "TestOrderLines.moc"
