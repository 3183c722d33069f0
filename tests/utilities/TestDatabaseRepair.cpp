/*
 * Tests repairStoresDatabase. It copies the file to a timestamped backup, leaves a sound file as
 * it is, and rebuilds a damaged one from the records it can still read, reporting what was lost or
 * refused. It gives up without touching anything when the file is locked or is not a stores
 * database. Helpers build a database with 3000 tools, wreck the one table leaf page holding a
 * chosen text, and inspect results over a separate connection.
 */
#include "db/DbTestSupport.h"
#include "db/StoresDatabase.h"
#include "db/TableCursor.h"
#include "support/TestFolder.h"
#include "tableview/ViewedDatabase.h"
#include "utilities/DatabaseRepair.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <algorithm>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

// A fixed repair time makes every backup name predictable; it appears in each name as a
// yyyyMMdd-hhmmss stamp.
const QDateTime repairTime(QDate(2026, 3, 14), QTime(14, 5, 9));
// Enough long rows to spread Tools over many pages, so wrecking one page loses only a small part
// of them.
constexpr int ToolCount = 3000;

// Checks rebuild this text from the number. The phrase "Tool 1500 with" occurs for i = 1500 only.
QString toolDescription(int i) {
    return QStringLiteral("Tool %1 with a description long enough to fill the pages of the file").arg(i);
}

// The folder's stores database with many tools (over many pages) and a few suppliers.
QString makeStoresDatabase(TestFolder& folder) {
    const QString path = folder.filePath("Stores.mdb"); // the folder's first start made it, empty
    // All inserts run in one transaction, and the first failing statement returns its error and
    // stops the filling.
    const Status filled = StoresDatabase::inTransaction(path, "Filling the tables", [&]() -> Status {
        QSqlQuery insert(*StoresDatabase::connection(path));
        insert.prepare("INSERT INTO Tools (PartRef, Description, CostEach, Quantity, AllocatedQty) "
                       "VALUES (?, ?, ?, ?, ?)");
        for (int i = 0; i < ToolCount; ++i) {
            // Zero-padded to five digits, so 7 gives T00007. Text order is then number order, and
            // mid(1).toInt() recovers the number.
            insert.addBindValue(QStringLiteral("T%1").arg(i, 5, 10, QLatin1Char('0')));
            insert.addBindValue(toolDescription(i));
            insert.addBindValue("2.5");
            insert.addBindValue(QString::number(i));
            insert.addBindValue("0");
            if (!insert.exec())
                return Status::failure(insert.lastError().text());
        }
        QSqlQuery supplier(*StoresDatabase::connection(path));
        for (int i = 0; i < 5; ++i) {
            if (!supplier.exec(
                    QStringLiteral("INSERT INTO Supplier (SupplierID, AddressLine1) VALUES ('S%1', 'Supplier %1')")
                        .arg(i)))
                return Status::failure(supplier.lastError().text());
        }
        return Status::success();
    });
    // Every test needs this file, so a failure ends the whole run rather than one test.
    if (!filled)
        qFatal("%s", qPrintable(filled.error()));
    if (Status closed = StoresDatabase::closeFile(path); !closed)
        qFatal("%s", qPrintable(closed.error()));
    return path;
}

// Overwrites the body of one table leaf page that holds the given text.
bool damagePageHolding(const QString& path, const QByteArray& text) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    // The page size is the big-endian 16-bit value at offsets 16 and 17 of an SQLite file header,
    // where 1 means 65536.
    int pageSize = (static_cast<uchar>(bytes[16]) << 8) | static_cast<uchar>(bytes[17]);
    if (pageSize == 1)
        pageSize = 65536;
    // Starts at the second page, so page 1 with the file header is never touched, and ignores a
    // partial page at the end. With 4096-byte pages it visits offsets 4096, 8192 and so on.
    for (qsizetype page = pageSize; page + pageSize <= bytes.size(); page += pageSize) {
        if (static_cast<uchar>(bytes[page]) != 0x0D)
            continue; // not a table leaf
        // Only the first leaf page holding the text is changed.
        if (bytes.mid(page, pageSize).indexOf(text) < 0)
            continue;
        // Byte 0, the page type, is kept, so the page still claims to be a table leaf. The rest is
        // overwritten by a pattern that varies with position.
        for (qsizetype i = page + 1; i < page + pageSize; ++i)
            bytes[i] = static_cast<char>(0xA5 ^ (i & 0xff));
        // The whole file is written back from offset 0, and a short write gives false.
        file.seek(0);
        return file.write(bytes) == bytes.size();
    }
    return false;
}

