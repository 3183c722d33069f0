/*
 * Tests DatabaseCopy, which copies a stores database from one location, a file or a server, to
 * another and reports the rows it copied per table. makeStoresFile builds a source through the
 * booking layer. contents() reads every stores and history row with its record id as text that
 * reads the same on either engine, and the tests compare source and target through it. File cases
 * cover copies into a new file, refusals that leave the target unchanged, and the command line.
 * Server cases cover a round trip, a history started by the copy, a refused NUL text and a target
 * that already holds records.
 */
#include "counting/StockCounts.h"
#include "db/OrderLines.h"
#include "db/Schema.h"
#include "db/StockMoves.h"
#include "db/StoresDatabase.h"
#include "db/TableCursor.h"
#include "engine/Connections.h"
#include "engine/ServerLocation.h"
#include "jet/JetWorker.h"
#include "ordering/OrderLineBooking.h"
#include "receiving/ReceiptBooking.h"
#include "transfer/DatabaseCopy.h"

#include "db/DbTestSupport.h"
#include "support/TestFolder.h"
#include "support/TestServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

// Tools with gaps in their record ids, texts with quotes, commas and letters beyond ASCII, numbers with
// every digit, empty fields; a line and a receipt booked on them, so the history holds moves and lines.
void makeStoresFile(const QString& path, bool withHistory) {
    // Rows go in with explicit rowids, so Tools has ids 3, 7 and 12, with gaps. The texts hold
    // commas, quotation marks, doubled single quotes and non-ASCII letters, and
    // 0.30000000000000004 needs all 17 digits to survive.
    BookingFile file(
        {"INSERT INTO \"Tools\" (rowid, \"PartRef\", \"Description\", \"CostEach\", \"Quantity\", \"AllocatedQty\") "
         "VALUES (3, 'DRILL 6', 'Drill, 6 mm \"HSS\" ''long''', 2.35, 10, 2), "
         "(7, 'tap m8', 'Gewindebohrer Größe M8', NULL, 0.1, NULL), "
         "(12, 'REAMER', NULL, 0.30000000000000004, 3, 0)",
         "INSERT INTO \"OrderItems\" (rowid, \"OrderItemsId\", \"Date\", \"PartRef\", \"Quantity\", "
         "\"OutstandingQuantity\", \"UnitValue\", \"Comment\") "
         "VALUES (5, 'PO-1', '01/02/2024', 'DRILL 6', 4, 4, 2.5, 'ALLOCATED ')",
         "INSERT INTO \"Supplier\" (rowid, \"SupplierID\", \"Group\", \"AddressLine1\") VALUES "
         "(2, 'ACME', 'Cutting', 'Unit 4, Mill Lane')",
         "INSERT INTO \"IDFormat\" (rowid, \"FormatID\", \"Word2\", \"DescWord1\") "
         "VALUES (9, 'DRILL', 'DIA', 'Drill')"},
        BookingFile::Where::File);
    // With history, an order line PO-2 is added for REAMER and a receipt for DRILL 6 is stored
    // against PO-1, so OrderItems holds two lines and the history holds their moves.
    if (withHistory) {
        OrderLine entered;
        entered.orderItemsId = "PO-2";
        entered.partRef = "REAMER";
        entered.quantity = "5";
        entered.unitValue = "1.25";
        const Result<OrderLineBooking::Booked> booked = OrderLineBooking::addLine(*file.tools, *file.orderItems, entered);
        // A failed QVERIFY returns only from this helper; the calling test goes on but is already
        // marked failed. The booking must also come back with no refusal.
        QVERIFY2(booked && booked->refusal.isEmpty(), qPrintable(booked.error()));
        const Result<ReceiptBooking::Stored> stored =
            ReceiptBooking::store(*file.tools, *file.orderItems, ReceiptEntry{"DRILL 6", "3", "2.75", QString(), "PO-1"});
        QVERIFY2(stored && stored->refusal.isEmpty(), qPrintable(stored.error()));
        // A bin, and a stock count started with one tool counted.
        QVERIFY(StockCounts::setBin(file.path, "DRILL 6", "A-01").ok());
        // Starts a count with an empty filter text; its countId is needed to enter REAMER's
        // counted 4.
        const Result<StockCounts::Started> started = StockCounts::start(file.path, QString(), StockCounts::FilterBy::ToolId);
        QVERIFY2(started && started->refusal.isEmpty(), qPrintable(started.error()));
        const Result<QString> counted = StockCounts::enterCounted(file.path, started->countId, "REAMER", 4.0);
        // The returned text is taken as success only when it is empty.
        QVERIFY2(counted && counted->isEmpty(), qPrintable(counted.error()));
    }
    // Both cursors are released and the file is closed before its bytes are copied to path, so the
    // copy is taken from the closed file.
    file.tools.reset();
    file.orderItems.reset();
    QVERIFY(StoresDatabase::closeFile(file.path).ok());
    QVERIFY(QFile::copy(file.path, path));
}

