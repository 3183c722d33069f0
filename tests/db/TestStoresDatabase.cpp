/*
 * Checks the stores database file from the outside: a fresh program folder must hold a SQLite file
 * with the expected tables, indexes, field types and journal mode, and creation must happen only
 * where it is asked for. Spoilt, foreign, truncated, read-only or locked files must be refused
 * with a readable reason and left byte for byte as they were. Further tests cover rolling back a
 * writer killed inside its transaction, one shared connection per file, all-or-nothing work
 * through inTransaction, and closeFile storing pending cursor edits before it closes the cursors.
 * The helpers build altered copies with raw SQL and hold the file from a separate sqlite3 shell
 * process.
 */
#include "DbTestSupport.h"

#include "db/Schema.h"
#include "db/StoresDatabase.h"
#include "db/TableCursor.h"
#include "settings/ProgramFolder.h"
#include "settings/SettingsFile.h"
#include "support/TestFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

// A SQLite file with the stores tables, less what the given statements drop.
void makeStoresLike(const TestFolder& folder, const QString& name, const QStringList& changes) {
    // create refuses a file that already exists, as the end of
    // createDefaultOnlyAtTheDefaultLocation shows, so any earlier copy is removed first; the
    // changes are then applied straight to the file with rawExec, not through StoresDatabase.
    QFile::remove(folder.filePath(name));
    QVERIFY(StoresDatabase::create(folder.filePath(name)));
    rawExec(folder.filePath(name), changes);
}

// Another program holding the file, as the sqlite3 shell does inside a transaction.
class LockingProcess {
public:
    LockingProcess(const QString& path, const QString& begin) {
        // Without the shell the locked cases cannot be built, so the whole run stops rather than
        // passing those rows untested.
        const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        if (shell.isEmpty())
            qFatal("the sqlite3 shell is needed to lock a database from another process");
        m_process.start(shell, {path});
        m_process.waitForStarted();
        // The begin statement is followed by a read of sqlite_master, so the shell touches the
        // file inside its transaction, and then by .print held, so the constructor can tell that
        // both statements have run before it returns.
        m_process.write((begin + QStringLiteral(";\nSELECT count(*) FROM sqlite_master;\n.print held\n")).toUtf8());
        // Each chunk of output is read once and searched for the marker; the loop ends on the
        // marker or when five seconds pass with no new output, so a shell that never answers
        // cannot hang the test.
        while (!m_process.readAllStandardOutput().contains("held") && m_process.waitForReadyRead(5000)) {
        }
    }
    // Rolling back and quitting releases the lock; closing the write channel gives the shell end
    // of input, and the bounded wait keeps a stuck shell from blocking the next test row.
    ~LockingProcess() {
        m_process.write("ROLLBACK;\n.quit\n");
        m_process.closeWriteChannel();
        m_process.waitForFinished(5000);
    }

private:
    // The shell process, and with it the lock, lives exactly as long as this object.
    QProcess m_process;
};

} // namespace

