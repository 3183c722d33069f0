/*
 * Exercises the Jet reader against small database files copied into a throwaway folder per test,
 * checking table listing, catalog filtering, cell values and their text form, date conversion, and
 * error reporting. The helper readTable opens a Jet::TableReader, walks it with next() and
 * collects every cell both as a raw QVariant and as rendered text. The sorted helper puts rows
 * into a fixed order so tests do not depend on physical storage order. Data-driven tests pair each
 * `_data` slot with a same-named slot that fetches its columns.
 */
#include "support/TestFolder.h"
#include "utilities/CellText.h"
#include "utilities/JetLibrary.h"
#include "utilities/JetReader.h"

#include <QTest>

#include <algorithm>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

// One table read whole: columns holds the header, while values and texts are parallel lists with
// one entry per row and one cell per column.
struct TableContent {
    QStringList columns;
    QList<QVariantList> values;
    QList<QStringList> texts;
};

// When open fails, the warning is logged and empty content is returned, so the calling test fails
// on its comparisons instead of dereferencing a failed result.
TableContent readTable(const QString& path, const QString& table) {
    TableContent content;
    auto reader = Jet::TableReader::open(path, table);
    if (!reader) {
        qWarning("%s", qPrintable(reader.error()));
        return content;
    }
    const auto& r = *reader;
    content.columns = r->columnNames();
    while (r->next()) {
        QVariantList values;
        QStringList texts;
        // Each row is read through the same column index for value and text, which keeps
        // values[i][c] and texts[i][c] describing the same cell.
        for (int c = 0; c < r->columnCount(); ++c) {
            values.append(r->value(c));
            texts.append(r->text(c));
        }
        content.values.append(values);
        content.texts.append(texts);
    }
    return content;
}

// Rows come in the file's physical order; tests compare them in a fixed order.
QList<QStringList> sorted(QList<QStringList> rows) {
    // Joining with the control character U+0001 keeps field boundaries in the sort key, so
    // {"ab","c"} and {"a","bc"} get different keys and sort apart.
    std::sort(rows.begin(), rows.end(),
              [](const QStringList& a, const QStringList& b) { return a.join(QChar(1)) < b.join(QChar(1)); });
    return rows;
}

} // namespace