// 17 significant digits tell every double apart, so 0.30000000000000004 and 0.3 give different
// texts. NULL gets its own marker, so it differs from an empty text.
QString cell(const QVariant& value) {
    if (value.isNull())
        return QStringLiteral("NULL");
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 17);
    return value.toString();
}

// Every row of the stores tables and the history of the database at location (a file or a server), with
// their record ids, as lines of text that read the same on either engine.
QStringList contents(const QString& location) {
    // Each table is read as rowid followed by its schema fields in schema order, sorted by rowid,
    // so both engines give the same lines whatever column order their tables have.
    QStringList lines;
    const std::unique_ptr<PrivateConnection> connection = PrivateConnection::toLocation(location);
    // A failure to open or read becomes a single line, so a comparison against another location's
    // contents fails and shows the reason.
    if (!connection->isOpen())
        return {QStringLiteral("cannot open: ") + connection->openError()};
    QStringList selects;
    for (const Schema::TableSpec& table : Schema::storesTables()) {
        QStringList fields{QStringLiteral("rowid")};
        for (const Schema::FieldSpec& field : table.fields)
            fields.append(quoteIdentifier(field.name));
        selects.append(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                           .arg(fields.join(", "), quoteIdentifier(table.name)));
    }
    // History tables are read only where they exist; .value() takes the flag out of the Result.
    if (StockMoves::exists(connection->db()).value()) {
        selects.append("SELECT * FROM StockMoves ORDER BY MoveId");
        selects.append("SELECT * FROM StockMoveLines ORDER BY MoveId, OrderLineId");
    }
    if (StockCounts::exists(connection->db()).value()) {
        selects.append("SELECT PartRef, Bin FROM ToolBins ORDER BY PartRef");
        selects.append("SELECT * FROM StockCounts ORDER BY CountId");
        selects.append("SELECT * FROM StockCountLines ORDER BY CountId, PartRef");
    }
    for (const QString& select : selects) {
        QSqlQuery query(connection->db());
        if (!query.exec(select))
            return {QStringLiteral("cannot read: ") + query.lastError().text()};
        // Each SELECT is itself added as a line, so rows cannot shift from one table to another
        // and still compare equal.
        lines.append(select);
        while (query.next()) {
            QStringList row;
            for (int c = 0; c < query.record().count(); ++c)
                row.append(cell(query.value(c)));
            lines.append(row.join('|'));
        }
    }
    return lines;
}

QStringList folderListing(const QString& path) {
    // Hidden files are listed too, sorted by name, so any extra file left beside the target shows
    // up.
    return QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Builds the expected report through reportText itself, so the tests check the table names, counts
// and order rather than the wording.
QString report(const QList<std::pair<const char*, int>>& counts) {
    QList<TableRows> tables;
    for (const auto& [table, rows] : counts)
        tables.append({QString::fromLatin1(table), rows});
    return DatabaseCopy::reportText(tables);
}

} // namespace

class TestDatabaseCopy : public QObject {
    Q_OBJECT

    // The file cases run in the plain run only.
    static bool fileCasesSkipped() { return serverRun(); }

private Q_SLOTS:
    // Drops the server databases the slots made, once after all of them have run.
    void cleanupTestCase() { dropServerDatabases(); }

