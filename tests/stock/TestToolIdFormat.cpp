/*
 * Tests the three functions of ToolIdFormat on IdFormatWords built in memory. toolIdTemplate joins
 * a format's four words into the pattern of a tool ID, and formatDescription joins its four
 * descriptions. passesRule judges a new tool ID against the family name and the second word. Data
 * rows cover empty words, spaces and commas kept as they are, and where a point must stand.
 */
#include "stock/ToolIdFormat.h"

#include <QTest>

using namespace Marrowick;

namespace {

// Leaves the descriptions empty; word3 and word4 default to empty text.
IdFormatWords format(const QString& formatId, const QString& word2, const QString& word3 = QString(),
                     const QString& word4 = QString()) {
    IdFormatWords words;
    words.formatId = formatId;
    words.word2 = word2;
    words.word3 = word3;
    words.word4 = word4;
    return words;
}

} // namespace

class TestToolIdFormat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void toolIdTemplate_data() {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("expected");
        // Words are joined with one space each and are never trimmed or skipped, so empty words
        // still leave their spaces. Four empty words give three spaces, and " A", "B ", "", "D"
        // give " A B   D".
        QTest::newRow("empty fourth word keeps its space")
            << QStringList{"DRILL", "00.00", "HSS", ""} << QStringLiteral("DRILL 00.00 HSS ");
        QTest::newRow("all four") << QStringList{"TAP", "M6", "1.0", "HSS"} << QStringLiteral("TAP M6 1.0 HSS");
        QTest::newRow("family only") << QStringList{"REAMER", "", "", ""} << QStringLiteral("REAMER   ");
        QTest::newRow("no format") << QStringList{"", "", "", ""} << QStringLiteral("   ");
        QTest::newRow("spaces kept") << QStringList{" A", "B ", "", "D"} << QStringLiteral(" A B   D");
    }
    void toolIdTemplate() {
        QFETCH(QStringList, words);
        QFETCH(QString, expected);
        QCOMPARE(ToolIdFormat::toolIdTemplate(format(words[0], words[1], words[2], words[3])), expected);
    }

    void formatDescription_data() {
        QTest::addColumn<QStringList>("descriptions");
        QTest::addColumn<QString>("expected");
        // Descriptions are joined by " , " with nothing escaped. An empty description leaves a
        // bare separator, and a comma inside a description, as in "a,b", looks like part of a
        // separator.
        QTest::newRow("all four") << QStringList{"ID Family", "Diameter", "Material", "Length"}
                                  << QStringLiteral("ID Family , Diameter , Material , Length");
        QTest::newRow("new format") << QStringList{"ID Family", "", "", ""} << QStringLiteral("ID Family ,  ,  , ");
        QTest::newRow("no format") << QStringList{"", "", "", ""} << QStringLiteral(" ,  ,  , ");
        QTest::newRow("commas in text") << QStringList{"a,b", "", "", "d"} << QStringLiteral("a,b ,  ,  , d");
    }
    void formatDescription() {
        QFETCH(QStringList, descriptions);
        QFETCH(QString, expected);
        IdFormatWords words;
        words.descWord1 = descriptions[0];
        words.descWord2 = descriptions[1];
        words.descWord3 = descriptions[2];
        words.descWord4 = descriptions[3];
        QCOMPARE(ToolIdFormat::formatDescription(words), expected);
    }

    // The rows set the rule. The new ID must begin with the family name exactly, with case and
    // leading spaces counted. When the second word holds a point, the new ID needs a point where
    // the first point falls in the family name, a space and the second word, and nothing else is
    // checked. When the second word has no point, any ID beginning with the family name passes.
    void passesRule_data() {
        QTest::addColumn<QString>("formatId");
        QTest::addColumn<QString>("word2");
        QTest::addColumn<QString>("newToolId");
        QTest::addColumn<bool>("passes");
        // The "." of "DRILL 00.00" stands at position 9.
        QTest::newRow("point in place") << "DRILL"
                                        << "00.00"
                                        << "DRILL 12.50 HSS" << true;
        // "DRILL 6.50" has its point one place early and "DRILL 125.0" one place late, so both
        // fail.
        QTest::newRow("point too early") << "DRILL"
                                         << "00.00"
                                         << "DRILL 6.50" << false;
        QTest::newRow("point too late") << "DRILL"
                                        << "00.00"
                                        << "DRILL 125.0" << false;
        QTest::newRow("no point") << "DRILL"
                                  << "00.00"
                                  << "DRILL 1250" << false;
        QTest::newRow("letter case counts") << "DRILL"
                                            << "00.00"
                                            << "Drill 12.50" << false;
        QTest::newRow("space not checked, point rule") << "DRILL"
                                                       << "00.00"
                                                       << "DRILLX12.50" << true;
        QTest::newRow("later words not checked") << "DRILL"
                                                 << "00.00"
                                                 << "DRILL 12.5 . ." << true;
        // A bare "DRILL" is too short to hold the wanted point, so it fails here. The same ID
        // passes further down, where the second word has no point.
        QTest::newRow("bare family name, point wanted") << "DRILL"
                                                        << "00.00"
                                                        << "DRILL" << false;
        QTest::newRow("shorter than family name") << "DRILL"
                                                  << "HSS"
                                                  << "DRI" << false;
        QTest::newRow("other family") << "DRILL"
                                      << "HSS"
                                      << "TAP M6" << false;
        QTest::newRow("leading space") << "DRILL"
                                       << "HSS"
                                       << " DRILL 5" << false;
        QTest::newRow("no point in pattern: any tail") << "DRILL"
                                                       << "HSS"
                                                       << "DRILL 6.50" << true;
        QTest::newRow("no point in pattern: bare family") << "DRILL"
                                                          << "HSS"
                                                          << "DRILL" << true;
        QTest::newRow("no point in pattern: no space") << "DRILL"
                                                       << "HSS"
                                                       << "DRILLING" << true;
        QTest::newRow("no format: any ID") << ""
                                           << ""
                                           << "anything at all" << true;
        QTest::newRow("no format: one character") << ""
                                                  << ""
                                                  << "x" << true;
        // In "M.6 0.0" the first point belongs to the family name and is its second character. So
        // "M.61.5" passes even though its tail has no point where "0.0" has one.
        QTest::newRow("point in family name") << "M.6"
                                              << "0.0"
                                              << "M.6 1.5" << true;
        QTest::newRow("point in family name, other tail") << "M.6"
                                                          << "0.0"
                                                          << "M.61.5" << true;
        // With an empty family the pattern is a space followed by "0.5", which puts the point
        // third. So " 1.5" passes and "1.5" fails.
        QTest::newRow("empty family, pattern with point") << ""
                                                          << "0.5"
                                                          << " 1.5" << true;
        QTest::newRow("empty family, point misplaced") << ""
                                                       << "0.5"
                                                       << "1.5" << false;
    }
    void passesRule() {
        QFETCH(QString, formatId);
        QFETCH(QString, word2);
        QFETCH(QString, newToolId);
        QFETCH(bool, passes);
        QCOMPARE(ToolIdFormat::passesRule(newToolId, format(formatId, word2)), passes);
    }
};

// Runs without a GUI, since no widgets are made here.
QTEST_GUILESS_MAIN(TestToolIdFormat)
#include "TestToolIdFormat.moc"
