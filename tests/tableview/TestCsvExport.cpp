/*
 * Checks the comma-separated export end to end. cellText turns each stored value into its text,
 * CsvWriter quotes the cells and lays them out, and exportCsv drives a RowSource into a target
 * file and returns a Result of ExportOutcome, optionally reporting progress. Most cases use small
 * in-memory sources and helpers that write rows through CsvWriter or parse the bytes back. The
 * last two slots read a SQL database through ViewedDatabase and .mdb test data through
 * jetRowSource. File cases check that a cancelled, failed or full-disk export leaves any earlier
 * file byte for byte, with no other Tools.csv* file beside it.
 */
#include "db/StoresDatabase.h"
#include "engine/Engine.h"
#include "support/TestFolder.h"
#include "support/TestServer.h"
#include "support/WriteLimit.h"
#include "tabletext/CellText.h"
#include "tabletext/CsvWriter.h"
#include "tableview/TableExport.h"
#include "tableview/ViewedDatabase.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QTimeZone>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

using Rows = QList<QStringList>;

// A RowSource over fixed rows of texts. Setting failAt to n makes the source stop after n rows and
// then report a read failure, as a table that breaks while it is being read would.
class FakeRows final : public RowSource {
public:
    FakeRows(int columns, Rows rows) : m_columns(columns), m_rows(std::move(rows)) {}
    int columnCount() const override { return m_columns; }
    qint64 expectedRows() const override { return m_rows.size(); }
    // With failAt = 50, the first 50 calls move m_at to 0..49 and return true. The 51st call sees
    // m_at + 1 == 50 and returns false without advancing, so status() then reports the failure.
    // With failAt at -1, next() returns false only once m_at passes the last row.
    bool next() override {
        if (failAt >= 0 && m_at + 1 == failAt)
            return false;
        return ++m_at < m_rows.size();
    }
    QString text(int column) const override { return m_rows.at(m_at).at(column); }
    // Uses the same test as next(), so it gives the failure only once next() has stopped at
    // failAt. After a normal end it reports success.
    Status status() const override {
        return failAt >= 0 && m_at + 1 == failAt ? Status::failure("the table Tools cannot be read")
                                                 : Status::success();
    }
    // Negative means the source never fails. It is public so a test can set it after constructing
    // the rows.
    int failAt = -1;

private:
    int m_columns;
    Rows m_rows;
    // Index of the current row. It is -1 before the first next(), so text() is valid only after
    // next() has returned true.
    qsizetype m_at = -1;
};

// Writes the rows through CsvWriter into memory and returns the bytes. When flush() reports an
// error it returns the marker "<failed>" instead, so a comparison against the expected bytes fails
// and shows that.
QByteArray csv(const Rows& rows) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CsvWriter writer(&buffer);
    for (const QStringList& row : rows) {
        for (const QString& cell : row)
            writer.addCell(cell);
        writer.endRow();
    }
    if (!writer.flush())
        return "<failed>";
    return buffer.data();
}

// A reader of comma-separated text as spreadsheets read it: quoted fields may hold commas, doubled
// quotation marks and line breaks; lines end with CR LF.
Rows readCsv(const QByteArray& bytes) {
    // Walks the text one character at a time, keeping a single in-quotes flag. A row ends only at
    // CR LF outside quotes, so trailing text without CR LF is dropped. A lone CR or LF outside
    // quotes becomes part of the cell.
    const QString text = QString::fromUtf8(bytes);
    Rows rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes, two quotation marks stand for one, so "a""b" reads as a"b. A single
            // mark ends the quoted part, and any characters after it join the same cell.
            if (c == '"' && i + 1 < text.size() && text.at(i + 1) == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.append(cell);
            cell.clear();
        } else if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n') {
            // The writer puts a comma after every cell, so each row read here ends with an extra
            // empty cell: "a,\r\n" gives [a, ""].
            row.append(cell);
            rows.append(row);
            row.clear();
            cell.clear();
            ++i;
        } else {
            cell += c;
        }
    }
    return rows;
}