    // Into a new file: every row with its record id, the history when the source has one, nothing left
    // beside the target.
    void copiesIntoANewFile_data() {
        QTest::addColumn<QString>("source"); // "stores", "stores without history" or a Jet test file
        QTest::addColumn<QString>("report");
        // With history, the report lists OrderItems with PO-1 plus the booked PO-2, along with the
        // moves, move line, bin, count and counted lines. Without history, only the four stores
        // tables appear.
        QTest::newRow("stores file") << "stores"
                                     << report({{"Tools", 3}, {"IDFormat", 1}, {"Supplier", 1}, {"OrderItems", 2},
                                                {"StockMoves", 5}, {"StockMoveLines", 1}, {"ToolBins", 1},
                                                {"StockCounts", 1}, {"StockCountLines", 3}});
        QTest::newRow("stores file without history")
            << "stores without history" << report({{"Tools", 3}, {"IDFormat", 1}, {"Supplier", 1}, {"OrderItems", 1}});
        // The .mdb source holds no history, yet its report lists 57 moves for its 57 tools and
        // empty tables for the rest.
        QTest::newRow("Jet file") << "jet/StoresJet4.mdb"
                                  << report({{"Tools", 57}, {"IDFormat", 6}, {"Supplier", 30}, {"OrderItems", 55},
                                             {"StockMoves", 57}, {"StockMoveLines", 0}, {"ToolBins", 0},
                                             {"StockCounts", 0}, {"StockCountLines", 0}});
    }
    void copiesIntoANewFile() {
        if (fileCasesSkipped())
            QSKIP("file cases run in the plain run");
        QFETCH(QString, source);
        QFETCH(QString, report);
        QTemporaryDir folder;
        // Test data files are copied in as Old.mdb; built sources are made as Source.mdb.
        const QString from = folder.filePath(source.startsWith("jet/") ? "Old.mdb" : "Source.mdb");
        if (source.startsWith("jet/"))
            QVERIFY(QFile::copy(testDataPath(source), from));
        else
            makeStoresFile(from, source == "stores");
        const QString target = folder.filePath("Target.mdb");

        const Result<QList<TableRows>> copied = DatabaseCopy::copy(from, target);
        QVERIFY2(copied.ok(), qPrintable(copied.error()));
        QCOMPARE(DatabaseCopy::reportText(*copied), report);
        // Only the source and Target.mdb may be left in the folder.
        QCOMPARE(folderListing(folder.path()), (QStringList{QFileInfo(from).fileName(), "Target.mdb"}));
        QVERIFY(StoresDatabase::connection(target).ok());
        // Row-by-row equality, record ids included, is checked only for built sources; the .mdb
        // copy is judged by its report.
        if (!source.startsWith("jet/"))
            QCOMPARE(contents(target), contents(from));
        // Wherever moves were copied or started, they must agree with the tools' figures.
        if (report.contains("StockMoves")) {
            const QStringList outOfStep = historyOutOfStep(target);
            QVERIFY2(outOfStep.isEmpty(), qPrintable(outOfStep.join('\n')));
        }
        QVERIFY(StoresDatabase::closeFile(target).ok());
    }