// Reads a query's rows as strings over its own connection, apart from the program's. A failing
// query yields no rows, which the expected lists then catch.
QList<QStringList> rows(const QString& path, const QString& sql) {
    QList<QStringList> result;
    const QString name = "inspect";
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(path);
        db.open();
        QSqlQuery query(db);
        query.exec(sql);
        while (query.next()) {
            QStringList row;
            for (int c = 0; c < query.record().count(); ++c)
                row.append(query.value(c).toString());
            result.append(row);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

// File names sorted by name, so two listings compare directly.
QStringList folderFiles(const TestFolder& folder) {
    return QDir(folder.path()).entryList(QDir::Files, QDir::Name);
}

} // namespace

class TestDatabaseRepair : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The backup name puts -backup- and the stamp before the extension. When that name is taken,
    // -2 is added after the stamp.
    void backupName() {
        QCOMPARE(repairBackupPath("/shop/Stores.mdb", repairTime),
                 QStringLiteral("/shop/Stores-backup-20260314-140509.mdb"));
        TestFolder folder;
        folder.write("Stores-backup-20260314-140509.mdb", "taken");
        QCOMPARE(repairBackupPath(folder.filePath("Stores.mdb"), repairTime),
                 folder.filePath("Stores-backup-20260314-140509-2.mdb"));
    }

    // A sound file is not rebuilt, yet the backup is still made and equals the file byte for byte.
    void healthyFile() {
        TestFolder folder;
        const QString path = makeStoresDatabase(folder);
        const QByteArray before = folder.read("Stores.mdb");
        const Result<RepairReport> report = repairStoresDatabase(path, repairTime);
        QVERIFY2(report.ok(), qPrintable(report.error()));
        QVERIFY(report->problems.isEmpty());
        QVERIFY(!report->rebuilt);
        QCOMPARE(report->backupPath, folder.filePath("Stores-backup-20260314-140509.mdb"));
        QCOMPARE(folder.read("Stores-backup-20260314-140509.mdb"), before);
        QCOMPARE(rows(path, "SELECT count(*) FROM Tools"), (QList<QStringList>{{"3000"}}));
        QCOMPARE(rows(path, "PRAGMA integrity_check"), (QList<QStringList>{{"ok"}}));
        QVERIFY(StoresDatabase::connection(path).ok()); // still a stores database the program opens
    }

    void damagedFileKeepsWhatCanBeRead() {
        TestFolder folder;
        const QString path = makeStoresDatabase(folder);
        QVERIFY(damagePageHolding(path, "Tool 1500 with"));
        const QByteArray damaged = folder.read("Stores.mdb");

        const Result<RepairReport> report = repairStoresDatabase(path, repairTime);
        QVERIFY2(report.ok(), qPrintable(report.error()));
        QVERIFY(report->rebuilt);
        // At least two problems are reported, and the list may exceed MaxReportedProblems by at
        // most three.
        QVERIFY(report->problems.size() >= 2);
        QVERIFY(report->problems.size() <= MaxReportedProblems + 3);
        for (const RepairProblem& problem : report->problems) {
            QVERIFY(problem.number > 0);
            QVERIFY(!problem.description.isEmpty());
        }
        // The rebuild is stated in the closing message, so no problem entry may mention it.
        for (const RepairProblem& problem : report->problems)
            QVERIFY2(!problem.description.contains("rebuilt"), qPrintable(problem.description));
        QVERIFY(report->refusedRecords.isEmpty());
        const QString closing = repairClosingMessage(*report);
        QVERIFY2(closing.startsWith("The database was damaged and has been rebuilt from the records that could "
                                    "still be read (Tools: "),
                 qPrintable(closing));
        // The empty IDFormat and OrderItems tables show 0, and all five suppliers survive.
        QVERIFY2(closing.contains(", IDFormat: 0, Supplier: 5, OrderItems: 0)."), qPrintable(closing));
        QVERIFY(closing.endsWith("The damaged file is kept as " + report->backupPath + "."));
        // The backup holds the damaged bytes, not a copy of the repaired file.
        QCOMPARE(folder.read("Stores-backup-20260314-140509.mdb"), damaged);

        // The repaired file is sound, holds the stores tables and every record off the damaged page.
        QCOMPARE(rows(path, "PRAGMA integrity_check"), (QList<QStringList>{{"ok"}}));
        const QList<QStringList> tools = rows(path, "SELECT PartRef, Description, Quantity FROM Tools ORDER BY rowid");
        // Only the rows on the wrecked page are lost, so the count is below 3000 but above 2900.
        QVERIFY2(tools.size() > ToolCount - 100 && tools.size() < ToolCount, qPrintable(QString::number(tools.size())));
        QCOMPARE(tools.first().at(0), QStringLiteral("T00000"));
        QCOMPARE(tools.last().at(0), QStringLiteral("T02999"));
        // Each surviving row keeps the values it was written with. Quantity was bound as i, so it
        // equals the number in PartRef.
        for (const QStringList& tool : tools) {
            const int i = tool.at(0).mid(1).toInt();
            QCOMPARE(tool.at(1), toolDescription(i));
            QCOMPARE(tool.at(2).toDouble(), double(i));
        }
        // Tool 1500 sat on the wrecked page and cannot come back.
        QVERIFY(!std::any_of(tools.begin(), tools.end(), [](const QStringList& t) { return t.at(0) == "T01500"; }));
        QCOMPARE(rows(path, "SELECT count(*) FROM Supplier"), (QList<QStringList>{{"5"}}));
        QVERIFY(StoresDatabase::connection(path).ok());
        const Result<ViewedDatabase> viewed = ViewedDatabase::open(path);
        QVERIFY(viewed.ok());
        QCOMPARE(viewed->tables, (QStringList{"IDFormat", "OrderItems", "Supplier", "Tools"}));
        // No work file named after the rebuild may remain.
        QVERIFY(!folderFiles(folder).contains("Stores.mdb.rebuilt"));
    }

    // A lock is not damage: the repair waits a short while, then stops and says so, and the other
    // program's transaction goes on undisturbed.
    void lockHeldByAnotherProgram_data() {
        // BEGIN IMMEDIATE takes a reserved lock that still lets others read, while BEGIN EXCLUSIVE
        // shuts out readers too. The repair must treat both as a lock, not as damage.
        QTest::addColumn<QString>("begin");
        QTest::newRow("being written") << "BEGIN IMMEDIATE";
        QTest::newRow("held exclusively") << "BEGIN EXCLUSIVE";
    }
    void lockHeldByAnotherProgram() {
        QFETCH(QString, begin);
        TestFolder folder;
        const QString path = makeStoresDatabase(folder);
        const QStringList filesBefore = folderFiles(folder);
        const QByteArray before = fileChecksum(path);
        OtherProgram other(path);
        // The other program's transaction stays open after run returns, so its lock is held while
        // the repair runs.
        QCOMPARE(other.run(begin + "; INSERT INTO Supplier (SupplierID) VALUES ('FROM THE OTHER');"), QString());

        QElapsedTimer waited;
        waited.start();
        const Result<RepairReport> report = repairStoresDatabase(path, repairTime);
        QVERIFY(!report);
        // The message speaks of a 5-second wait; the 60-second bound only catches a hang.
        QVERIFY(waited.elapsed() < 60000);
        QCOMPARE(report.error(), QStringLiteral("The stores database %1 is locked by another program, which is "
                                                "writing it or holds it open in a transaction; the lock was still "
                                                "there after 5 seconds. Nothing was repaired: repair it when the "
                                                "other program has finished.")
                                     .arg(path));
        // Neither the file nor the folder may change, so no backup is made.
        QCOMPARE(fileChecksum(path), before);
        QStringList filesNow = folderFiles(folder);
        filesNow.removeAll("Stores.mdb-journal"); // the other program's
        QCOMPARE(filesNow, filesBefore);

        // The other program can still commit, and its row lands in the file: 5 suppliers plus 1
        // makes 6.
        QCOMPARE(other.run("COMMIT; SELECT count(*) FROM Supplier;"), QStringLiteral("6"));
        QCOMPARE(rows(path, "SELECT count(*) FROM Supplier WHERE SupplierID = 'FROM THE OTHER'"),
                 (QList<QStringList>{{"1"}}));
    }

    void lockGivenBackWhileTheRepairWaits() {
        TestFolder folder;
        const QString path = makeStoresDatabase(folder);
        OtherProgram other(path);
        // Like any program that shares a file, the other one waits for a lock too.
        QCOMPARE(
            other.run(".timeout 5000\nBEGIN IMMEDIATE; INSERT INTO Supplier (SupplierID) VALUES ('FROM THE OTHER');"),
            QString());
        // This commits about a second later, inside the repair's five-second wait, so the repair
        // goes ahead. Both the file and the backup then hold all six suppliers.
        other.start(".shell sleep 1\nCOMMIT;");
        const Result<RepairReport> report = repairStoresDatabase(path, repairTime);
        QVERIFY2(report, qPrintable(report.error()));
        QVERIFY(report->problems.isEmpty());
        QCOMPARE(rows(path, "SELECT count(*) FROM Supplier"), (QList<QStringList>{{"6"}}));
        QCOMPARE(rows(report->backupPath, "SELECT count(*) FROM Supplier"), (QList<QStringList>{{"6"}}));
    }

    // Another program that has the file open while it is rebuilt goes on with the rebuilt file: its
    // later write lands in the stores database, not in a file renamed away under it.
    void anotherProgramKeepsWorkingOnTheRebuiltFile() {
        TestFolder folder;
        const QString path = makeStoresDatabase(folder);
        // The other program reads first, so it has the file open before the file is damaged and
        // rebuilt.
        OtherProgram other(path);
        QCOMPARE(other.run("SELECT count(*) FROM Supplier;"), QStringLiteral("5"));
        QVERIFY(damagePageHolding(path, "Tool 1500 with"));

        const Result<RepairReport> report = repairStoresDatabase(path, repairTime);
        QVERIFY2(report, qPrintable(report.error()));
        QVERIFY(report->rebuilt);
        // Its later insert and read reach the rebuilt file, where tool T00000 is found.
        QCOMPARE(other.run("INSERT INTO Supplier (SupplierID) VALUES ('AFTER THE REPAIR'); "
                           "SELECT count(*) FROM Tools WHERE PartRef = 'T00000';"),
                 QStringLiteral("1"));
        QCOMPARE(rows(path, "SELECT SupplierID FROM Supplier WHERE SupplierID = 'AFTER THE REPAIR'"),
                 (QList<QStringList>{{"AFTER THE REPAIR"}}));
        QCOMPARE(rows(path, "PRAGMA integrity_check"), (QList<QStringList>{{"ok"}}));
        QVERIFY(!QFileInfo::exists(path + "-journal"));
        QVERIFY(!folderFiles(folder).contains("Stores.mdb.rebuilt"));
    }

    // Records that can be read but that the rebuilt file refuses (a tool ID twice, which a damaged
    // index let in) are named by table and key, and stay in the backup.
    void recordsTheRebuiltFileRefusesAreNamed() {
        TestFolder folder;
        const QString path = makeStoresDatabase(folder);
        {
            OtherProgram other(path);
            // Dropping the index lets the duplicates in; the new index is not unique. The rebuilt
            // file refuses t02000 as well, so its PartRef uniqueness ignores letter case.
            QCOMPARE(other.run("DROP INDEX PartRef; "
                               "INSERT INTO Tools (PartRef, Description) VALUES ('T00010', 'the second T00010'); "
                               "INSERT INTO Tools (PartRef, Description) VALUES ('t02000', 'the second T02000'); "
                               "CREATE INDEX PartRef ON Tools (PartRef COLLATE NOCASE);"),
                     QString());
        }
        QVERIFY(damagePageHolding(path, "Tool 1500 with"));

        const Result<RepairReport> report = repairStoresDatabase(path, repairTime);
        QVERIFY2(report, qPrintable(report.error()));
        QVERIFY(report->rebuilt);
        QCOMPARE(report->refusedRecords,
                 (QStringList{"Tools: PartRef \"T00010\" (UNIQUE constraint failed: Tools.PartRef)",
                              "Tools: PartRef \"t02000\" (UNIQUE constraint failed: Tools.PartRef)"}));
        const QString closing = repairClosingMessage(*report);
        QVERIFY2(closing.endsWith("\rThese records could be read but the rebuilt file refused them; they are only in " +
                                  report->backupPath + ":\r" + report->refusedRecords.join('\r')),
                 qPrintable(closing));
        // The first record with each PartRef is kept. The later duplicates, with rowids above
        // 3000, exist only in the backup.
        QCOMPARE(rows(path, "SELECT Description FROM Tools WHERE PartRef IN ('T00010', 'T02000')"),
                 (QList<QStringList>{{toolDescription(10)}, {toolDescription(2000)}}));
        QCOMPARE(rows(report->backupPath, "SELECT Description FROM Tools WHERE rowid > 3000 ORDER BY rowid"),
                 (QList<QStringList>{{"the second T00010"}, {"the second T02000"}}));
    }

    void openCursorsStoreTheirEditsAndReopen() {
        TestFolder folder;
        const QString path = makeStoresDatabase(folder);
        // The cursor holds an unsaved edit of the first tool when the repair starts. Afterwards,
        // refresh shows that the edit was stored and that the cursor works on the repaired file.
        TableCursor tools("Tools");
        tools.setDatabaseName(path);
        QVERIFY(tools.refresh().ok());
        tools.setText("Description", "changed before the repair");
        QVERIFY(repairStoresDatabase(path, repairTime).ok());
        QVERIFY(tools.refresh().ok());
        QCOMPARE(tools.text("Description"), QStringLiteral("changed before the repair"));
        QCOMPARE(tools.text("PartRef"), QStringLiteral("T00000"));
    }

    void filesThatAreNotStoresDatabases_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("expected");
        // Each row pairs a case with a phrase the error must contain; the error must also name the
        // path.
        QTest::newRow("missing") << "missing"
                                 << "does not exist";
        QTest::newRow("Jet file") << "jet"
                                  << "Jet";
        QTest::newRow("text file") << "text"
                                   << "not a stores database";
        QTest::newRow("other SQLite file") << "sqlite"
                                           << "not a stores database";
    }
    void filesThatAreNotStoresDatabases() {
        QFETCH(QString, setup);
        QFETCH(QString, expected);
        TestFolder folder;
        const QString path = folder.filePath("Stores.mdb");
        // Removes the empty stores database made by the folder's first start; the missing case
        // adds nothing back.
        QVERIFY(QFile::remove(path)); // the one the first start made
        if (setup == "jet") {
            folder.copyTestData("jet/StoresJet4.mdb", "Stores.mdb");
        } else if (setup == "text") {
            folder.write("Stores.mdb", "PartRef,Description\r\n");
        } else if (setup == "sqlite") {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "other");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec("CREATE TABLE Recipes (Name TEXT)"));
            db.close();
            // Dropping the last handle before removeDatabase leaves the connection unused when it
            // is removed.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase("other");
        }
        const QStringList filesBefore = folderFiles(folder);
        const QByteArray bytesBefore = folder.read("Stores.mdb");
        const Result<RepairReport> report = repairStoresDatabase(path, repairTime);
        QVERIFY(!report.ok());
        QVERIFY2(report.error().contains(expected), qPrintable(report.error()));
        QVERIFY(report.error().contains(path));
        // A refused file gets no backup and keeps its bytes.
        QCOMPARE(folderFiles(folder), filesBefore);
        QCOMPARE(folder.read("Stores.mdb"), bytesBefore);
    }

    // The viewer opens the stores database as SQLite and the Jet copy as Jet, and both list the
    // same tables. A path with no file fails.
    void storesTablesOfTheViewer() {
        TestFolder folder;
        const QString path = makeStoresDatabase(folder);
        const Result<ViewedDatabase> viewed = ViewedDatabase::open(path);
        QVERIFY2(viewed.ok(), qPrintable(viewed.error()));
        QCOMPARE(viewed->kind, ViewedDatabase::Kind::Sqlite);
        QCOMPARE(viewed->tables, (QStringList{"IDFormat", "OrderItems", "Supplier", "Tools"}));
        const Result<ViewedDatabase> jet = ViewedDatabase::open(folder.copyTestData("jet/StoresJet4.mdb"));
        QVERIFY2(jet.ok(), qPrintable(jet.error()));
        QCOMPARE(jet->kind, ViewedDatabase::Kind::Jet);
        QCOMPARE(jet->tables, viewed->tables);
        QVERIFY(!ViewedDatabase::open(folder.filePath("none.db")).ok());
    }
};

QTEST_MAIN(TestDatabaseRepair)
#include "TestDatabaseRepair.moc"