class TestStoresDatabase : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstStartCreatesTheStoresDatabase() {
        // A fresh TestFolder already holds Stores.mdb, as the first check confirms, so this test
        // inspects what the program made on its own.
        TestFolder folder;
        const QString path = folder.filePath(QStringLiteral("Stores.mdb"));
        QVERIFY(QFileInfo::exists(path));
        // The first 16 bytes are the SQLite file header with its closing NUL, so the file is a
        // SQLite database whatever its .mdb name suggests.
        QCOMPARE(folder.read(QStringLiteral("Stores.mdb")).left(16), QByteArray("SQLite format 3\0", 16));
        // sqlite_sequence is the engine's own table of AUTOINCREMENT counters, so it is left out
        // and only the program's four tables are compared, in name order.
        QCOMPARE(rawLines(path, "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence' "
                                "ORDER BY name"),
                 QStringList({"IDFormat", "OrderItems", "Supplier", "Tools"}));
        // Each named index on its field, unique except the order lines'.
        const QList<QVariantList> indexes = rawRows(
            path, "SELECT m.name, m.tbl_name, i.name, l.\"unique\" FROM sqlite_master m, pragma_index_info(m.name) i, "
                  "pragma_index_list(m.tbl_name) l WHERE m.type = 'index' AND l.name = m.name ORDER BY m.name");
        // The join gives one row per indexed field of each index, so exactly four rows means four
        // indexes of one field each.
        QCOMPARE(indexes.size(), 4);
        // Each string is index name, table, field and the unique flag, in the name order of the
        // query; only OrderItemsID may hold duplicates, since many order lines share one list.
        const QStringList expected{"FormatID IDFormat FormatID 1", "OrderItemsID OrderItems OrderItemsId 0",
                                   "PartRef Tools PartRef 1", "SupplierID Supplier SupplierID 1"};
        for (int i = 0; i < 4; ++i) {
            QStringList parts;
            for (const QVariant& value : indexes.at(i))
                parts.append(value.toString());
            QCOMPARE(parts.join(' '), expected.at(i));
        }
        // In delete mode the rollback journal is a separate file removed at the end of each
        // transaction, which is why no -journal file may be left at the end of this test.
        QCOMPARE(rawLines(path, "PRAGMA journal_mode"), QStringList{"delete"});
        // Cost is declared REAL so it reads back as a number, and the order line date is declared
        // TEXT.
        QCOMPARE(rawLines(path, "SELECT type FROM pragma_table_info('Tools') WHERE name = 'CostEach'"),
                 QStringList{"REAL"});
        QCOMPARE(rawLines(path, "SELECT type FROM pragma_table_info('OrderItems') WHERE name = 'Date'"),
                 QStringList{"TEXT"});
        QVERIFY(!QFileInfo::exists(path + "-journal"));
    }

    void createDefaultOnlyAtTheDefaultLocation() {
        TestFolder folder;
        ProgramFolder program(folder.path());
        const QByteArray before = fileChecksum(folder.filePath("Stores.mdb"));
        // Stores.mdb already exists, so success here must come with an unchanged checksum: an
        // existing file is left alone.
        QVERIFY(StoresDatabase::createDefaultIfMissing(program)); // exists: left alone
        QCOMPARE(fileChecksum(folder.filePath("Stores.mdb")), before);

        // The settings file now names Other.mdb, so the stores location is no longer the default
        // one.
        QVERIFY(SettingsFile::replace(folder.filePath("StoresPos.ini"), {"Other.mdb"}));
        QFile::remove(folder.filePath("Stores.mdb"));
        // Still success, yet neither Other.mdb nor the removed Stores.mdb appears: only the
        // default location is ever made.
        QVERIFY(StoresDatabase::createDefaultIfMissing(program)); // a location elsewhere: nothing created
        QVERIFY(!QFileInfo::exists(folder.filePath("Other.mdb")));
        QVERIFY(!QFileInfo::exists(folder.filePath("Stores.mdb")));

        QVERIFY(StoresDatabase::create(folder.filePath("Made.mdb")));
        // A second create on the same path must refuse rather than overwrite, with a reason that
        // mentions that the file exists.
        const Status again = StoresDatabase::create(folder.filePath("Made.mdb"));
        QVERIFY(!again);
        QVERIFY(again.error().contains("exists"));
    }

    void badFilesAreReportedAndLeftUnchanged_data() {
        // Each row names how the file is spoilt and a phrase its error must hold; the two locking
        // rows expect the same phrase though one shell takes an exclusive lock and the other only
        // a reserved one.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem");
        QTest::newRow("missing") << "missing" << "the file does not exist";
        QTest::newRow("empty") << "empty" << "not a database file";
        QTest::newRow("text file") << "text" << "it is not a database file";
        QTest::newRow("Jet file") << "jet" << "it is a Jet (Access) database file";
        QTest::newRow("truncated") << "truncated"
                                   << "database disk image is malformed";
        QTest::newRow("lacking a table") << "no table" << "it has no table Supplier";
        QTest::newRow("lacking a field") << "no field" << "its table OrderItems has no field UnitValue";
        QTest::newRow("read-only") << "read-only" << "the file is read-only";
        QTest::newRow("locked") << "locked" << "it is locked by another program";
        QTest::newRow("being written") << "being written" << "it is locked by another program";
    }
    void badFilesAreReportedAndLeftUnchanged() {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        TestFolder folder;
        // Kept as a variable because the Jet row replaces it with the path of the copied test
        // file.
        QString path = folder.filePath("Bad.mdb");
        // Held only for the two locking rows, and released before the final checks so that the
        // shell's rollback has finished when the file is compared.
        std::unique_ptr<LockingProcess> locker;
        // The missing row matches no branch, so Bad.mdb is never written.
        if (kind == "empty") {
            folder.write("Bad.mdb", QByteArray());
        } else if (kind == "text") {
            folder.write("Bad.mdb", "PartRef,Description\r\nDRILL 6,Drill\r\n");
        } else if (kind == "jet") {
            path = folder.copyTestData("jet/StoresJet4.mdb", "Bad.mdb");
        } else if (kind == "truncated") {
            // 500 tools each with a 200-character hex description, randomblob(100) written in hex,
            // spread the table over many pages, so halving the file's size cuts off pages it still
            // needs.
            makeStoresLike(folder, "Bad.mdb",
                           {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                            "INSERT INTO Tools (PartRef, Description) SELECT 'T' || i, hex(randomblob(100)) FROM n"});
            QFile file(path);
            QVERIFY(file.resize(file.size() / 2));
        } else if (kind == "no table") {
            makeStoresLike(folder, "Bad.mdb", {"DROP TABLE \"Supplier\""});
        } else if (kind == "no field") {
            makeStoresLike(folder, "Bad.mdb", {"ALTER TABLE \"OrderItems\" DROP COLUMN \"UnitValue\""});
        } else if (kind == "read-only") {
            makeStoresLike(folder, "Bad.mdb", {});
            // Only read permissions are left, for owner, group and others alike.
            QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        } else if (kind == "locked" || kind == "being written") {
            makeStoresLike(folder, "Bad.mdb", {});
            locker = std::make_unique<LockingProcess>(path, kind == "locked" ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE");
        }
        // Taken after the file is built and locked, so the later comparison measures only what the
        // two open attempts did.
        const QByteArray before = fileChecksum(path);

        const Result<QSqlDatabase> opened = StoresDatabase::connection(path);
        QVERIFY(!opened);
        // The expected text is rebuilt from the actual error's own tail after the first ": ", so
        // this compares only the fixed prefix with the path; the check after it looks for the
        // row's reason.
        QCOMPARE(opened.error(), QStringLiteral("Cannot open the stores database %1: ").arg(path) +
                                     opened.error().mid(opened.error().indexOf(": ") + 2));
        QVERIFY2(opened.error().contains(problem), qPrintable(opened.error()));

        // A cursor on the same file must fail too, and be left closed, at end of table and with
        // empty field text rather than half open.
        TableCursor cursor(Schema::Tools::Table);
        cursor.setDatabaseName(path);
        const Status refreshed = cursor.refresh();
        QVERIFY(!refreshed);
        QVERIFY(!cursor.isOpen());
        QVERIFY(cursor.eof());
        QCOMPARE(cursor.text(Schema::Tools::PartRef), QString());

        // Releasing the lock first lets the shell roll back and quit, so the checksum and the
        // journal check see the file as any later opener would.
        locker.reset();
        QCOMPARE(fileChecksum(path), before);
        QVERIFY(!QFileInfo::exists(path + "-journal"));
    }

    // A writer killed inside its transaction leaves its changes half in the file and the old pages in a
    // hot journal; opening must roll them back as the engine does, not refuse the file.
    void interruptedWriterIsRolledBack() {
        // Ends with the file exactly as it was last committed, showing that the hot journal was
        // played back rather than refused or ignored.
        TestFolder folder;
        const QString path = folder.filePath("Stores.mdb");
        // Opened once by the program, as a file in use has been (so that opening it adds nothing).
        QVERIFY(StoresDatabase::connection(path));
        QVERIFY(StoresDatabase::closeFile(path));
        // 2000 tools make the later update touch many pages, and the one supplier gives the DELETE
        // something to remove.
        rawExec(path, {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                       "INSERT INTO Tools (PartRef, Description, Quantity) "
                       "SELECT 'T' || i, 'Tool ' || i, i FROM n",
                       "INSERT INTO Supplier (SupplierID) VALUES ('ACME')"});
        // The committed state; after the rollback the file must match this checksum exactly.
        const QByteArray committed = fileChecksum(path);
        // killWriterHalfWay must report success, and the changed checksum after it shows the
        // killed writer left its pages in the file.
        QVERIFY(
            killWriterHalfWay(path, {"UPDATE Tools SET Description = hex(randomblob(300))", "DELETE FROM Supplier"}));
        QVERIFY(fileChecksum(path) != committed); // the killed writer's pages reached the file

        // A file that cannot be written cannot be rolled back: refused, naming the journal, unchanged.
        const QFile::Permissions permissions = QFile::permissions(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        const QByteArray halfWay = fileChecksum(path);
        // Even the loosest check refuses, because playing back the journal would mean writing a
        // read-only file; the error names the journal so the user can find it.
        const Result<QSqlDatabase> readOnly = StoresDatabase::connection(path, StoresDatabase::Check::AnySqlite);
        QVERIFY(!readOnly);
        QVERIFY2(readOnly.error().contains(path + "-journal"), qPrintable(readOnly.error()));
        // The refused open must not have touched the half-written file.
        QCOMPARE(fileChecksum(path), halfWay);
        // Write permission is given back so the next open can roll back.
        QFile::setPermissions(path, permissions);

        // The default open plays the journal back; the checksum, the missing journal and the
        // integrity check show it did so fully.
        const Result<QSqlDatabase> opened = StoresDatabase::connection(path);
        QVERIFY2(opened, qPrintable(opened.error()));
        QCOMPARE(fileChecksum(path), committed);
        QVERIFY(!QFileInfo::exists(path + "-journal"));
        TableCursor tools(Schema::Tools::Table);
        tools.setDatabaseName(path);
        QVERIFY(tools.refresh());
        // The first tool still reads "Tool 1", so the random-text UPDATE was undone, and ACME
        // below shows the DELETE was undone too.
        QCOMPARE(tools.text(Schema::Tools::Description), QString("Tool 1"));
        QCOMPARE(rawLines(path, "PRAGMA integrity_check"), QStringList{"ok"});
        QCOMPARE(rawLines(path, "SELECT SupplierID FROM Supplier"), QStringList{"ACME"});
        QVERIFY(StoresDatabase::closeFile(path));
    }

    void oneConnectionPerFile() {
        TestFolder folder;
        const QString path = folder.filePath("Stores.mdb");
        {
            const Result<QSqlDatabase> first = StoresDatabase::connection(path);
            // The same file written with "/./" must reuse the first connection, so connections are
            // matched by file and not by the text of the path.
            const Result<QSqlDatabase> second = StoresDatabase::connection(folder.path() + "/./Stores.mdb");
            QVERIFY2(first, qPrintable(first.error()));
            QVERIFY(second);
            QCOMPARE(first->connectionName(), second->connectionName());
            QSqlQuery query(*first);
            QVERIFY(query.exec("PRAGMA synchronous") && query.next());
            // The shared connection is set to FULL sync, the engine's value 2.
            QCOMPARE(query.value(0).toInt(), 2); // FULL
        }
        QVERIFY(StoresDatabase::closeFile(path));
        // After closeFile no Qt SQL connection named after the file is left.
        QVERIFY(QSqlDatabase::connectionNames().filter("Stores.mdb").isEmpty());
    }

    void transactionKeepsAllOrNothing() {
        TestFolder folder;
        const QString path = folder.filePath("Stores.mdb");
        // Two tools, so the handler can store an edit of DRILL 6 by moving on to TAP M8 before it
        // fails.
        rawExec(path, {"INSERT INTO Tools (PartRef, Quantity) VALUES ('DRILL 6', 10)",
                       "INSERT INTO Tools (PartRef, Quantity) VALUES ('TAP M8', 4)"});
        TableCursor tools(Schema::Tools::Table);
        tools.setDatabaseName(path);
        QVERIFY(tools.refresh());

        // A handler's second change fails: the first is undone too.
        const Status failed = StoresDatabase::inTransaction(path, "Adding the order line", [&] {
            tools.setText(Schema::Tools::Quantity, "3");
            if (Status moved = tools.moveNext(); !moved)
                return moved;
            if (Status added = tools.addNew(); !added)
                return added;
            tools.setText(Schema::Tools::PartRef, "drill 6"); // the unique index refuses it
            return tools.saveCurrentRecord();
        });
        QVERIFY(!failed);
        // The given activity heads the error as "<activity> failed: ", and the engine's reason
        // after it names the Tools table.
        QVERIFY2(failed.error().startsWith("Adding the order line failed: "), qPrintable(failed.error()));
        QVERIFY(failed.error().contains("Tools"));
        // Quantity is REAL, so the concatenation reads 10.0 and 4.0; both are as before and no
        // third row was added.
        QCOMPARE(rawLines(path, "SELECT PartRef || '=' || Quantity FROM Tools ORDER BY rowid"),
                 QStringList({"DRILL 6=10.0", "TAP M8=4.0"}));
        // The cursor shows the file as it is after the rollback.
        QVERIFY(tools.deleteCurrent().ok()); // drops the refused new record
        QVERIFY(tools.moveFirst());
        QCOMPARE(tools.text(Schema::Tools::Quantity), "10");

        // A failing handler without an engine error is rolled back as well, and an engine error in a
        // plain statement is reported, not swallowed.
        const Status refused = StoresDatabase::inTransaction(path, "Booking the receipt", [&]() -> Status {
            tools.setText(Schema::Tools::Quantity, "99");
            if (Status stored = tools.saveCurrentRecord(); !stored)
                return stored;
            // The file's single connection is the one the transaction runs on, so the failing
            // statement runs inside it.
            QSqlQuery query(*StoresDatabase::connection(path));
            if (!query.exec("UPDATE NoSuchTable SET x = 1"))
                return Status::failure("the statement was refused");
            return Status::success();
        });
        QCOMPARE(refused.error(), QString("Booking the receipt failed: the statement was refused"));
        // The 99 the handler stored is gone, so a handler's own failure rolls back as an engine
        // error does.
        QCOMPARE(rawLines(path, "SELECT Quantity FROM Tools WHERE PartRef = 'DRILL 6'"), QStringList{"10"});

        // A handler that only edits and moves commits: moveNext stores 12 and the file keeps it.
        const Status stored = StoresDatabase::inTransaction(path, "Booking the receipt", [&]() -> Status {
            tools.setText(Schema::Tools::Quantity, "12");
            return tools.moveNext();
        });
        QVERIFY2(stored, qPrintable(stored.error()));
        QCOMPARE(rawLines(path, "SELECT Quantity FROM Tools WHERE PartRef = 'DRILL 6'"), QStringList{"12"});
    }

    void closeFileStoresAndClosesEveryCursor() {
        TestFolder folder;
        const QString path = folder.filePath("Stores.mdb");
        rawExec(path, {"INSERT INTO Supplier (SupplierID) VALUES ('ACME')"});
        TableCursor suppliers(Schema::Supplier::Table);
        TableCursor tools(Schema::Tools::Table);
        for (TableCursor* cursor : {&suppliers, &tools}) {
            cursor->setDatabaseName(path);
            QVERIFY(cursor->refresh());
        }
        // An edit typed but not stored, left pending on the suppliers cursor.
        suppliers.setText(Schema::Supplier::Telephone, "0123 456");
        // closeFile must store that pending telephone before it closes both cursors.
        QVERIFY(StoresDatabase::closeFile(path));
        QVERIFY(!suppliers.isOpen());
        QVERIFY(!tools.isOpen());
        // The stored text is exactly what was typed, space included.
        QCOMPARE(rawLines(path, "SELECT Telephone FROM Supplier"), QStringList{"0123 456"});
        // The file can now be replaced whole; the next refresh opens what is there.
        QVERIFY(QFile::remove(path));
        QVERIFY(StoresDatabase::create(path));
        // With every cursor closed the file was removed and made anew, and a refresh opens the
        // new, empty file at end of table.
        QVERIFY(suppliers.refresh());
        QVERIFY(suppliers.eof());
    }
};

QTEST_GUILESS_MAIN(TestStoresDatabase)
#include "TestStoresDatabase.moc"
