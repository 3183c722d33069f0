/*
 * Tests how the program copes with trouble between it and a running stores server: another
 * connection's row lock, refusals by SQLSTATE, change notices, a failed statement inside a
 * transaction, a halted and resumed cluster, commits that lose their connection, and a transaction
 * pooler. OtherProgram gives a second connection, apart from the program's shared one, to hold
 * locks and to read back what the server really stored. OwnCluster drives the server script so one
 * test can halt and resume a cluster no other test shares. loseCommitsOf arms a deferred trigger
 * after the window has read its list, and the window tests then compare the list, the fields and
 * the stored rows with what they were before. cleanupTestCase calls dropServerDatabases once every
 * test has run.
 */
#include "support/TestServer.h"
#include "support/WindowFixture.h"

#include "db/OpenDatabases.h"
#include "db/StoresChanges.h"
#include "db/StoresDatabase.h"
#include "db/StockMoves.h"
#include "db/TableCursor.h"
#include "db/ToolFigures.h"
#include "db/Transaction.h"
#include "engine/ChangeNotices.h"
#include "engine/Connections.h"
#include "engine/EngineErrors.h"
#include "ordering/OrderForm.h"
#include "receiving/ReceiveToolStock.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

// A connection of another program to the database at location, made as the program makes its own.
class OtherProgram {
public:
    // Construction does not fail: a refused open is kept for isOpen and openError, so each test
    // checks isOpen before running statements.
    explicit OtherProgram(const QString& location) : m_connection(PrivateConnection::toLocation(location)) {}
    bool isOpen() const { return m_connection->isOpen(); }
    QString openError() const { return m_connection->openError(); }
    // Empty when the statement ran, else the engine's words.
    QString exec(const QString& sql) {
        QSqlQuery query(m_connection->db());
        return query.exec(sql) ? QString() : query.lastError().text();
    }
    // Reads the first column of every row as text; a failed statement comes back as a one-item
    // list starting with "error: ", so a QCOMPARE against expected values fails and shows the
    // engine's message.
    QStringList column(const QString& sql) {
        QSqlQuery query(m_connection->db());
        if (!query.exec(sql))
            return {QStringLiteral("error: ") + query.lastError().text()};
        QStringList values;
        while (query.next())
            values.append(query.value(0).toString());
        return values;
    }

private:
    // Owned here, so the connection goes when this object goes out of scope at the end of a test.
    std::unique_ptr<PrivateConnection> m_connection;
};

// A cluster of the test's own, which it may stop and start again.
struct OwnCluster {
    // The server script is given this folder; it leaves the cluster's location in the file
    // "location", or, when it cannot start one, its reason in "unavailable".
    QTemporaryDir folder{QDir::tempPath() + QStringLiteral("/mw-XXXXXX")};
    QString location;
    // Read only when location is empty; the test skips with these words.
    QString unavailable;

    // Runs the script named at build time and blocks until it ends, returning its exit code; halt
    // and resume count only 0 as success.
    static int run(const char* action, const QString& path) {
        return QProcess::execute(QStringLiteral(MARROWICK_STORES_SERVER_SCRIPT), {QString::fromLatin1(action), path});
    }
    // The exit code of "start" is not checked: the cluster counts as running only if the location
    // file holds text.
    OwnCluster() {
        run("start", folder.path());
        QFile file(folder.filePath(QStringLiteral("location")));
        if (file.open(QIODevice::ReadOnly))
            location = QString::fromUtf8(file.readAll()).trimmed();
        QFile why(folder.filePath(QStringLiteral("unavailable")));
        if (location.isEmpty() && why.open(QIODevice::ReadOnly))
            unavailable = QString::fromUtf8(why.readAll()).trimmed();
    }
    // Runs before the QTemporaryDir member is destroyed, so the script still finds its folder when
    // it stops the cluster.
    ~OwnCluster() { run("stop", folder.path()); }
    bool halt() { return run("halt", folder.path()) == 0; }
    bool resume() { return run("resume", folder.path()) == 0; }
};