// Test slots run by QTest; each creates its own TestFolder so copied or written files never leak
// between tests.
class TestJetReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void userTablesOfEachFile_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("tables");
        QTest::newRow("Jet 3") << "testV1997.mdb" << QStringList{"Table1", "Table2", "Table3", "Table4"};
        QTest::newRow("overflow rows") << "overflowTestV2000.mdb" << QStringList{"Table1"};
        QTest::newRow("deleted rows") << "delTestV2003.mdb" << QStringList{"Table"};
        QTest::newRow("compressed unicode") << "testUnicodeCompV2003.mdb" << QStringList{"Table"};
        QTest::newRow("linked and hidden tables left out") << "linkerTestV2007.accdb" << QStringList{"Table1"};
        QTest::newRow("old dates") << "oldDatesV2007.accdb" << QStringList{"Table1"};
        QTest::newRow("long text") << "longtext.accdb" << QStringList{"Table1"};
        QTest::newRow("database password") << "V2003_with-password.mdb" << QStringList{"Table1"};
        QTest::newRow("stores database, sorted")
            << "StoresJet4.mdb" << QStringList{"IDFormat", "OrderItems", "Supplier", "Tools"};
    }
    // QCOMPARE on the lists is order-sensitive, so the StoresJet4 row requires the four names in
    // exactly that alphabetical order.
    void userTablesOfEachFile() {
        QFETCH(QString, file);
        QFETCH(QStringList, tables);
        TestFolder folder;
        const Result<QStringList> found = Jet::userTables(folder.copyTestData("jet/" + file));
        QVERIFY2(found.ok(), qPrintable(found.error()));
        QCOMPARE(*found, tables);
    }

    void catalogRule_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<uint>("flags");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("user");
        QTest::newRow("plain table") << 1 << 0u << "Tools" << true;
        QTest::newRow("system") << 1 << 0x80000000u << "MSysObjects" << false;
        QTest::newRow("system 0x2") << 1 << 0x2u << "MSysAccessObjects" << false;
        QTest::newRow("hidden") << 1 << 0x8u << "Secret" << false;
        QTest::newRow("temporary") << 1 << 0u << "~TMPCLP1234" << false;
        QTest::newRow("linked") << 6 << 0u << "Table2" << false;
        QTest::newRow("other flag kept") << 1 << 0x10000u << "Orders" << true;
    }
    // Each data row pairs an object type, a flag word and a name with the expected verdict; the
    // 0x10000 row shows a flag outside the excluding ones still leaves the table counted as a user
    // table.
    void catalogRule() {
        QFETCH(int, type);
        QFETCH(uint, flags);
        QFETCH(QString, name);
        QFETCH(bool, user);
        QCOMPARE(Jet::isUserTable(type, flags, name), user);
    }

    void jet3ValuesOfEveryColumnKind() {
        TestFolder folder;
        const TableContent t = readTable(folder.copyTestData("jet/testV1997.mdb"), "Table1");
        QCOMPARE(t.columns, (QStringList{"A", "B", "C", "D", "E", "F", "G", "H", "I"}));
        // Table1 holds two rows whose texts show how integers, decimals, dates and booleans are
        // rendered, e.g. the date column comes out as "1974-09-21" and the boolean as "True".
        QCOMPARE(sorted(t.texts), (QList<QStringList>{{"a", "b", "0", "0", "0", "0", "1981-12-12", "0", "False"},
                                                      {"abcdefg", "hijklmnop", "2", "222", "333333333", "444.555",
                                                       "1974-09-21", "3.5", "True"}}));
        // Reuses the copy made just above by path, so this must follow the copyTestData call;
        // Table2 has 89 columns and no rows.
        const TableContent empty = readTable(folder.filePath("testV1997.mdb"), "Table2");
        QCOMPARE(empty.columns.size(), 89);
        QVERIFY(empty.values.isEmpty());
    }

    // Cells in this file carry their row name before "col", e.g. "row3col2" yields "row3"; every
    // non-empty cell of a row must yield the same prefix, and the seven prefixes must each appear
    // once.
    void rowsMovedByUpdatesComeOnceAndWhole() {
        TestFolder folder;
        const TableContent t = readTable(folder.copyTestData("jet/overflowTestV2000.mdb"), "Table1");
        QCOMPARE(t.values.size(), 7);
        QStringList rowNames;
        for (const QStringList& row : t.texts) {
            QString rowName;
            for (const QString& cell : row) {
                if (cell.isEmpty())
                    continue;
                const QString name = cell.section(QStringLiteral("col"), 0, 0);
                if (rowName.isEmpty())
                    rowName = name;
                QCOMPARE(name, rowName); // no cell of another row mixed in
            }
            rowNames.append(rowName);
        }
        rowNames.sort();
        QCOMPARE(rowNames, (QStringList{"row1", "row2", "row3", "row4", "row5", "row6", "row7"}));
    }

    void deletedRowsDoNotAppear() {
        TestFolder folder;
        const TableContent t = readTable(folder.copyTestData("jet/delTestV2003.mdb"), "Table");
        QCOMPARE(sorted(t.texts), (QList<QStringList>{{"v", "u"}, {"z", "y"}}));
    }

    void compressedUnicodeText() {
        TestFolder folder;
        const TableContent t = readTable(folder.copyTestData("jet/testUnicodeCompV2003.mdb"), "Table");
        // All eight rows are read, and the second column must decode to text from several scripts.
        QCOMPARE(t.values.size(), 8);
        QStringList texts;
        for (const QStringList& row : t.texts)
            texts.append(row.at(1));
        QVERIFY(texts.contains(QStringLiteral("ääkkösiä")));
        QVERIFY(texts.contains(QStringLiteral("Мир")));
        QVERIFY(texts.contains(QStringLiteral("漢字仮名交じり文")));
        QVERIFY(texts.contains(QStringLiteral("ümlaut")));
    }

    void linkedTableFileReadsItsOwnTable() {
        TestFolder folder;
        const TableContent t = readTable(folder.copyTestData("jet/linkerTestV2007.accdb"), "Table1");
        // Only the file's own Table1 is read here; its one row renders as {"1", "foo"}.
        QCOMPARE(t.texts, (QList<QStringList>{{"1", "foo"}}));
    }

    void datesBefore1900() {
        TestFolder folder;
        const TableContent t = readTable(folder.copyTestData("jet/oldDatesV2007.accdb"), "Table1");
        QCOMPARE(
            sorted(t.texts),
            (QList<QStringList>{{"1", "1582-10-15"}, {"2", "1582-10-14"}, {"3", "1492-01-10"}, {"4", "1392-01-10"}}));
        // Date-only cells come back as QDate rather than QDateTime, which is why their text has no
        // time part.
        QCOMPARE(t.values.first().at(1).typeId(), QMetaType::QDate);
    }

    void dateArithmetic_data() {
        QTest::addColumn<double>("days");
        QTest::addColumn<QString>("text");
        QTest::newRow("day zero") << 0.0 << "1899-12-30";
        QTest::newRow("noon of day zero") << 0.5 << "1899-12-30 12:00:00";
        // -1.25 splits into day -1 (1899-12-29) and a fraction of 0.25 whose sign is dropped,
        // giving 06:00.
        QTest::newRow("before day zero: time taken without sign") << -1.25 << "1899-12-29 06:00:00";
        QTest::newRow("late date") << 1000000.0 << "4637-11-26";
        QTest::newRow("far future") << 2958465.0 << "9999-12-31";
        // 1.9999999999 is within rounding of 2.0, and day 2 after 1899-12-30 is 1900-01-01 with no
        // time shown.
        QTest::newRow("rounds to the next day") << 1.9999999999 << "1900-01-01";
    }
    void dateArithmetic() {
        QFETCH(double, days);
        QFETCH(QString, text);
        QCOMPARE(cellText(QVariant(Jet::dateFromDays(days))), text);
    }

    void longMemoTextIsReadWhole() {
        TestFolder folder;
        const TableContent t = readTable(folder.copyTestData("jet/longtext.accdb"), "Table1");
        QCOMPARE(t.values.size(), 1);
        const QString text = t.values.first().at(1).toString();
        QVERIFY(text.startsWith(QStringLiteral("Lorem ipsum dolor sit amet")));
        // 5000 characters with no embedded NUL show the pieces from several pages joined without
        // padding.
        QCOMPARE(text.size(), 5000); // stored over several pages
        QVERIFY(!text.contains(QChar(0)));
    }

    void passwordProtectedFileStillReads() {
        TestFolder folder;
        const TableContent t = readTable(folder.copyTestData("jet/V2003_with-password.mdb"), "Table1");
        QCOMPARE(sorted(t.texts), (QList<QStringList>{{"1", "One"}, {"2", "Two"}, {"3", "Three"}}));
    }

    void storesDatabaseTables() {
        TestFolder folder;
        const QString path = folder.copyTestData("jet/StoresJet4.mdb");
        const TableContent tools = readTable(path, "Tools");
        QCOMPARE(tools.columns, (QStringList{"PartRef", "Description", "CostEach", "Quantity", "AllocatedQty"}));
        QCOMPARE(tools.values.size(), 57);
        QVERIFY(tools.texts.contains(QStringList{"DRILL 01.00 HSS", "Jobber drill 1.0 mm, HSS", "1.17", "33", "3"}));
        QVERIFY(tools.texts.contains(
            QStringList{"ENDMILL 03 Z3 TiAlN", "End mill ø3 mm, \"long\" series", "18.45", "6", "0"}));
        // The empty AllocatedQty is NULL, not zero.
        const auto tap = std::find_if(tools.values.begin(), tools.values.end(),
                                      [](const QVariantList& row) { return row.at(0) == "TAP M6 1.00 HSS-E"; });
        // The tap row must exist before its cells are dereferenced below.
        QVERIFY(tap != tools.values.end());
        QVERIFY(tap->at(4).isNull());
        QCOMPARE(tap->at(1).toString(), QStringLiteral("Machine tap M6 × 1.00, spiral point"));

        QCOMPARE(readTable(path, "IDFormat").values.size(), 6);
        QCOMPARE(readTable(path, "Supplier").values.size(), 30);

        const TableContent items = readTable(path, "OrderItems");
        QCOMPARE(items.values.size(), 55);
        // Columns 3 and 6 both render as "", so the texts alone cannot tell NULL from empty; the
        // value checks below do.
        QCOMPARE(items.texts.first(),
                 (QStringList{"1001", "2026-11-02", "next week", "", "4", "0", "", "ENDMILL 11 Z4 TiAlN", "59.7"}));
        // NULL and empty text differ: ClockNo was never written, Comment was written empty.
        QVERIFY(items.values.first().at(3).isNull());
        QVERIFY(!items.values.first().at(6).isNull());
        QCOMPARE(items.values.first().at(6).toString(), QString());
    }

    void rewindStartsThePassAgain() {
        TestFolder folder;
        auto reader = Jet::TableReader::open(folder.copyTestData("jet/delTestV2003.mdb"), "Table");
        QVERIFY(reader.ok());
        const auto& r = *reader;
        int rows = 0;
        // Two undeleted rows are read once, then again after rewind(), so the total of 4 shows the
        // second pass starts from the first row.
        while (r->next())
            ++rows;
        r->rewind();
        while (r->next())
            ++rows;
        QCOMPARE(rows, 4);
    }

    void filesThatCannotBeRead_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("expected");
        QTest::newRow("encrypted") << "encrypted"
                                   << "encrypted";
        QTest::newRow("missing") << "missing"
                                 << "does not exist";
        QTest::newRow("not a database") << "text"
                                        << "not a Jet";
        QTest::newRow("empty file") << "empty"
                                    << "not a Jet";
    }
    // The "missing" setup writes nothing, so path names a file that does not exist; both
    // userTables and TableReader::open must fail and name the path in their errors.
    void filesThatCannotBeRead() {
        QFETCH(QString, setup);
        QFETCH(QString, expected);
        TestFolder folder;
        QString path = folder.filePath("x.mdb");
        if (setup == "encrypted")
            path = folder.copyTestData("jet/office-agile-4.2.accdb");
        else if (setup == "text")
            folder.write("x.mdb", QByteArray("Standard text, not a database\r\n").repeated(300));
        else if (setup == "empty")
            folder.write("x.mdb", QByteArray());
        const Result<QStringList> tables = Jet::userTables(path);
        QVERIFY(!tables.ok());
        QVERIFY2(tables.error().contains(expected), qPrintable(tables.error()));
        QVERIFY(tables.error().contains(path));
        const auto reader = Jet::TableReader::open(path, "Table1");
        QVERIFY(!reader.ok());
        QVERIFY(reader.error().contains(path));
    }

    // Reads every user table of several files and logs columns and row texts; nothing is compared.
    void dumpAll() {
        TestFolder folder;
        for (const QString file : {"typesV2003.mdb", "typesV2016.accdb", "calcFieldTestV2010.accdb", "complexDataTestV2010.accdb", "extDateTestV2019.accdb", "attachments.accdb", "currency.accdb", "withinsertedcol.accdb"}) {
            const QString path = folder.copyTestData("jet/" + file);
            const QStringList tables = *Jet::userTables(path);
            for (const QString& table : tables) {
                const TableContent t = readTable(path, table);
                qInfo() << file << table << t.columns;
                for (const QStringList& row : t.texts) qInfo() << "   " << row;
            }
        }
    }

    void unknownTable() {
        TestFolder folder;
        const auto reader = Jet::TableReader::open(folder.copyTestData("jet/StoresJet4.mdb"), "MSysObjects2");
        QVERIFY(!reader.ok());
        // The error must name the requested table.
        QVERIFY(reader.error().contains("MSysObjects2"));
    }
};

// Runs the tests without a GUI application; the moc include supplies the meta-object code for the
// Q_OBJECT class defined in this source file.
QTEST_GUILESS_MAIN(TestJetReader)
#include "TestJetReader.moc"
