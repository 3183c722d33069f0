/*
 * Checks OrderLines' fixed-width text lines for order and receive records and the reading of such
 * lines back into values. A line is right-aligned columns each ended by a bar, each value keeping
 * only its last characters when too long. A two-space slot and the unit value, written whole,
 * follow; the fixed part is 84 characters in an order line and 82 in a receive line. Also checked:
 * locale-dependent date columns, headings whose titles start where the values start, split, which
 * cuts a line at its bars, and fromCommentColumn.
 */
#include "db/OrderLines.h"

#include <QTest>

using namespace Marrowick;
using OrderLines::LineValues;

// Lets LineValues be a QTest data column.
Q_DECLARE_METATYPE(Marrowick::OrderLines::LineValues)

namespace {

// Builds an order record from the six fields an order line shows; other fields keep their
// defaults.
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

// Lists the 1-based positions of bars in the fixed part only, so bars inside the unit value after
// it are not counted.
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

        // Short values are padded on the left; the key, quantity and comment columns keep one
        // space before even a full value.
        QTest::newRow("short values right-aligned")
            << line("14/03/26", "F0001 000042", "W12", "3", "urgent", "12.5")
            << QString(" 14/03/26|         F0001 000042|     W12|      3|                         urgent|  |12.5");
        QTest::newRow("empty values give spaces")
            << line("", "", "", "", "", "")
            << QString("         |                     |        |       |                               |  |");
        // Ten characters are one more than the date column's nine, so the first, 1, is dropped.
        QTest::newRow("ten-character date keeps its last nine")
            << line("14/03/2026", "T1", "Friday", "10", "", "2")
            << QString("4/03/2026|                   T1|  Friday|     10|                               |  |2");
        // Twenty-five characters in a column holding twenty keep the last twenty: ABCDE is
        // dropped.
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
        // The unit value follows the last bar unpadded and uncut, whatever its length.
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
        // Both widths of the order columns are pinned: 84 for the fixed part of a line, 80 from
        // printedWidth.
        QCOMPARE(OrderLines::fixedWidth(OrderLines::OrderColumns), 84);
        QCOMPARE(OrderLines::printedWidth(OrderLines::OrderColumns), 80);
        // Bars at 10, 32, 41, 49, 81 and 84 give column widths 9, 21, 8, 7, 31 and 2.
        QCOMPARE(barColumns(text, 84), (QList<int>{10, 32, 41, 49, 81, 84}));
        // Everything after the 84th character is exactly the unit value.
        QCOMPARE(text.mid(84), record.unitValue);
    }

    void dateColumn_data() {
        QTest::addColumn<QString>("localeName");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("orderLine");
        QTest::addColumn<QString>("receiveLine");

        // Order and receive lines differ only in the third column: R1 in the order line's eight,
        // an empty six-wide clock number in the receive line.
        const auto lines = [](const QString& dateColumn) {
            return std::pair{dateColumn +
                                 "|                   T1|      R1|      2|                               |  |3",
                             dateColumn + "|                   T1|      |      2|                               |  |3"};
        };
        const auto row = [&](const char* name, const char* locale, const QString& stored, const QString& shown) {
            const auto [order, receive] = lines(shown);
            QTest::newRow(name) << QString(locale) << stored << order << receive;
        };
        // A date the C locale reads is shown with a two-digit year, and a one-digit day is padded
        // to the column like any value.
        row("C: day kept, two-digit year", "C", "13 Dec 2026", "13 Dec 26");
        row("C: one-digit day", "C", "1 Feb 2027", " 1 Feb 27");
        // Text that is not a date in the locale's form is cut like any value: the last nine of
        // 13/12/2026.
        row("C: not a date is cut", "C", "13/12/2026", "3/12/2026");
        row("en_GB: two-digit year", "en_GB", "13/12/2026", " 13/12/26");
        row("en_GB: text of another form is cut", "en_GB", "13 Dec 2026", " Dec 2026");
        row("en_GB: short text as it stands", "en_GB", "ASAP", "     ASAP");
        row("de_DE: short date stays", "de_DE", "13.12.26", " 13.12.26");
        // For de_DE only the two-digit form stays a date; the four-digit text is cut to its last
        // nine characters.
        row("de_DE: four-digit year is not the short form", "de_DE", "13.12.2026", "3.12.2026");
        row("empty", "de_DE", "", "         ");
    }
    void dateColumn() {
        QFETCH(QString, localeName);
        QFETCH(QString, stored);
        QFETCH(QString, orderLine);
        QFETCH(QString, receiveLine);
        const QLocale locale(localeName);
        OrderLine record = line(stored, "T1", "R1", "2", "", "3");
        // The receive line shows the outstanding quantity, set to 2 so both lines share the
        // expected value column.
        record.outstandingQuantity = "2";
        QCOMPARE(OrderLines::orderLineText(record, locale), orderLine);
        QCOMPARE(OrderLines::receiveLineText(record, locale), receiveLine);
        // The record keeps the stored text whole.
        QCOMPARE(record.date, stored);
    }

    // Each title stands at the first character of its column in a line, with a space before the next.
    void heading_data() {
        QTest::addColumn<bool>("receive");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("expected");
        QTest::newRow("order columns")
            << false << QStringList{"Date", "Part Ref", "Req'd By", "Qty", "Comment", "Unit Value"}
            << QString(
                   "Date       Part Ref             Req'd By  Qty     Comment                           Unit Value");
        // Each title is cut to end a space before the next: Date of order keeps ten characters
        // before Part at 11, Clock No keeps seven before O/S Qty at 40.
        QTest::newRow("long titles cut") << true << QStringList{"Date of order", "Part", "Clock No", "O/S Qty"}
                                         << QString("Date of or Part                 Clock N O/S Qty");
    }
    void heading() {
        QFETCH(bool, receive);
        QFETCH(QStringList, titles);
        QFETCH(QString, expected);
        const OrderLines::ColumnSet& columns = receive ? OrderLines::ReceiveColumns : OrderLines::OrderColumns;
        const QString heading = OrderLines::headingText(columns, titles);
        QCOMPARE(heading, expected);
        // Over a line whose values fill their columns each title starts where its value starts.
        OrderLine full =
            line("123456789", "ABCDEFGHIJKLMNOPQRST", "R2345678", "Q23456", "C23456789012345678901234567890", "U");
        // Every value fills its column, so the first value character of each column is the letter
        // that marks it: 1, A, R or K, Q, C, U.
        full.clockNo = "K23456";
        full.outstandingQuantity = "Q23456";
        const QString text = receive ? OrderLines::receiveLineText(full) : OrderLines::orderLineText(full);
        // columnStarts gives the index of each column's first value character, past the padding
        // space some columns always keep.
        const QList<int> starts = OrderLines::columnStarts(columns);
        QCOMPARE(starts.size(), 6);
        const QString firsts = receive ? "1AKQCU" : "1ARQCU";
        for (int column = 0; column < starts.size(); ++column)
            QCOMPARE(text.at(starts.at(column)), firsts.at(column));
        // Only the titles given are checked; the receive row gives four for six columns.
        for (int column = 0; column < titles.size(); ++column)
            QCOMPARE(heading.at(starts.at(column)), titles.at(column).at(0));
    }

    void receiveLineText_data() {
        QTest::addColumn<OrderLine>("record");
        QTest::addColumn<QString>("expected");

        // The receive line shows the outstanding quantity 5, not the ordered 8, and an empty clock
        // number as six spaces.
        OrderLine usual = line("14/03/26", "F0001 000042", "W12", "8", "ALLOCATED urgent", "12.5");
        usual.clockNo = "";
        usual.outstandingQuantity = "5";
        QTest::newRow("clock number empty, outstanding quantity shown")
            << usual
            << QString(" 14/03/26|         F0001 000042|      |      5|               ALLOCATED urgent|  |12.5");

        // A ten-character date loses its first character, and the comment keeps only its last
        // thirty.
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
        // Receive bars at 10, 32, 39, 47, 79 and 82 give widths 9, 21, 6, 7, 31 and 2.
        QCOMPARE(barColumns(text, 82), (QList<int>{10, 32, 39, 47, 79, 82}));
    }

    void split_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<LineValues>("values");

        // split cuts at the bars, trims each value and takes the trimmed text after the sixth bar,
        // bars included, as the unit value.
        QTest::newRow("trimmed columns") << OrderLines::orderLineText(
                                                line("14/03/26", "F0001 000042", "W12", "3", "urgent", "12.5"))
                                         << LineValues{"14/03/26", "F0001 000042", "W12", "3", "urgent", "12.5"};
        QTest::newRow("required-by filling its eight columns")
            << OrderLines::orderLineText(line("1/1/26", "T1", "12345678", "1", "", "2"))
            << LineValues{"1/1/26", "T1", "12345678", "1", "", "2"};
        QTest::newRow("cut values come back cut")
            << OrderLines::orderLineText(line("14/03/2026", "ABCDE12345678901234567890", "R", "1", "c", "1"))
            << LineValues{"4/03/2026", "12345678901234567890", "R", "1", "c", "1"};
        // Trimming removes only padding around a value; next week has nine characters, so the
        // eight-wide column already kept only ext week.
        QTest::newRow("inner spaces kept")
            << OrderLines::orderLineText(line("1", "T 1", "next week", "2", "two  words", "3 .5"))
            << LineValues{"1", "T 1", "ext week", "2", "two  words", "3 .5"};
        QTest::newRow("unit value holding bars kept whole")
            << OrderLines::orderLineText(line("1", "T", "R", "1", "", "1|2|3"))
            << LineValues{"1", "T", "R", "1", "", "1|2|3"};
        // The receive line's values come back under the same fields, its clock number and
        // outstanding quantity as third and fourth.
        QTest::newRow("receive line") << OrderLines::lineText(OrderLines::ReceiveColumns,
                                                              {"1/1/26", "T1", "C1", "4", "ALLOCATED x", "2.5"})
                                      << LineValues{"1/1/26", "T1", "C1", "4", "ALLOCATED x", "2.5"};
        // A bar inside the comment ends it early: a becomes the comment, b fills the two-space
        // slot and is dropped, and the trimmed text after the sixth bar, |9, becomes the unit
        // value.
        QTest::newRow("comment holding a bar shifts the later values")
            << OrderLines::orderLineText(line("1", "T", "R", "1", "a|b", "9"))
            << LineValues{"1", "T", "R", "1", "a", "|9"};
        // Text with only one bar fills the first two values and leaves the rest empty.
        QTest::newRow("fewer bars leave later values empty")
            << QString(" a | b ") << LineValues{"a", "b", "", "", "", ""};
        // A null text gives all six values empty.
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
        // fromCommentColumn returns the line from its comment column to the end, padding included;
        // with only two bars it gives an empty QString.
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

// No application object is needed, so none is built.
QTEST_APPLESS_MAIN(TestOrderLines)
#include "TestOrderLines.moc"