// The export of a table as Qt SQL reads it: each value through cellText(), each cell through addCell().
QByteArray csvThroughQtSql(const QSqlDatabase& db, const QString& select) {
    QSqlQuery query(db);
    // Forward-only, because each row is read once, in order.
    query.setForwardOnly(true);
    // A failed query returns a marker holding the driver's error text in place of the bytes, so
    // the comparison shows why it failed.
    if (!query.exec(select))
        return "<failed: " + query.lastError().text().toUtf8() + ">";
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CsvWriter writer(&buffer);
    while (query.next()) {
        // Every column of the result, in select order, goes through cellText() and addCell(), one
        // row per endRow().
        for (int c = 0; c < query.record().count(); ++c)
            writer.addCell(cellText(query.value(c)));
        writer.endRow();
    }
    (void)writer.flush();
    return buffer.data();
}

// Rows of a number and "tool n". Written out, each is 11 to 17 bytes: "0,tool 0,\r\n" is 11 and
// "4999,tool 4999,\r\n" is 17.
Rows numbered(int count) {
    Rows rows;
    for (int i = 0; i < count; ++i)
        rows.append({QString::number(i), QStringLiteral("tool %1").arg(i)});
    return rows;
}

} // namespace

class TestCsvExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Doubles are written with at most 15 significant digits and never in exponent form, so
    // 1.0/3.0 gives fifteen 3s and 1e20 gives all 21 digits. A whole double such as 7.0 loses its
    // decimal point. Booleans are written as True, dates year first, date-times with seconds and
    // no zone, and bytes as upper-case hexadecimal pairs.
    void cellTexts_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("NULL") << QVariant() << "";
        QTest::newRow("text") << QVariant(QStringLiteral("DRILL")) << "DRILL";
        QTest::newRow("whole number") << QVariant(7.0) << "7";
        QTest::newRow("fraction") << QVariant(2.5) << "2.5";
        QTest::newRow("negative") << QVariant(-3.0) << "-3";
        QTest::newRow("small") << QVariant(0.001) << "0.001";
        QTest::newRow("15 significant digits") << QVariant(1.0 / 3.0) << "0.333333333333333";
        QTest::newRow("no exponent when large") << QVariant(1e20) << "100000000000000000000";
        QTest::newRow("no exponent when tiny") << QVariant(1.5e-7) << "0.00000015";
        QTest::newRow("integer") << QVariant(qlonglong(333333333)) << "333333333";
        QTest::newRow("yes") << QVariant(true) << "True";
        QTest::newRow("date") << QVariant(QDate(1582, 10, 15)) << "1582-10-15";
        QTest::newRow("date and time") << QVariant(QDateTime(QDate(2026, 3, 14), QTime(14, 5, 9), QTimeZone::utc()))
                                       << "2026-03-14 14:05:09";
        QTest::newRow("binary") << QVariant(QByteArray("\x01\xab", 2)) << "01AB";
    }
    void cellTexts() {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        // The same value must always give the same text, whichever source the export reads.
        QCOMPARE(cellText(value), text);
    }

    // Each cell is followed by a comma, the last one included, and each row ends with CR LF. So
    // two records of three fields give "DRILL,2.5,7,\r\nTAP,,-3,\r\n".
    void layout_data() {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("3 fields, 2 records, no heading")
            << Rows{{"DRILL", "2.5", "7"}, {"TAP", "", "-3"}} << QByteArray("DRILL,2.5,7,\r\nTAP,,-3,\r\n");
        // Two empty cells give nothing but their two commas.
        QTest::newRow("empty cells give a comma alone") << Rows{{"", ""}} << QByteArray(",,\r\n");
        // Non-ASCII letters are written as their UTF-8 bytes, with no byte order mark and no
        // quoting.
        QTest::newRow("non-ASCII letters in UTF-8") << Rows{{"Zwick Werkzeuge", "Industriestraße 7", "ø3 × 0.5"}}
                                                    << QByteArray("Zwick Werkzeuge,Industriestra\xc3\x9f"
                                                                  "e 7,\xc3\xb8"
                                                                  "3 \xc3\x97 0.5,\r\n");
        // Semicolons, tabs, surrounding spaces and single quotes cause no quoting and are kept as
        // they are.
        QTest::newRow("other characters written as they are")
            << Rows{{"a;b", "tab\there", " spaced ", "'single'"}} << QByteArray("a;b,tab\there, spaced ,'single',\r\n");
    }
    void layout() {
        QFETCH(Rows, rows);
        QFETCH(QByteArray, expected);
        QCOMPARE(csv(rows), expected);
    }

    // A cell is quoted only when it holds a comma, a quotation mark, a line feed or a carriage
    // return. Inside the quotes each mark is doubled, so a lone quotation mark becomes four marks.
    void quoting_data() {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("field");
        QTest::newRow("comma") << "Jobber drill 1.0 mm, HSS"
                               << "\"Jobber drill 1.0 mm, HSS\"";
        QTest::newRow("quotation marks doubled") << "End mill \"long\" series"
                                                 << "\"End mill \"\"long\"\" series\"";
        QTest::newRow("line feed") << "Unit 9\nRiverside"
                                   << "\"Unit 9\nRiverside\"";
        QTest::newRow("carriage return") << "Unit 9\rRiverside"
                                         << "\"Unit 9\rRiverside\"";
        QTest::newRow("plain text unchanged") << "DRILL 01.00 HSS"
                                              << "DRILL 01.00 HSS";
        QTest::newRow("a lone quotation mark") << "\""
                                               << "\"\"\"\"";
    }
    void quoting() {
        QFETCH(QString, cell);
        QFETCH(QString, field);
        QCOMPARE(CsvWriter::cellField(cell), field);
        // A full write must give the same field, followed by the row's trailing comma and CR LF,
        // as UTF-8.
        QCOMPARE(csv({{cell}}), (field + ",\r\n").toUtf8());
    }

    // Cells mix CR LF, a lone LF, a lone CR, commas, quotation marks, non-ASCII letters and empty
    // texts. After parsing and dropping the empty cell the trailing comma adds, the rows must come
    // back exactly.
    void awkwardCellsRoundTripThroughACsvReader() {
        const Rows rows{{"Hull Fasteners & Abrasives", "Dock Street, Hull", "\"quoted\" text"},
                        {"line\r\nbreak", "lone\nfeed", "ø, \"×\", \r"},
                        {"", ",", "\"\""}};
        Rows back = readCsv(csv(rows));
        // Three rows read back show that the line breaks inside cells were quoted rather than
        // taken as row ends.
        QCOMPARE(back.size(), rows.size());
        for (QStringList& row : back) {
            QCOMPARE(row.last(), QString()); // the comma after the last cell
            row.removeLast();
        }
        QCOMPARE(back, rows);
    }

    void deviceThatRefusesBytes() {
        // Every write to /dev/full fails. The file is opened unbuffered so QFile passes each write
        // straight to the device.
        QFile full(QStringLiteral("/dev/full"));
        if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            QSKIP("no /dev/full here");
        CsvWriter writer(&full);
        writer.addCell(QStringLiteral("x"));
        writer.endRow();
        // The failure must carry a message, and a second flush() must still report failure.
        const Status written = writer.flush();
        QVERIFY(!written.ok());
        QVERIFY(!written.error().isEmpty());
        QVERIFY(!writer.flush().ok()); // stays failed
    }

    // 5,000 rows go through a progress callback that keeps the export going only while expected is
    // 5,000, so the callback also checks expectedRows(). The last report must show all 5,000 rows
    // done.
    void exportWritesAllRowsThroughATemporaryFile() {
        TestFolder folder;
        const QString path = folder.filePath("Tools.csv");
        FakeRows rows(2, numbered(5000));
        QList<qint64> reports;
        const auto outcome = exportCsv(rows, path, [&](qint64 done, qint64 expected) {
            reports.append(done);
            return expected == 5000;
        });
        QVERIFY2(outcome.ok(), qPrintable(outcome.error()));
        QCOMPARE(*outcome, ExportOutcome::Written);
        const QByteArray bytes = folder.read("Tools.csv");
        // Every row ends with CR LF and none of these cells needs quoting, so counting CR LF
        // counts the rows.
        QCOMPARE(bytes.count("\r\n"), 5000);
        QVERIFY(bytes.startsWith("0,tool 0,\r\n1,tool 1,\r\n"));
        QVERIFY(bytes.endsWith("4999,tool 4999,\r\n"));
        QCOMPARE(reports.last(), 5000);
        // Only Tools.csv may match Tools.csv*, so no other file of that name is left beside the
        // target.
        QCOMPARE(QDir(folder.path()).entryList({"Tools.csv*"}, QDir::Files), QStringList{"Tools.csv"});
    }

    // The callback returns false once 4,096 or more rows are reported done, well before 10,000. A
    // cancel is an ok outcome rather than an error, and the earlier file keeps its bytes.
    void cancelledExportLeavesTheOldFileAlone() {
        TestFolder folder;
        folder.write("Tools.csv", "old export\r\n");
        FakeRows rows(2, numbered(10000));
        const auto outcome =
            exportCsv(rows, folder.filePath("Tools.csv"), [](qint64 done, qint64) { return done < 4096; });
        QVERIFY(outcome.ok());
        QCOMPARE(*outcome, ExportOutcome::Cancelled);
        QCOMPARE(folder.read("Tools.csv"), QByteArray("old export\r\n"));
        QCOMPARE(QDir(folder.path()).entryList({"Tools.csv*"}, QDir::Files), QStringList{"Tools.csv"});
    }

    // Zero rows give NoRecords and create no file at all, not even an empty one.
    void emptyTableWritesNoFile() {
        TestFolder folder;
        FakeRows rows(3, {});
        const auto outcome = exportCsv(rows, folder.filePath("Empty.csv"));
        QVERIFY(outcome.ok());
        QCOMPARE(*outcome, ExportOutcome::NoRecords);
        QVERIFY(!QFile::exists(folder.filePath("Empty.csv")));
    }

    void failuresNameTheFileAndLeaveNothing() {
        TestFolder folder;
        FakeRows rows(2, numbered(3));
        // A target inside a folder that does not exist fails, and the message carries the full
        // path.
        const QString unwritable = folder.filePath("no such folder/Tools.csv");
        const auto noFolder = exportCsv(rows, unwritable);
        QVERIFY(!noFolder.ok());
        QVERIFY2(noFolder.error().contains(unwritable), qPrintable(noFolder.error()));

        folder.write("Tools.csv", "old export\r\n");
        // Reading stops after 50 of 100 rows with the source's own status text. The error must
        // carry that text, and the earlier Tools.csv must stay as it was.
        FakeRows broken(2, numbered(100));
        broken.failAt = 50;
        const auto readFailure = exportCsv(broken, folder.filePath("Tools.csv"));
        QVERIFY(!readFailure.ok());
        QVERIFY2(readFailure.error().contains("Tools cannot be read"), qPrintable(readFailure.error()));
        QCOMPARE(folder.read("Tools.csv"), QByteArray("old export\r\n"));
    }

    // Qt keeps the last few kilobytes until the commit: on a full disk their failure must still be seen.
    void fullDiskLeavesTheOldFile_data() {
        // Room is the file size limit in bytes. Three numbered rows need 33 bytes (11 each), so
        // even 10 bytes of room cuts into the first row. 5,000 rows need 82,780 bytes, so 40,000
        // lets about half of them through.
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("room");
        QTest::newRow("three rows, no room") << 3 << 0;
        QTest::newRow("three rows, some room") << 3 << 10;
        QTest::newRow("5,000 rows, room for half") << 5000 << 40000;
    }
    void fullDiskLeavesTheOldFile() {
        QFETCH(int, rows);
        QFETCH(int, room);
        TestFolder folder;
        folder.write("Tools.csv", "old export\r\n");
        const QString path = folder.filePath("Tools.csv");
        FakeRows source(2, numbered(rows));
        // Starts as Written, so the check below shows that exportCsv returned an error rather than
        // the first value staying.
        Result<ExportOutcome> outcome = ExportOutcome::Written;
        {
            // The limit holds only inside this block. It is lifted before the old file is read
            // back and the folder is listed.
            WriteLimit full(room);
            outcome = exportCsv(source, path);
        }
        QVERIFY(!outcome.ok());
        // The error names the target path. The old file's bytes and the single Tools.csv* entry
        // show that the failed export left nothing behind.
        QVERIFY2(outcome.error().contains(path), qPrintable(outcome.error()));
        QCOMPARE(folder.read("Tools.csv"), QByteArray("old export\r\n"));
        QCOMPARE(QDir(folder.path()).entryList({"Tools.csv*"}, QDir::Files), QStringList{"Tools.csv"});
    }

    // A table of the file holding every kind of value the engine keeps, and one of the stores tables on
    // either engine: the export writes the bytes the same cells give through Qt SQL.
    void sqlTableExportWritesWhatQtSqlReads() {
        MARROWICK_SKIP_WITHOUT_SERVER();
        TestFolder folder;
        const QString location = folder.storesLocation();
        // The connection to the folder's stores location. Rows are put in with plain SQL literals,
        // so each value arrives with the kind its literal gives.
        const Result<QSqlDatabase> db = StoresDatabase::connection(location, StoresDatabase::Check::AnySqlite);
        QVERIFY2(db.ok(), qPrintable(db.error()));
        QSqlQuery insert(*db);
        // These values test the text form: a comma and quotation marks in texts, CR LF and a lone
        // LF, an empty text, a 21-digit number, negative zero, tiny numbers, a large integer and
        // NULL.
        const QStringList tools{
            "('DRILL 01.00 HSS', 'Jobber drill 1.0 mm, HSS', 1.17, 33, 3)",
            "('END \"long\"', 'End mill ø3 mm, \"long\" series', 18.45, 6, 0)",
            "('LINES', 'Unit 9\r\nRiverside\nlone', 0.1, -2.5, NULL)",
            "('EMPTY', '', 100000000000000000000, 0.00000015, 0.333333333333333)",
            "('WIDE', 'Industriestraße 7 — ø3 × 0.5', 123456789012345678, -0.0, 1e-300)",
            "('SPACES', '  spaced  ', 7, 2, 1)"};
        for (const QString& values : tools) {
            const QString sql = QStringLiteral("INSERT INTO \"Tools\" (\"PartRef\", \"Description\", \"CostEach\", "
                                               "\"Quantity\", \"AllocatedQty\") VALUES ") +
                                values;
            QVERIFY2(insert.exec(sql), qPrintable(insert.lastError().text() + " " + sql));
        }
        QStringList checked{"Tools"};
        // The Kinds table, with its columns of no declared type, is made only when the connection
        // is not on a server.
        if (!Engine::of(*db).onServer()) {
            // Every storage kind of the file, also under no declared type: the cells come as stored.
            const QStringList statements{
                "CREATE TABLE Kinds (Anything, Number REAL, Whole INTEGER, Words TEXT, Bytes BLOB)",
                "INSERT INTO Kinds VALUES (1, 2.5, 3, 'three', X'01AB')",
                "INSERT INTO Kinds VALUES ('text', 7, -9223372036854775808, 'ø, \"×\"', X'')",
                "INSERT INTO Kinds VALUES (2.0, 1e308 * 10, 9223372036854775807, CAST(X'41FF42C3' AS TEXT), NULL)",
                "INSERT INTO Kinds VALUES (X'00FF', -1e308 * 10, 0, CAST(X'ED A080' AS TEXT), 'not bytes')",
                "INSERT INTO Kinds VALUES (NULL, 0.1 + 0.2, NULL, 'a' || char(0) || 'b', CAST('x,y' AS BLOB))",
                "INSERT INTO Kinds VALUES ('\"', 1.5e-7, 1, '', X'FFFEFD')"};
            // Each statement must run; when one fails, the driver's error is shown together with
            // the statement.
            for (const QString& statement : statements)
                QVERIFY2(insert.exec(QString(statement).replace("X'ED A080'", "X'EDA080'")),
                         qPrintable(insert.lastError().text() + " " + statement));
            checked.append("Kinds");
        }
        // The export reads through ViewedDatabase, opened separately on the same location, while
        // csvThroughQtSql reads through the test's own connection. Equal bytes mean both paths
        // turn the same cells into the same text.
        const Result<ViewedDatabase> viewed = ViewedDatabase::open(location);
        QVERIFY2(viewed.ok(), qPrintable(viewed.error()));
        for (const QString& table : checked) {
            auto source = viewed->rows(table);
            QVERIFY2(source.ok(), qPrintable(source.error()));
            const QString path = folder.filePath(table + ".csv");
            const auto outcome = exportCsv(*source.value(), path);
            QVERIFY2(outcome.ok(), qPrintable(outcome.error()));
            // Tools is read with the five columns filled above, in that order, and Kinds with all
            // of its columns.
            const QString select =
                table == "Tools"
                    ? QStringLiteral(
                          "SELECT \"PartRef\", \"Description\", \"CostEach\", \"Quantity\", \"AllocatedQty\" "
                          "FROM \"Tools\"")
                    : QStringLiteral("SELECT * FROM %1").arg(table);
            // The expected bytes come from the same writer and cellText(), so a difference points
            // at how the row source reads the cells.
            const QByteArray expected = csvThroughQtSql(*db, select);
            QCOMPARE(folder.read(table + ".csv"), expected);
        }
        // The layout itself, whatever the engine.
        const QByteArray written = folder.read("Tools.csv");
        // Besides matching Qt SQL, fixed bytes pin the layout: quoted descriptions with doubled
        // marks, NULL as an empty cell between two commas, and numbers with no exponent.
        QVERIFY2(written.startsWith("DRILL 01.00 HSS,\"Jobber drill 1.0 mm, HSS\",1.17,33,3,\r\n"), written.constData());
        QVERIFY(written.contains("\"END \"\"long\"\"\",\"End mill \xc3\xb8" "3 mm, \"\"long\"\" series\",18.45,6,0,\r\n"));
        QVERIFY(written.contains("LINES,\"Unit 9\r\nRiverside\nlone\",0.1,-2.5,,\r\n"));
        QVERIFY(written.contains("EMPTY,,100000000000000000000,0.00000015,0.333333333333333,\r\n"));
        QVERIFY(written.contains("SPACES,  spaced  ,7,2,1,\r\n"));
        if (checked.contains("Kinds")) {
            const QByteArray kinds = folder.read("Kinds.csv");
            // The first two Kinds rows show the blob as hex, the smallest 64-bit integer written
            // whole, the quoted text with doubled marks, and the empty blob as an empty cell.
            QVERIFY2(kinds.startsWith("1,2.5,3,three,01AB,\r\ntext,7,-9223372036854775808,\"\xc3\xb8, \"\"\xc3\x97\"\"\",,\r\n"),
                     kinds.constData());
        }
    }

    // Exports the Tools table of an .mdb test file read through jetRowSource. Parsing the bytes
    // must give 57 rows, so no line break inside a cell was taken as the end of a row.
    void jetTableExport() {
        TestFolder folder;
        const QString jet = folder.copyTestData("jet/StoresJet4.mdb");
        auto source = jetRowSource(jet, "Tools");
        QVERIFY2(source.ok(), qPrintable(source.error()));
        const QString path = folder.filePath("Tools.csv");
        const auto outcome = exportCsv(*source.value(), path);
        QVERIFY2(outcome.ok(), qPrintable(outcome.error()));
        const QByteArray bytes = folder.read("Tools.csv");
        const Rows back = readCsv(bytes);
        QCOMPARE(back.size(), 57);
        QVERIFY(bytes.contains("DRILL 01.00 HSS,\"Jobber drill 1.0 mm, HSS\",1.17,33,3,\r\n"));
        QVERIFY(bytes.contains(
            QStringLiteral("ENDMILL 03 Z3 TiAlN,\"End mill ø3 mm, \"\"long\"\" series\",18.45,6,0,\r\n").toUtf8()));
        QVERIFY(bytes.contains("TAP M6 1.00 HSS-E,")); // its NULL AllocatedQty as an empty cell
        // A row that ends with 9.5 and 3, then a NULL shown as the empty cell before the final
        // comma.
        QVERIFY(bytes.contains(QStringLiteral(",9.5,3,,\r\n").toUtf8()));

        // A table with no records gives NoRecords and writes no file, as the in-memory source
        // does.
        auto empty = jetRowSource(folder.copyTestData("jet/testV1997.mdb"), "Table2");
        QVERIFY(empty.ok());
        QCOMPARE(*exportCsv(*empty.value(), folder.filePath("Table2.csv")), ExportOutcome::NoRecords);
        QVERIFY(!QFile::exists(folder.filePath("Table2.csv")));
    }
};

// Runs the slots with no GUI application object.
QTEST_GUILESS_MAIN(TestCsvExport)
#include "TestCsvExport.moc"
