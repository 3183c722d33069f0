/*
 * Checks NumberText's reading and writing of numbers as text. isNumeric and toNumber must agree on
 * every row: an optionally signed decimal with an optional exponent and surrounding spaces is
 * read. Inner spaces, separators, a comma decimal, currency, hexadecimal, infinity, not-a-number
 * and overflow are refused. format must write a plain decimal of at most fifteen significant
 * digits that reads back as numeric.
 */
#include "db/NumberText.h"

#include <QTest>

#include <limits>

using namespace Marrowick;

class TestNumberText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void toNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<double>("number");
        QTest::newRow("whole") << "7" << true << 7.0;
        QTest::newRow("fraction") << "2.5" << true << 2.5;
        QTest::newRow("negative") << "-3" << true << -3.0;
        QTest::newRow("plus sign") << "+4" << true << 4.0;
        QTest::newRow("leading point") << ".5" << true << 0.5;
        QTest::newRow("spaces around") << "  12.25 " << true << 12.25;
        QTest::newRow("exponent") << "1e3" << true << 1000.0;
        QTest::newRow("negative exponent") << "2.5E-2" << true << 0.025;
        // Refused rows carry 0.0 only to fill the column; the number is compared only when the
        // text is numeric.
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("spaces only") << "   " << false << 0.0;
        QTest::newRow("word") << "abc" << false << 0.0;
        QTest::newRow("trailing letters") << "12abc" << false << 0.0;
        QTest::newRow("inner space") << "1 2" << false << 0.0;
        QTest::newRow("thousands separator") << "1,000" << false << 0.0;
        QTest::newRow("two points") << "1.2.3" << false << 0.0;
        QTest::newRow("comma decimal") << "2,5" << false << 0.0;
        QTest::newRow("currency") << "$5" << false << 0.0;
        QTest::newRow("hexadecimal") << "0x1A" << false << 0.0;
        QTest::newRow("infinity") << "inf" << false << 0.0;
        QTest::newRow("not a number") << "nan" << false << 0.0;
        // 1e400 is beyond the largest double, so it is refused, not read as infinity.
        QTest::newRow("overflow") << "1e400" << false << 0.0;
    }
    void toNumber() {
        QFETCH(QString, text);
        QFETCH(bool, numeric);
        QFETCH(double, number);
        QCOMPARE(NumberText::isNumeric(text), numeric);
        const std::optional<double> converted = NumberText::toNumber(text);
        // An empty optional exactly when isNumeric refuses the text.
        QCOMPARE(converted.has_value(), numeric);
        if (numeric)
            QCOMPARE(*converted, number);
    }

    void format_data() {
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 7.0 << "7";
        QTest::newRow("fraction") << 2.5 << "2.5";
        QTest::newRow("negative") << -3.0 << "-3";
        // 0.1 + 0.2 is 0.30000000000000004 as a double; fifteen significant digits round it to
        // 0.3.
        QTest::newRow("sum with binary error") << 0.1 + 0.2 << "0.3";
        // Large and small numbers are written as full decimals, never with an exponent.
        QTest::newRow("large") << 1e20 << "100000000000000000000";
        QTest::newRow("small") << 1e-7 << "0.0000001";
        // Negative zero is written without its sign.
        QTest::newRow("negative zero") << -0.0 << "0";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("thousands, no separator") << 1234567.0 << "1234567";
        QTest::newRow("fifteen digits") << 123456789.012345 << "123456789.012345";
        // Ten whole digits leave five decimals of the fifteen: 1234567890.12346.
        QTest::newRow("rounded to fifteen digits") << 1234567890.123456789 << "1234567890.12346";
        QTest::newRow("rounding carries") << 9.9999999999999999 << "10";
        QTest::newRow("negative fraction") << -0.125 << "-0.125";
        QTest::newRow("third") << 1.0 / 3.0 << "0.333333333333333";
        // 19.99 * 3 is not exactly 59.97 as a double; rounding to fifteen digits removes the
        // error.
        QTest::newRow("money") << 19.99 * 3 << "59.97";
    }
    void format() {
        QFETCH(double, number);
        QFETCH(QString, text);
        QCOMPARE(NumberText::format(number), text);
        QCOMPARE(NumberText::isNumeric(text), true); // what is written reads back
    }

    // Infinity and not-a-number have no text form and give an empty QString.
    void formatOfNonFiniteIsEmpty() {
        QCOMPARE(NumberText::format(std::numeric_limits<double>::infinity()), QString());
        QCOMPARE(NumberText::format(std::numeric_limits<double>::quiet_NaN()), QString());
    }
};

QTEST_GUILESS_MAIN(TestNumberText)
#include "TestNumberText.moc"