    // A refused copy names source and target and why, and leaves the target as it was.
    void refusesAndLeavesTheTarget_data() {
        QTest::addColumn<QString>("source"); // what the source file holds
        QTest::addColumn<bool>("targetExists");
        QTest::addColumn<QString>("reason");
        // Each case gives the text the error must contain. An empty source name means no source
        // file is made at all.
        QTest::newRow("target exists") << "stores" << true << "the target file exists";
        QTest::newRow("no source") << "" << false << "the source file does not exist";
        QTest::newRow("not a database") << "text" << false << "is not a stores database";
        QTest::newRow("no stores tables") << "other tables" << false << "it has no table Tools";
        QTest::newRow("a field the stores tables do not keep")
            << "extra field" << false << "table Tools has fields the stores tables do not keep (Bin)";
        QTest::newRow("a Jet file without the stores tables") << "jet/testV1997.mdb" << false << "has no table Tools";
    }
    void refusesAndLeavesTheTarget() {
        if (fileCasesSkipped())
            QSKIP("file cases run in the plain run");
        QFETCH(QString, source);
        QFETCH(bool, targetExists);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        const QString from = folder.filePath("Source.mdb");
        if (source.startsWith("jet/")) {
            QVERIFY(QFile::copy(testDataPath(source), from));
        } else if (source == "stores" || source == "extra field") {
            makeStoresFile(from, false);
            // A valid stores file that gains a Bin column in Tools, which the stores schema does
            // not hold.
            if (source == "extra field")
                rawExec(from, {"ALTER TABLE \"Tools\" ADD COLUMN Bin TEXT"});
        } else if (source == "text") {
            // A plain comma-separated text under the .mdb name.
            QFile file(from);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("PartRef,Quantity\nDRILL 6,10\n");
        } else if (source == "other tables") {
            rawExec(from, {"CREATE TABLE Parts (Name TEXT)"});
        }
        const QString target = folder.filePath("Target.mdb");
        // The existing target is a copy of a valid source, so the refusal can only come from the
        // target being there.
        if (targetExists)
            QVERIFY(QFile::copy(from, target));
        // The checksum and the listing taken before the copy must be unchanged afterwards, whether
        // or not the target existed.
        const QByteArray before = fileChecksum(target);
        const QStringList listing = folderListing(folder.path());

        const Result<QList<TableRows>> copied = DatabaseCopy::copy(from, target);
        QVERIFY(!copied.ok());
        // Every refusal starts with both paths in native separators, followed by the reason.
        QVERIFY2(copied.error().startsWith(QStringLiteral("Cannot copy the stores database %1 to %2: ")
                                               .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(target))),
                 qPrintable(copied.error()));
        QVERIFY2(copied.error().contains(reason), qPrintable(copied.error()));
        QCOMPARE(fileChecksum(target), before);
        QCOMPARE(folderListing(folder.path()), listing);
    }

    // The command line prints the rows per table and exits 0; a refusal goes to stderr with a non-zero exit.
    void commandLine() {
        if (fileCasesSkipped())
            QSKIP("file cases run in the plain run");
        QTemporaryDir folder;
        const QString from = folder.filePath("Source.mdb");
        makeStoresFile(from, true);
        const QString target = folder.filePath("Target.mdb");
        // The first run makes the target, exits 0 and prints the report on stdout. The second run
        // finds the target already there, so it must exit 1 with the reason on stderr and nothing
        // on stdout.
        for (const int expected : {0, 1}) {
            QProcess program;
            program.start(programPath(), {"--copy-database", from, target});
            // The program gets up to 60 seconds to finish.
            QVERIFY(program.waitForFinished(60000));
            QCOMPARE(program.exitCode(), expected);
            if (expected == 0) {
                QCOMPARE(QString::fromLocal8Bit(program.readAllStandardOutput()),
                         report({{"Tools", 3}, {"IDFormat", 1}, {"Supplier", 1}, {"OrderItems", 2},
                                 {"StockMoves", 5}, {"StockMoveLines", 1}, {"ToolBins", 1},
                                 {"StockCounts", 1}, {"StockCountLines", 3}}) +
                             '\n');
            } else {
                QVERIFY(program.readAllStandardOutput().isEmpty());
                QVERIFY(QString::fromLocal8Bit(program.readAllStandardError()).contains("the target file exists"));
            }
        }
    }

    // File → server → file gives the same rows, ids and history; the server numbers new records after the
    // highest ids copied.
    void roundTripThroughTheServer() {
        MARROWICK_SERVER_ONLY();
        QTemporaryDir folder;
        const QString from = folder.filePath("Source.mdb");
        makeStoresFile(from, true);
        const QString server = freshServerDatabase();
        QVERIFY(!server.isEmpty());

        const Result<QList<TableRows>> up = DatabaseCopy::copy(from, server);
        QVERIFY2(up.ok(), qPrintable(up.error()));
        const QString back = folder.filePath("Back.mdb");
        const Result<QList<TableRows>> down = DatabaseCopy::copy(server, back);
        QVERIFY2(down.ok(), qPrintable(down.error()));
        // Both directions must report the same counts, and all three locations must hold the same
        // rows.
        QCOMPARE(DatabaseCopy::reportText(*down), DatabaseCopy::reportText(*up));
        const QStringList original = contents(from);
        QCOMPARE(contents(server), original);
        QCOMPARE(contents(back), original);

        const std::unique_ptr<PrivateConnection> connection = PrivateConnection::toLocation(server);
        QSqlQuery query(connection->db());
        // The highest Tools rowid copied is 12 (ids 3, 7 and 12), so the server must number the
        // next record 13.
        QVERIFY(query.exec("INSERT INTO \"Tools\" (\"PartRef\") VALUES ('NEW') RETURNING rowid") && query.next());
        QCOMPARE(query.value(0).toLongLong(), 13);
        StockMove move;
        move.kind = StockMoves::Kind::Typed;
        move.partRef = "NEW";
        move.quantityChange = 1;
        // Five moves were copied, so the next move gets id 6.
        const Result<qint64> recorded = StockMoves::record(connection->db(), move);
        QVERIFY2(recorded.ok(), qPrintable(recorded.error()));
        QCOMPARE(*recorded, 6);
    }

    // A source without a history gives the server one "brought across" move per tool, in step with the
    // figures; the empty stores tables of a database made before are filled as they are.
    void historyStartsOnTheServer() {
        MARROWICK_SERVER_ONLY();
        QTemporaryDir folder;
        const QString empty = folder.filePath("Empty.mdb");
        // Copying an empty stores file first leaves the server with empty stores tables; the
        // second copy must still be accepted into them.
        QVERIFY(StoresDatabase::create(empty).ok());
        const QString from = folder.filePath("Source.mdb");
        makeStoresFile(from, false);
        const QString server = freshServerDatabase();
        QVERIFY(!server.isEmpty());
        const Result<QList<TableRows>> tables = DatabaseCopy::copy(empty, server);
        QVERIFY2(tables.ok(), qPrintable(tables.error()));

        const Result<QList<TableRows>> copied = DatabaseCopy::copy(from, server);
        QVERIFY2(copied.ok(), qPrintable(copied.error()));
        // Without a source history the copy starts one: three tools give three moves, reported
        // under their own heading.
        QCOMPARE(DatabaseCopy::reportText(*copied),
                 report({{"Tools", 3}, {"IDFormat", 1}, {"Supplier", 1}, {"OrderItems", 1},
                         {"StockMoves (started by the copy: one \"brought across\" move per tool)", 3}}));
        const QString back = folder.filePath("Back.mdb");
        QVERIFY(DatabaseCopy::copy(server, back).ok());
        // The moves follow tool record order 3, 7 and 12.
        QCOMPARE(rawLines(back, "SELECT Kind, PartRef FROM StockMoves ORDER BY MoveId"),
                 (QStringList{"brought across|DRILL 6", "brought across|tap m8", "brought across|REAMER"}));
        const QStringList outOfStep = historyOutOfStep(back);
        QVERIFY2(outOfStep.isEmpty(), qPrintable(outOfStep.join('\n')));
    }

    // A text the server cannot keep (a NUL character, which a file keeps) refuses the copy, naming the table,
    // the record and the field, and leaves the target as it was.
    void textTheServerCannotKeepIsNamed() {
        MARROWICK_SERVER_ONLY();
        QTemporaryDir folder;
        const QString from = folder.filePath("Source.mdb");
        makeStoresFile(from, true);
        {
            const std::unique_ptr<PrivateConnection> file = PrivateConnection::toLocation(from);
            QSqlQuery query(file->db());
            QVERIFY(query.exec("UPDATE \"Supplier\" SET \"AddressLine1\" = 'Unit 4' || char(0) || 'x' WHERE rowid = 2"));
        }
        const QString server = freshServerDatabase();
        QVERIFY(!server.isEmpty());
        // The server's rows before the copy, compared afterwards: the refused copy must leave
        // nothing on the server.
        const QStringList before = contents(server);
        const Result<QList<TableRows>> copied = DatabaseCopy::copy(from, server);
        QVERIFY(!copied.ok());
        QVERIFY2(copied.error().contains("the record 2 of the table Supplier holds the NUL character") &&
                     copied.error().contains("in its field AddressLine1"),
                 qPrintable(copied.error()));
        QCOMPARE(contents(server), before);
    }

    // A server database holding stores records is refused, and keeps every row.
    void serverTargetWithRowsIsRefused() {
        MARROWICK_SERVER_ONLY();
        QTemporaryDir folder;
        const QString from = folder.filePath("Source.mdb");
        makeStoresFile(from, true);
        const QString server = freshServerDatabase();
        QVERIFY(!server.isEmpty());
        // The first copy fills the server; the second must be refused because Tools now holds
        // records.
        QVERIFY(DatabaseCopy::copy(from, server).ok());
        const QStringList before = contents(server);

        const Result<QList<TableRows>> again = DatabaseCopy::copy(from, server);
        QVERIFY(!again.ok());
        QVERIFY2(again.error().contains("the target's table Tools holds records"), qPrintable(again.error()));
        // The message shows the server location in its display form.
        QVERIFY2(again.error().contains(ServerLocation::shown(server)), qPrintable(again.error()));
        QCOMPARE(contents(server), before);
    }
};

QTEST_MAIN(TestDatabaseCopy)
#include "TestDatabaseCopy.moc"
