/*
 * Checks the Jet table reader against sample database files, each first copied into a fresh
 * TestFolder. Most tests go through readTable, which opens a TableReader, walks it with next() and
 * keeps both the raw value and the display text of every cell, then compares column names, row
 * counts and texts. Rows arrive in the file's physical order, so comparisons either sort them or
 * look a row up by its first cell. Other tests call single pieces directly: the catalog rule, date
 * arithmetic, rewinding, failing files, and the cell encoding that carries values back from the
 * worker.
 */
#include "jet/JetCells.h"
#include "jet/JetLibrary.h"
#include "jet/JetReader.h"
#include "support/TestFolder.h"
#include "tabletext/CellText.h"

#include <QTest>

#include <algorithm>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

// One table read whole: values and texts hold one entry per row, each with one entry per column in
// the order of columns, so the same indexes address the raw value and its text.
struct TableContent {
    QStringList columns;
    QList<QVariantList> values;
    QList<QStringList> texts;
};

// If the table cannot be opened, it warns with the reader's message and returns no columns and no
// rows, so the calling test fails on its comparisons rather than stopping here.
TableContent readTable(const QString& path, const QString& table) {
    TableContent content;
    auto reader = Jet::TableReader::open(path, table);
    if (!reader) {
        qWarning("%s", qPrintable(reader.error()));
        return content;
    }
    // A reference to the reader held inside the result, so it is not moved out and stays owned by
    // the result for the whole loop.
    const auto& r = *reader;
    content.columns = r->columnNames();
    while (r->next()) {
        QVariantList values;
        QStringList texts;
        // Each cell's value and text are taken in the same step, so values[i] and texts[i] always
        // describe the same row.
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
    std::sort(rows.begin(), rows.end(),
              [](const QStringList& a, const QStringList& b) { return a.join(QChar(1)) < b.join(QChar(1)); });
    return rows;
}

} // namespace

class TestJetReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Expected user tables per file: linked, hidden, system and temporary tables are left out, and
    // the names come back sorted, as the StoresJet4 row shows.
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
    void userTablesOfEachFile() {
        QFETCH(QString, file);
        QFETCH(QStringList, tables);
        TestFolder folder;
        // The test reads a copy, so the sample in the test data is never touched.
        const Result<QStringList> found = Jet::userTables(folder.copyTestData("jet/" + file));
        QVERIFY2(found.ok(), qPrintable(found.error()));
        QCOMPARE(*found, tables);
    }

    // Rows for the catalog rule: type 1 is a local table and type 6 a linked one; flag bits
    // 0x80000000, 0x2 and 0x8 exclude a table, a name starting "~TMP" excludes it even with no
    // flags, and an unrelated bit such as 0x10000 keeps it.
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
    void catalogRule() {
        QFETCH(int, type);
        QFETCH(uint, flags);
        QFETCH(QString, name);
        QFETCH(bool, user);
        QCOMPARE(Jet::isUserTable(type, flags, name), user);
    }

    // Texts are sorted because rows come in physical order; a yes/no column shows True or False,
    // and a date without a time shows only the date.
    void jet3ValuesOfEveryColumnKind() {
        TestFolder folder;
        const TableContent t = readTable(folder.copyTestData("jet/testV1997.mdb"), "Table1");
        QCOMPARE(t.columns, (QStringList{"A", "B", "C", "D", "E", "F", "G", "H", "I"}));
        QCOMPARE(sorted(t.texts), (QList<QStringList>{{"a", "b", "0", "0", "0", "0", "1981-12-12", "0", "False"},
                                                      {"abcdefg", "hijklmnop", "2", "222", "333333333", "444.555",
                                                       "1974-09-21", "3.5", "True"}}));
        // The catalog entry for Table2 still gives all 89 columns even though no row exists.
        const TableContent empty = readTable(folder.filePath("testV1997.mdb"), "Table2");
        QCOMPARE(empty.columns.size(), 89);
        QVERIFY(empty.values.isEmpty());
    }

    // Each non-empty cell's text begins with its row's name, so a row read partly from an overflow
    // page would show two different prefixes; seven distinct sorted names show that every row came
    // exactly once.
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
                // The part before the first "col": a cell such as row3col2 gives row3.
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
        // Only the two live rows remain; rows marked deleted in the file must not come back.
        QCOMPARE(sorted(t.texts), (QList<QStringList>{{"v", "u"}, {"z", "y"}}));
    }

    void compressedUnicodeText() {
        TestFolder folder;
        const TableContent t = readTable(folder.copyTestData("jet/testUnicodeCompV2003.mdb"), "Table");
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
        QCOMPARE(t.texts, (QList<QStringList>{{"1", "foo"}}));
    }

    void datesBefore1900() {
        TestFolder folder;
        const TableContent t = readTable(folder.copyTestData("jet/oldDatesV2007.accdb"), "Table1");
        // The dates straddle the Gregorian switch: 1582-10-15 and the day before, 1582-10-14, must
        // be shown as consecutive days.
        QCOMPARE(
            sorted(t.texts),
            (QList<QStringList>{{"1", "1582-10-15"}, {"2", "1582-10-14"}, {"3", "1492-01-10"}, {"4", "1392-01-10"}}));
        // A date with no time part comes back as a QDate, not a date-time.
        QCOMPARE(t.values.first().at(1).typeId(), QMetaType::QDate);
    }

    void dateArithmetic_data() {
        QTest::addColumn<double>("days");
        QTest::addColumn<QString>("text");
        // Days count from 1899-12-30 and the fraction is the time of day; for -1.25 the whole part
        // gives day -1, 1899-12-29, and the fraction 0.25 taken without its sign gives 06:00:00.
        QTest::newRow("day zero") << 0.0 << "1899-12-30";
        QTest::newRow("noon of day zero") << 0.5 << "1899-12-30 12:00:00";
        QTest::newRow("before day zero: time taken without sign") << -1.25 << "1899-12-29 06:00:00";
        QTest::newRow("late date") << 1000000.0 << "4637-11-26";
        QTest::newRow("far future") << 2958465.0 << "9999-12-31";
        // 1.9999999999 is within a rounding step of day 2, so it shows as 1900-01-01 with no time
        // at all.
        QTest::newRow("rounds to the next day") << 1.9999999999 << "1900-01-01";
    }
    void dateArithmetic() {
        QFETCH(double, days);
        QFETCH(QString, text);
        // cellText renders the QVariant as the viewer shows it, which adds the time only when
        // there is one.
        QCOMPARE(cellText(QVariant(Jet::dateFromDays(days))), text);
    }

    void longMemoTextIsReadWhole() {
        TestFolder folder;
        const TableContent t = readTable(folder.copyTestData("jet/longtext.accdb"), "Table1");
        QCOMPARE(t.values.size(), 1);
        const QString text = t.values.first().at(1).toString();
        QVERIFY(text.startsWith(QStringLiteral("Lorem ipsum dolor sit amet")));
        // 5000 characters span several pages; a missing NUL shows that no padding from the page
        // joins was left in.
        QCOMPARE(text.size(), 5000); // stored over several pages
        QVERIFY(!text.contains(QChar(0)));
    }

    void passwordProtectedFileStillReads() {
        TestFolder folder;
        const TableContent t = readTable(folder.copyTestData("jet/V2003_with-password.mdb"), "Table1");
        QCOMPARE(sorted(t.texts), (QList<QStringList>{{"1", "One"}, {"2", "Two"}, {"3", "Three"}}));
    }

    // Besides row counts, these rows check non-ASCII text such as ø and × and a quote inside a
    // cell.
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
        QVERIFY(tap != tools.values.end());
        // Column 4 is AllocatedQty; its value must be null, though its text would be empty either
        // way.
        QVERIFY(tap->at(4).isNull());
        QCOMPARE(tap->at(1).toString(), QStringLiteral("Machine tap M6 × 1.00, spiral point"));

        QCOMPARE(readTable(path, "IDFormat").values.size(), 6);
        QCOMPARE(readTable(path, "Supplier").values.size(), 30);

        const TableContent items = readTable(path, "OrderItems");
        QCOMPARE(items.values.size(), 55);
        // The first row in physical order; columns 3 and 6 both show as empty text, and only their
        // values tell NULL from an empty string.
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
        while (r->next())
            ++rows;
        // delTestV2003 has two live rows, so two full passes give 4 only if rewind starts again
        // from the first row.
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
    void filesThatCannotBeRead() {
        QFETCH(QString, setup);
        QFETCH(QString, expected);
        TestFolder folder;
        QString path = folder.filePath("x.mdb");
        // For "missing" nothing is written, so x.mdb does not exist in the folder.
        if (setup == "encrypted")
            path = folder.copyTestData("jet/office-agile-4.2.accdb");
        else if (setup == "text")
            folder.write("x.mdb", QByteArray("Standard text, not a database\r\n").repeated(300));
        else if (setup == "empty")
            folder.write("x.mdb", QByteArray());
        // userTables must report what went wrong and name the file; the reader's own message is
        // only checked for the path.
        const Result<QStringList> tables = Jet::userTables(path);
        QVERIFY(!tables.ok());
        QVERIFY2(tables.error().contains(expected), qPrintable(tables.error()));
        QVERIFY(tables.error().contains(path));
        const auto reader = Jet::TableReader::open(path, "Table1");
        QVERIFY(!reader.ok());
        QVERIFY(reader.error().contains(path));
    }

    // Each cell as the viewer shows it, where the Jet library alone gets it wrong. A row is found by the
    // text of its first column.
    void everyColumnType_data() {
        // A row is picked by the text of its first column and compared at the named column.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        const auto add = [](const char* name, const char* file, const char* table, const char* row, const char* column,
                            const QString& text) { QTest::newRow(name) << file << table << row << column << text; };
        add("text beyond the BMP", "typesV2003.mdb", "Kinds", "1", "Name", QStringLiteral("drill \U0001F529 bit"));
        add("memo beyond the BMP", "typesV2003.mdb", "Kinds", "1", "Note",
            QStringLiteral("nut and bolt \U0001F529\U0001F527 together"));
        add("mathematical letter", "typesV2003.mdb", "Kinds", "2", "Name", QStringLiteral("\U0001D400 math A"));
        add("single 0.25", "typesV2003.mdb", "Kinds", "1", "Ratio", "0.25");
        add("single 0.7, shortest", "typesV2003.mdb", "Kinds", "2", "Ratio", "0.7");
        // 900000000000000.1234 has 19 significant digits, more than a double holds, so the text
        // must come from the exact stored value.
        add("currency beyond a double", "typesV2003.mdb", "Kinds", "1", "Price", "900000000000000.1234");
        add("small negative currency", "typesV2003.mdb", "Kinds", "2", "Price", "-0.0099");
        add("decimal(20,5)", "typesV2003.mdb", "Kinds", "1", "Exact", "-123456789012345.12345");
        add("small decimal", "typesV2003.mdb", "Kinds", "2", "Exact", "0.00001");
        add("GUID, four hyphens", "typesV2003.mdb", "Kinds", "1", "Key", "{0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}");
        add("date in 1850", "typesV2003.mdb", "Kinds", "1", "Taken", "1850-07-01 09:15:00");
        add("NULL text", "typesV2003.mdb", "Kinds", "3", "Name", "");
        add("whole currency", "currency.accdb", "Table", "1", "Money", "42");
        // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the text shows the large
        // number was read as an integer.
        add("large number", "typesV2016.accdb", "Big", "1", "Count", "9007199254740993");
        add("negative large number", "typesV2016.accdb", "Big", "2", "Count", "-5");
        add("NULL large number", "typesV2016.accdb", "Big", "3", "Count", "");
        add("extended date", "extDateTestV2019.accdb", "Table1", "1", "DateExt", "2020-06-17");
        add("extended date and time", "extDateTestV2019.accdb", "Table1", "3", "DateExt", "2021-06-14 12:45:00");
        // Extended dates carry seven fractional digits, one per 100 ns.
        add("extended date, 100 ns", "extDateTestV2019.accdb", "Table1", "6", "DateExt", "2021-06-14 22:45:12.3456789");
        add("extended date, year 100", "extDateTestV2019.accdb", "Table1", "8", "DateExt",
            "0100-06-14 12:45:00.1234567");
        add("calculated date", "extDateTestV2019.accdb", "Table1", "3", "DateNormalCalc", "2021-06-14 12:45:00");
        add("calculated text", "calcFieldTestV2010.accdb", "Table1", "1", "LastFirst", "Wayne, Bruce");
        add("calculated long", "calcFieldTestV2010.accdb", "Table1", "2", "LastFirstLen", "13");
        add("calculated currency", "calcFieldTestV2010.accdb", "Table1", "1", "MonthlySalary", "83333.3333");
        add("calculated yes/no", "calcFieldTestV2010.accdb", "Table1", "1", "IsRich", "True");
        add("calculated decimal", "calcFieldTestV2010.accdb", "Table1", "4", "DecimalTest", "102030405060.654321");
        add("calculated double as decimal", "calcFieldTestV2010.accdb", "Table1", "1", "WeeklySalary",
            "19230.7692307692");
        // Multi-value lists and attachments show their entries joined by "; ", empty when there
        // are none.
        add("multi-value list", "complexDataTestV2010.accdb", "Table1", "row2", "multi-value-data", "value1; value4");
        add("attachments by file name", "complexDataTestV2010.accdb", "Table1", "row2", "attach-data",
            "test_data.txt; test_data2.txt");
        add("empty multi-value list, no key", "complexDataTestV2010.accdb", "Table1", "row1", "multi-value-data", "");
        add("version history, no key", "complexDataTestV2010.accdb", "Table1", "row3",
            "VersionHistory_F5F8918F-0A3F-4DA9-AE71-184EE5012880", "");
        add("no attachment", "attachments.accdb", "Table1", "1", "Attachments", "");
        add("one attachment", "attachments.accdb", "Table1", "2", "Attachments", "attachment1.txt");
        add("three attachments", "attachments.accdb", "Table1", "3", "Attachments",
            "attachment1.txt; attachment2.txt; attachment3.txt");
    }
    void everyColumnType() {
        QFETCH(QString, file);
        QFETCH(QString, table);
        QFETCH(QString, row);
        QFETCH(QString, column);
        QFETCH(QString, text);
        TestFolder folder;
        const TableContent t = readTable(folder.copyTestData("jet/" + file), table);
        // indexOf gives -1 for a missing column; the message then lists the columns that were
        // found.
        const int c = static_cast<int>(t.columns.indexOf(column));
        QVERIFY2(c >= 0, qPrintable(t.columns.join(",")));
        const auto found = std::find_if(t.texts.begin(), t.texts.end(),
                                        [&](const QStringList& cells) { return cells.first() == row; });
        QVERIFY(found != t.texts.end());
        QCOMPARE(found->at(c), text);
        // Every cell of the table, not only the chosen one, must be free of NUL characters.
        for (const QStringList& cells : t.texts) {
            for (const QString& cell : cells)
                QVERIFY2(!cell.contains(QChar(0)), qPrintable(cell));
        }
    }

    void exactValuesKeepTheirKind() {
        TestFolder folder;
        const QString path = folder.copyTestData("jet/typesV2003.mdb");
        auto reader = Jet::TableReader::open(path, "Kinds");
        QVERIFY2(reader.ok(), qPrintable(reader.error()));
        const auto& r = *reader;
        // Currency is kept as an exact kind, while the single-precision Ratio is real.
        QCOMPARE(r->columnKinds().at(r->columnNames().indexOf("Price")), Jet::ColumnKind::Exact);
        QCOMPARE(r->columnKinds().at(r->columnNames().indexOf("Ratio")), Jet::ColumnKind::Real);
        QVERIFY(r->next());
        // The value of a single-precision column stays a float rather than being widened to
        // double.
        QCOMPARE(r->value(static_cast<int>(r->columnNames().indexOf("Ratio"))).typeId(), QMetaType::Float);
    }

    void columnsInDisplayOrder() {
        TestFolder folder;
        const TableContent t = readTable(folder.copyTestData("jet/withinsertedcol.accdb"), "Table1");
        // col3 comes before col2, so columns follow the table's display order, not the order in
        // which they were added.
        QCOMPARE(t.columns, (QStringList{"col1", "col3", "col2"}));
        QCOMPARE(t.texts, (QList<QStringList>{{"True", "False", "True"}}));
    }

    void inheritedCharacterSetIsIgnored() {
        TestFolder folder;
        const QString path = folder.copyTestData("jet/StoresJet4.mdb");
        // The variable is removed before any check runs, so a failing check does not leave it set
        // for later tests.
        qputenv("MDBICONV", "ISO-8859-1");
        const TableContent tools = readTable(path, "Tools");
        qunsetenv("MDBICONV");
        QVERIFY(tools.texts.contains(
            QStringList{"ENDMILL 03 Z3 TiAlN", "End mill ø3 mm, \"long\" series", "18.45", "6", "0"}));
    }

    void unknownTable() {
        TestFolder folder;
        const auto reader = Jet::TableReader::open(folder.copyTestData("jet/StoresJet4.mdb"), "MSysObjects2");
        QVERIFY(!reader.ok());
        // The error for an absent table names that table.
        QVERIFY(reader.error().contains("MSysObjects2"));
    }

    // The worker's cells come back as the QVariants it had, type and all; a cell cut short is refused.
    void cellsComeBackAsTheyWent() {
        // The list covers a null, a null string, an empty string, a typed null int, 2^53 + 1, a
        // float and bytes holding a NUL, each of which must come back with the same type and the
        // same nullness.
        const QVariantList values{QVariant(),
                                  QVariant(QString()),
                                  QVariant(QStringLiteral("")),
                                  QVariant(QStringLiteral("Grüße ½ 𝄞")),
                                  QVariant(-7),
                                  QVariant(QMetaType::fromType<int>()),
                                  QVariant(qlonglong(9007199254740993LL)),
                                  QVariant(2.5),
                                  QVariant(1.25f),
                                  QVariant(true),
                                  QVariant(QDate(1899, 12, 30)),
                                  QVariant(QByteArray("\x00\xff", 2))};
        QByteArray rows;
        for (const QVariant& value : values)
            Jet::Cells::append(rows, value);
        const char* at = rows.constData();
        const char* const end = at + rows.size();
        for (const QVariant& sent : values) {
            // The target starts with an unrelated value, so a read that left it unchanged would
            // fail the comparisons below.
            QVariant read(QStringLiteral("left over"));
            QVERIFY(Jet::Cells::read(at, end, read));
            QCOMPARE(read.metaType(), sent.metaType());
            QCOMPARE(read.isNull(), sent.isNull());
            QCOMPARE(read, sent);
        }
        // The reads consumed exactly the bytes that were appended, with nothing left over.
        QCOMPARE(at, end);
        // Every cut through the last text cell is not a whole cell.
        QByteArray text;
        Jet::Cells::append(text, QStringLiteral("tool"));
        // Every prefix shorter than the whole cell, including an empty one, must be refused.
        for (qsizetype cut = 0; cut < text.size(); ++cut) {
            const char* from = text.constData();
            QVariant read;
            QVERIFY(!Jet::Cells::read(from, text.constData() + cut, read));
        }
    }
};

QTEST_GUILESS_MAIN(TestJetReader)
#include "TestJetReader.moc"