// Adds a record through a cursor of its own, as the program stores one.
void addRecord(const QString& location, const QString& table, const QList<QPair<QString, QString>>& fields) {
    TableCursor cursor(table);
    cursor.setDatabaseName(location);
    ToolRecords::keepStockHistory(cursor, StockMoves::Kind::BroughtAcross);
    // Each step runs only if the one before succeeded; the fields are set even after a failed
    // addNew, but the save is then skipped. Any failure ends the whole test program through
    // qFatal, since a QVERIFY here would only return from this helper.
    Status done = cursor.refresh();
    if (done)
        done = cursor.addNew();
    for (const auto& [field, text] : fields)
        cursor.setText(field, text);
    if (done)
        done = cursor.saveCurrentRecord();
    if (!done)
        qFatal("%s", qPrintable(done.error()));
}

// Texts of the window's lstOrderItems list, in the order shown.
QStringList entries(QWidget* window) {
    QStringList texts;
    auto* list = control<QListWidget>(window, "lstOrderItems");
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

QString field(QWidget* window, const char* name) {
    return control<QLineEdit>(window, name)->text();
}

// Makes every COMMIT of a transaction that changed the table lose its connection before the server stores
// it: a deferred trigger ends the server process at commit time, as a network cut or a server crash would.
QString loseCommitsOf(const QString& location, const QString& table, const QString& event) {
    // Returns empty when both statements ran, else the open error or the engine's words for the
    // first statement that failed.
    OtherProgram administrator(location);
    if (!administrator.isOpen())
        return administrator.openError();
    // pg_terminate_backend on the backend's own process id ends the session that is running the
    // trigger.
    const QString function =
        administrator.exec(QStringLiteral("CREATE FUNCTION lose_commit() RETURNS trigger LANGUAGE plpgsql AS "
                                          "$$ BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NULL; "
                                          "END $$"));
    // CREATE FUNCTION fails when lose_commit already exists, so this runs once per database.
    if (!function.isEmpty())
        return function;
    // A constraint trigger that is DEFERRABLE INITIALLY DEFERRED fires at COMMIT, so the INSERT or
    // UPDATE itself succeeds and only the commit loses its connection. The table name is put
    // inside double quotes, as the program's tables are named with mixed case.
    return administrator.exec(QStringLiteral("CREATE CONSTRAINT TRIGGER lose_commit AFTER %1 ON \"%2\" DEFERRABLE "
                                             "INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION lose_commit()")
                                  .arg(event, table));
}

} // namespace

class TestServerLife : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The payload is a table name, then a space, then a mark. With mark m1 the notice is the
    // program's own whatever its process id; a space with an empty mark is never its own; a
    // payload with no space is its own only when it came from this connection's process. For
    // example, "Tools" from another process id would not be own.
    void noticesTellTheirSender_data() {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("fromThisConnection");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("own");
        QTest::newRow("own mark") << "Tools m1" << true << "Tools" << true;
        QTest::newRow("own mark, a pooler's process id") << "Tools m1" << false << "Tools" << true;
        QTest::newRow("another mark, the same process id") << "OrderItems m2" << true << "OrderItems" << false;
        QTest::newRow("no mark: a connection not the program's") << "Tools " << true << "Tools" << false;
        QTest::newRow("a trigger older than the marks, this process") << "Tools" << true << "Tools" << true;
        QTest::newRow("a trigger older than the marks, another") << "Supplier" << false << "Supplier" << false;
    }
    void noticesTellTheirSender() {
        QFETCH(QString, payload);
        QFETCH(bool, fromThisConnection);
        QFETCH(QString, table);
        QFETCH(bool, own);
        // m1 is the program's own mark, which the rows above match or miss.
        const ChangeNotices::Notice notice = ChangeNotices::read(payload, fromThisConnection, QStringLiteral("m1"));
        QCOMPARE(notice.table, table);
        QCOMPARE(notice.own, own);
    }

    // Through a pooler too: the lock wait is a setting of the session, not a startup option it refuses.
    void bookingGivesUpOnAnotherConnectionsRowLock() {
        MARROWICK_SERVER_ONLY();
        WindowFixture f;
        // Tool T1 with quantity 5 and nothing allocated, as the check at the end reads back.
        f.addTool(QStringLiteral("T1"), QStringLiteral("Drill"), 2.5, 5, 0);
        const Result<QSqlDatabase> shared = StoresDatabase::connection(f.databasePath);
        QVERIFY2(shared.ok(), qPrintable(shared.error()));
        QSqlQuery setting(*shared);
        // The program's shared connection must already carry a 3 second lock_timeout; the plain
        // words for a lock timeout name those 3 seconds.
        QVERIFY(setting.exec(QStringLiteral("SHOW lock_timeout")) && setting.next());
        QCOMPARE(setting.value(0).toString(), QStringLiteral("3s"));
        // Releases the SHOW result before the connection is used for the booking.
        setting.finish();

        OtherProgram other(f.databasePath);
        QVERIFY2(other.isOpen(), qPrintable(other.openError()));
        // BEGIN with FOR UPDATE holds a row lock on T1 until the ROLLBACK below.
        QCOMPARE(other.exec(QStringLiteral("BEGIN")), QString());
        QCOMPARE(other.column(QStringLiteral("SELECT \"PartRef\" FROM \"Tools\" FOR UPDATE")), QStringList{"T1"});

        TableCursor tools(QStringLiteral("Tools"));
        tools.setDatabaseName(f.databasePath);
        QVERIFY(tools.refresh().ok());
        // Saving quantity 6 waits on the other connection's lock, and the 3 second lock_timeout
        // ends the wait with an error instead of hanging the test.
        const Status booked = StoresDatabase::inTransaction(f.databasePath, QStringLiteral("Booking"), [&] {
            tools.setText("Quantity", QStringLiteral("6"));
            return tools.saveCurrentRecord();
        });
        QVERIFY(!booked.ok());
        QCOMPARE(EngineErrors::meaningOf(booked.code()), EngineError::Busy);
        QCOMPARE(other.exec(QStringLiteral("ROLLBACK")), QString());
        // Still 5, not 6: the refused booking stored nothing even after the lock was released.
        QCOMPARE(other.column(QStringLiteral("SELECT \"Quantity\" FROM \"Tools\"")), QStringList{"5"});
    }

    // What the server refuses is said in plain words, one sentence by meaning, with the server's own reason
    // folded onto one line after it.
    void refusalsInPlainWords_data() {
        // Each row gives a SQLSTATE and the words that must open the message. Several states share
        // "the records are busy"; only the lock timeout row adds the 3 seconds, and the "other"
        // row expects the server's own message first.
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("words");
        QTest::newRow("lock timeout") << "55P03" << "the records are busy: another program held them longer than 3 seconds";
        QTest::newRow("serialization") << "40001" << "the records are busy";
        QTest::newRow("deadlock") << "40P01" << "the records are busy";
        QTest::newRow("read-only transaction") << "25006" << "the stores database takes no changes here";
        QTest::newRow("right missing") << "42501" << "the stores database takes no changes here";
        QTest::newRow("disk full") << "53100" << "the disk is full";
        QTest::newRow("other") << "22023" << "refused for a test";
    }
    void refusalsInPlainWords() {
        MARROWICK_SERVER_ONLY();
        QFETCH(QString, state);
        QFETCH(QString, words);
        WindowFixture f;
        const std::unique_ptr<PrivateConnection> connection = PrivateConnection::toLocation(f.databasePath);
        QVERIFY2(connection->isOpen(), qPrintable(connection->openError()));
        QSqlQuery query(connection->db());
        // The server's answer as it comes for that state, with the detail and hint lines libpq adds.
        QVERIFY(!query.exec(QStringLiteral("DO $$ BEGIN RAISE EXCEPTION 'refused for a test' USING ERRCODE = '%1', "
                                           "DETAIL = 'a detail', HINT = 'a hint'; END $$")
                                .arg(state)));
        const QString said = EngineErrors::plainWords(query.lastError());
        // Words first, then the server's reason on the same line, with no line break and no bare
        // leading colon.
        QVERIFY2(said.startsWith(words), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("refused for a test")), qPrintable(said));
        QVERIFY2(!said.contains(QLatin1Char('\n')) && !said.startsWith(QLatin1Char(':')), qPrintable(said));
    }

    // Behind a pooler the server process id a notice comes with is not the program's own connection's.
    void ownNoticesArePassedOver() {
        MARROWICK_SERVER_ONLY();
        WindowFixture f;
        // Opens the program's connection first, so the tool added next goes through it rather than
        // through a connection opened later.
        QVERIFY(StoresDatabase::connection(f.databasePath).ok());
        // Each signal carries the table name as its second argument.
        QSignalSpy heard(&StoresChanges::notices(), &StoresChanges::changedElsewhere);
        f.addTool(QStringLiteral("OWN"));
        OtherProgram other(f.databasePath);
        QVERIFY2(other.isOpen(), qPrintable(other.openError()));
        QCOMPARE(other.exec(QStringLiteral("INSERT INTO \"Supplier\" (\"SupplierID\") VALUES ('ELSEWHERE')")),
                 QString());
        // Notices come in the order their transactions were stored: the program's own came first.
        QTRY_COMPARE(heard.count(), 1);
        // The one notice heard is the other connection's Supplier insert; the program's own OWN
        // tool was passed over.
        QCOMPARE(heard.first().at(1).toString(), QStringLiteral("Supplier"));
    }

    void probeInsideAnAbortedTransactionKeepsTheConnection() {
        MARROWICK_SERVER_ONLY();
        WindowFixture f;
        const Result<std::shared_ptr<OpenDatabases::OpenDatabase>> file =
            OpenDatabases::open(f.databasePath, StoresDatabase::Check::StoresSchema);
        QVERIFY2(file.ok(), qPrintable(file.error()));
        // An epoch that is unchanged at the end shows the connection was kept rather than opened
        // again.
        const quint64 epoch = (*file)->connectionEpoch;
        {
            Transaction change(f.databasePath, QStringLiteral("Checking"));
            QVERIFY(change.started().ok());
            QSqlQuery failing((*file)->database());
            // The error leaves the open transaction aborted; later statements on it fail until it
            // ends.
            QVERIFY(!failing.exec(QStringLiteral("SELECT no_such_field FROM \"Tools\"")));
            const QSqlError error = failing.lastError();
            // An error from a bad column is not a lost connection, so recovery returns empty and
            // the database stays open.
            QVERIFY(OpenDatabases::stillConnected(**file, error));
            QCOMPARE(OpenDatabases::recoverConnection(**file, error), QString());
            QVERIFY((*file)->database().isOpen());
        }
        // After the Transaction goes out of scope, the same connection still takes an ordinary
        // insert.
        QCOMPARE((*file)->connectionEpoch, epoch);
        f.addTool(QStringLiteral("AFTER"));
    }

    // The receipt fails while the server is away, and so does the window's reading of the list after it;
    // the first receipt once the server runs again is stored.
    void firstReceiptAfterTheServerCameBackGoesAhead() {
        MARROWICK_SERVER_ONLY();
        // Skipped behind a pooler, as the skip message says.
        if (pooledRun())
            QSKIP("a pooler waits before logging in again to a server that refused it; the restart is tried "
                  "on a connection to the server itself");
        // Declared before the fixture, so the fixture is destroyed first and the cluster is
        // stopped last.
        OwnCluster cluster;
        if (cluster.location.isEmpty())
            QSKIP(qPrintable(cluster.unavailable));
        QVERIFY(StoresDatabase::create(cluster.location).ok());
        // Stock 5 and an order line of 4 outstanding; receiving 3 should give 5 + 3 = 8 in stock
        // and 4 - 3 = 1 outstanding.
        addRecord(cluster.location, QStringLiteral("Tools"),
                  {{"PartRef", "T1"}, {"Quantity", "5"}, {"AllocatedQty", "0"}, {"CostEach", "2"}});
        addRecord(cluster.location, QStringLiteral("OrderItems"),
                  {{"OrderItemsId", "ORD1"},
                   {"PartRef", "T1"},
                   {"Quantity", "4"},
                   {"OutstandingQuantity", "4"},
                   {"UnitValue", "2"},
                   {"Comment", "first"}});

        WindowFixture f;
        f.setDatabaseLocation(cluster.location);
        auto* window = f.show<ReceiveToolStock>();
        f.answerInputs({QStringLiteral("ORD1")});
        WindowFixture::click(window, "cmdAddFind");
        QCOMPARE(entries(window).size(), 1);
        WindowFixture::choose(window, "lstOrderItems", entries(window).first());
        WindowFixture::type(window, "txtQuantityx", QStringLiteral("3"));

        // The server is halted between choosing the line and clicking, so the receipt is the first
        // statement to meet it.
        QVERIFY(cluster.halt());
        WindowFixture::click(window, "cmdUpdateToolStock");
        // One message for the one click, in plain words: no empty reason, no raw aborted transaction.
        QCOMPARE(f.messages().size(), 1);
        QVERIFY2(f.messages().first().contains(QStringLiteral("connection")), qPrintable(f.messages().join('\n')));
        QVERIFY2(!f.messages().first().contains(QStringLiteral(": ;")) &&
                     !f.messages().first().contains(QStringLiteral("current transaction is aborted")),
                 qPrintable(f.messages().first()));
        QVERIFY(cluster.resume());

        // The second click must add no message, since the receipt goes through once the server
        // runs again.
        const qsizetype before = f.messages().size();
        WindowFixture::click(window, "cmdUpdateToolStock");
        QVERIFY2(f.messages().size() == before, qPrintable(f.messages().mid(before).join('\n')));
        OtherProgram check(cluster.location);
        // 8 and 1 show exactly one receipt of 3 was stored, not none and not two.
        QCOMPARE(check.column(QStringLiteral("SELECT \"Quantity\" FROM \"Tools\"")), QStringList{"8"});
        QCOMPARE(check.column(QStringLiteral("SELECT \"OutstandingQuantity\" FROM \"OrderItems\"")), QStringList{"1"});
        // Closed here, while the cluster still runs; OwnCluster stops it later.
        QVERIFY(StoresDatabase::closeFile(cluster.location).ok());
    }

    void orderFormAfterALostCommitShowsWhatIsStored() {
        MARROWICK_SERVER_ONLY();
        WindowFixture f;
        f.addTool(QStringLiteral("T1"), QStringLiteral("Drill"), 2.5, 5, 0);
        // One line on order PO-7 for 2 of T1, which must be all that is stored at the end.
        f.addOrderLine({"PO-7", "T1", 2, {}, "kept", 2.5, "01/03/2026", "W12", {}});
        auto* window = f.show<OrderForm>();
        f.answerInputs({QStringLiteral("PO-7")});
        WindowFixture::click(window, "cmdAddFind");
        const QStringList stored = entries(window);
        QCOMPARE(stored.size(), 1);
        // Armed only after the list was read, so the fixture's own inserts were committed
        // normally.
        QCOMPARE(loseCommitsOf(f.databasePath, QStringLiteral("OrderItems"), QStringLiteral("INSERT")), QString());

        WindowFixture::choose(window, "lstStock", QStringLiteral("T1"));
        control<QLineEdit>(window, "txtRqDatex")->setText(QStringLiteral("W12"));
        control<QLineEdit>(window, "txtQuantityx")->setText(QStringLiteral("3"));
        // Answers Ok to a message the click raises.
        f.answerMessages({MessageAnswer::Ok});
        // Adding the line inserts into OrderItems, and the trigger cuts that commit.
        WindowFixture::click(window, "datAddLine");

        const QStringList said = f.messages();
        // The program cannot tell whether a commit that lost its connection was stored, and says
        // so before showing the list again from the database.
        QVERIFY2(said.join('\n').contains(QStringLiteral("not known whether")), qPrintable(said.join('\n')));
        QVERIFY2(said.last().contains(QStringLiteral("shown again")), qPrintable(said.join('\n')));
        // The list matches what was read before, and the typed quantity and part are cleared.
        QCOMPARE(entries(window), stored);
        QCOMPARE(field(window, "txtQuantityx"), QString());
        QCOMPARE(field(window, "txtPartRefx"), QString());
        OtherProgram check(f.databasePath);
        // One row and nothing allocated: the lost commit stored neither the new line nor its
        // allocation.
        QCOMPARE(check.column(QStringLiteral("SELECT count(*) FROM \"OrderItems\"")), QStringList{"1"});
        QCOMPARE(check.column(QStringLiteral("SELECT \"AllocatedQty\" FROM \"Tools\"")), QStringList{"0"});
    }

    void receivingAfterALostCommitShowsWhatIsStored() {
        MARROWICK_SERVER_ONLY();
        WindowFixture f;
        f.addTool(QStringLiteral("T1"), QStringLiteral("Drill"), 2.5, 5, 0);
        f.addOrderLine({"ORD1", "T1", 4, {}, "first", 2.5, "01/03/2026", "", {}});
        auto* window = f.show<ReceiveToolStock>();
        f.answerInputs({QStringLiteral("ORD1")});
        WindowFixture::click(window, "cmdAddFind");
        const QStringList stored = entries(window);
        QCOMPARE(stored.size(), 1);
        // Armed on UPDATE, so receiving, which updates the order line, loses its commit.
        QCOMPARE(loseCommitsOf(f.databasePath, QStringLiteral("OrderItems"), QStringLiteral("UPDATE")), QString());

        WindowFixture::choose(window, "lstOrderItems", stored.first());
        WindowFixture::type(window, "txtQuantityx", QStringLiteral("3"));
        WindowFixture::click(window, "cmdUpdateToolStock");

        const QStringList said = f.messages();
        QVERIFY2(said.join('\n').contains(QStringLiteral("not known whether")), qPrintable(said.join('\n')));
        QVERIFY2(said.last().contains(QStringLiteral("shown again")), qPrintable(said.join('\n')));
        // The list is the stored one and the typed quantity is cleared.
        QCOMPARE(entries(window), stored);
        QCOMPARE(field(window, "txtQuantityx"), QString());
        OtherProgram check(f.databasePath);
        // Stock is still 5, so the lost receipt of 3 was not stored.
        QCOMPARE(check.column(QStringLiteral("SELECT \"Quantity\" FROM \"Tools\"")), QStringList{"5"});
    }

    void transactionPoolingIsRefusedSayingWhatToSet() {
        MARROWICK_SERVER_ONLY();
        const QString location = freshServerDatabase();
        QVERIFY(!location.isEmpty());
        QVERIFY(StoresDatabase::create(location).ok());
        // A pooled location in front of the fresh database, or empty when no such pooler runs.
        const QString pooled = transactionPooledLocation(location);
        if (pooled.isEmpty())
            QSKIP("no pooler in transaction pooling runs in front of the cluster");
        const Result<QSqlDatabase> opened = StoresDatabase::connection(pooled);
        // The program refuses a transaction pooler and names the pool_mode = session setting in
        // its error.
        QVERIFY(!opened.ok());
        QVERIFY2(opened.error().contains(QStringLiteral("pool_mode = session")), qPrintable(opened.error()));
    }

    void cleanupTestCase() { dropServerDatabases(); }
};

QTEST_MAIN(TestServerLife)
#include "TestServerLife.moc"
