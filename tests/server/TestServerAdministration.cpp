/*
 * Runs the stores program against PostgreSQL servers in three ways. Two throwaway clusters of the
 * test's own show that bookings follow whichever server takes writes after one is stopped. Roles
 * with rights withheld show that the connection names each missing right when it opens. A server
 * check is run before and after the amcheck extension exists. The helpers create databases and
 * roles as postgres through separate named connections; roles, being cluster-wide, are collected
 * in m_roles and dropped in cleanupTestCase.
 */
#include "db/DbTestSupport.h"
#include "db/Schema.h"
#include "db/StockMoves.h"
#include "db/StoresDatabase.h"
#include "db/TableCursor.h"
#include "db/ToolFigures.h"
#include "support/TestServer.h"
#include "utilities/ServerDatabaseCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

// Runs statements as postgres on the database a location names, each on its own (CREATE DATABASE and
// CREATE ROLE do not run inside a transaction). Empty on success, else the first error.
QString asAdministrator(const QString& location, const QStringList& statements) {
    // The counter gives each call its own connection name, so calls never share or replace a
    // registered connection.
    static int serial = 0;
    const QString name = QStringLiteral("test-admin-%1").arg(++serial);
    QString failure;
    {
        const QUrl url(location);
        const QUrlQuery items(url);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(items.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded));
        // The port comes from the location's query items; a location without one gives 0.
        db.setPort(items.queryItemValue(QStringLiteral("port")).toInt());
        db.setUserName(QStringLiteral("postgres"));
        // The URL path is "/name"; mid(1) drops the slash to leave the database name.
        db.setDatabaseName(url.path().mid(1));
        if (!db.open()) {
            failure = db.lastError().text();
        } else {
            QSqlQuery query(db);
            for (const QString& statement : statements) {
                // Statements run one by one outside any transaction, so those before a failure
                // stay applied.
                if (!query.exec(statement)) {
                    failure = statement + QStringLiteral(": ") + query.lastError().text();
                    break;
                }
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return failure;
}

// The location of another database (or user) on the same server.
QString withDatabase(const QString& location, const QString& database, const QString& user = QString()) {
    QUrl url(location);
    // Only the path and, when given, the user change; host, port and the other query items stay as
    // in location.
    url.setPath(QLatin1Char('/') + database);
    if (!user.isEmpty())
        url.setUserName(user);
    return url.toString();
}

// A throwaway cluster of the test's own, in a temporary folder, that the test may stop.
struct OwnCluster {
    // The XXXXXX is filled in by QTemporaryDir, so each cluster gets its own new folder.
    QTemporaryDir folder{QDir::tempPath() + QStringLiteral("/mw-XXXXXX")};
    QString location; // its postgres database; empty when no cluster could be had
    QString unavailable;

    static QString script() { return QStringLiteral(MARROWICK_STORES_SERVER_SCRIPT); }
    void start() {
        // The script reports through files in the folder: "location" on success, otherwise
        // "unavailable" with the reason.
        QProcess::execute(script(), {QStringLiteral("start"), folder.path()});
        QFile file(folder.filePath(QStringLiteral("location")));
        if (file.open(QIODevice::ReadOnly))
            location = QString::fromUtf8(file.readAll()).trimmed();
        QFile why(folder.filePath(QStringLiteral("unavailable")));
        // The reason is read only when no location was written.
        if (location.isEmpty() && why.open(QIODevice::ReadOnly))
            unavailable = QString::fromUtf8(why.readAll()).trimmed();
    }
    void stop() { QProcess::execute(script(), {QStringLiteral("stop"), folder.path()}); }
    // Stopping in the destructor ends the cluster even when a QVERIFY or QSKIP returns from the
    // test early.
    ~OwnCluster() { stop(); }
    // The host is decoded fully so that the value can be put into another location's host list.
    QString host() const { return QUrlQuery(QUrl(location)).queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded); }
    QString port() const { return QUrlQuery(QUrl(location)).queryItemValue(QStringLiteral("port")); }
};

// A stores database named stores on the cluster holding one tool with 5 in stock; its location.
QString storesOn(const OwnCluster& cluster) {
    // qFatal is used because this helper returns a location and cannot use QVERIFY; a failure here
    // ends the whole test run.
    const QString failure = asAdministrator(cluster.location, {QStringLiteral("CREATE DATABASE stores")});
    if (!failure.isEmpty())
        qFatal("%s", qPrintable(failure));
    const QString stores = withDatabase(cluster.location, QStringLiteral("stores"));
    if (Status created = StoresDatabase::create(stores); !created)
        qFatal("%s", qPrintable(created.error()));
    // One tool, DRILL 5, with 5 in stock: the known figure that later checks compare to.
    rawExec(stores, {QStringLiteral("INSERT INTO \"Tools\" (\"PartRef\", \"Quantity\") VALUES ('DRILL 5', 5)")});
    return stores;
}

QString quantityOn(const QString& stores) {
    // Every tool row is joined by commas; with the one tool from storesOn this is a single figure
    // such as "7".
    return rawLines(stores, QStringLiteral("SELECT \"Quantity\" FROM \"Tools\"")).join(QLatin1Char(','));
}

QString movesOn(const QString& stores) {
    // Moves of kind "brought across" are left out, so only moves made by the test's own saves
    // show, as "kind|change".
    return rawLines(stores, QStringLiteral("SELECT Kind, QuantityChange FROM StockMoves WHERE Kind <> "
                                           "'brought across' ORDER BY MoveId"))
        .join(QLatin1Char(','));
}

} // namespace

class TestServerAdministration : public QObject {
    Q_OBJECT

private slots:
    void bookingsFollowTheServerThatTakesWrites_data();
    void bookingsFollowTheServerThatTakesWrites();
    void missingRightsAreNamedAtOpening_data();
    void missingRightsAreNamedAtOpening();
    void repairOnAServerOnlyChecks();
    void cleanupTestCase();

private:
    // Roles created by any test, dropped once all tests have run.
    QStringList m_roles;
};

void TestServerAdministration::bookingsFollowTheServerThatTakesWrites_data() {
    QTest::addColumn<bool>("insideBooking");
    QTest::addColumn<QString>("said");
    // Lost between two actions: the failing one finds out and connects again at once.
    QTest::newRow("between actions") << false
                                     << QStringLiteral("the connection to the server was lost; it has been made "
                                                       "again, so the next action goes ahead");
    // Lost in the middle of a booking: the rest of it must not run on a new connection on its own.
    QTest::newRow("inside a booking") << true
                                      << QStringLiteral("the connection to the server was lost, so nothing of this "
                                                        "change was stored; the next action connects again");
}

void TestServerAdministration::bookingsFollowTheServerThatTakesWrites() {
    MARROWICK_SERVER_ONLY();
    QFETCH(bool, insideBooking);
    QFETCH(QString, said);
    // Both clusters are independent, not replicas, so a figure written on one never shows on the
    // other.
    OwnCluster first, second;
    first.start();
    second.start();
    if (first.location.isEmpty() || second.location.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no clusters of its own: ") + first.unavailable + second.unavailable));
    const QString storesFirst = storesOn(first);
    const QString storesSecond = storesOn(second);
    // The client library takes the first host that answers and takes writes.
    const QString location = QStringLiteral("postgresql://postgres@/stores?host=%1,%2&port=%3,%4"
                                            "&target_session_attrs=read-write")
                                 .arg(first.host(), second.host(), first.port(), second.port());

    {
        TableCursor tools(QString::fromLatin1(Schema::Tools::Table));
        tools.setDatabaseName(location);
        ToolRecords::keepStockHistory(tools, StockMoves::Kind::Typed);
        QVERIFY2(tools.refresh().ok(), qPrintable(tools.refresh().error()));
        QVERIFY(tools.moveFirst().ok());
        tools.setText(QStringLiteral("Quantity"), QStringLiteral("7"));
        const Status stored = tools.saveCurrentRecord();
        QVERIFY2(stored.ok(), qPrintable(stored.error()));
        // The save went to the first cluster only: 7 there, 5 still on the second.
        QCOMPARE(quantityOn(storesFirst), QStringLiteral("7"));
        QCOMPARE(quantityOn(storesSecond), QStringLiteral("5"));

        // The action that finds the server gone fails, says so, and leaves nothing half-done.
        const auto booking = [&] {
            tools.setText(QStringLiteral("Quantity"), QStringLiteral("8"));
            return tools.saveCurrentRecord();
        };
        // Both paths stop the first cluster before the save is attempted; the comma operator makes
        // the between-actions path stop it first and then save.
        const Status lost = insideBooking ? StoresDatabase::inTransaction(location, QStringLiteral("Booking"),
                                                                         [&] {
                                                                             first.stop();
                                                                             return booking();
                                                                         })
                                          : (first.stop(), booking());
        QVERIFY(!lost.ok());
        QVERIFY2(lost.error().contains(said), qPrintable(lost.error()));
        // The save of 8 reached neither server, and no stock move was recorded on the second.
        QCOMPARE(quantityOn(storesSecond), QStringLiteral("5"));
        QCOMPARE(movesOn(storesSecond), QString());

        // The next action lands on the second server. An edit still pending over 7 is held against the
        // record there, which holds 5: refused, and the record shows what that server holds.
        if (tools.hasPendingEdits()) {
            const Status stale = tools.refresh();
            QVERIFY2(stale.error().contains(QStringLiteral("another program changed Quantity since it was read")),
                     qPrintable(stale.error()));
        }
        QVERIFY2(tools.refresh().ok(), qPrintable(tools.refresh().error()));
        QVERIFY(tools.moveFirst().ok());
        QCOMPARE(tools.text(QStringLiteral("Quantity")), QStringLiteral("5"));
        // 5 to 9 on the second server is recorded as a typed move of +4.
        tools.setText(QStringLiteral("Quantity"), QStringLiteral("9"));
        const Status next = tools.saveCurrentRecord();
        QVERIFY2(next.ok(), qPrintable(next.error()));
        QCOMPARE(quantityOn(storesSecond), QStringLiteral("9"));
        QCOMPARE(movesOn(storesSecond), QStringLiteral("typed|4"));

        // With no server left, a booking is refused whole and says that no connection can be made.
        second.stop();
        // With both clusters stopped, no host in the list answers, so the transaction cannot
        // start.
        const Status nowhere = StoresDatabase::inTransaction(location, QStringLiteral("Booking"), booking);
        QVERIFY(!nowhere.ok());
        QVERIFY2(nowhere.error().contains(QStringLiteral("cannot be made again")), qPrintable(nowhere.error()));
    }
    // The cursor's block has ended, so no cursor still uses the connection when it is closed.
    QVERIFY(StoresDatabase::closeFile(location).ok());
}

void TestServerAdministration::missingRightsAreNamedAtOpening_data() {
    QTest::addColumn<QStringList>("withheld");
    QTest::addColumn<QString>("message");
    // An empty message means nothing is withheld and opening must succeed.
    QTest::newRow("every right") << QStringList() << QString();
    QTest::newRow("update on Tools")
        << QStringList{QStringLiteral("REVOKE UPDATE ON \"Tools\" FROM %1")}
        << QStringLiteral("the user %1 may not change the table Tools (UPDATE); an administrator grants it with: "
                          "GRANT UPDATE ON \"Tools\" TO %1");
    QTest::newRow("reading suppliers")
        << QStringList{QStringLiteral("REVOKE SELECT, DELETE ON \"Supplier\" FROM %1")}
        << QStringLiteral("the user %1 may not read the table Supplier (SELECT, DELETE); an administrator grants "
                          "it with: GRANT SELECT, DELETE ON \"Supplier\" TO %1");
    QTest::newRow("adding to the history")
        << QStringList{QStringLiteral("REVOKE INSERT ON stockmoves FROM %1")}
        << QStringLiteral("the user %1 may not add to the table stockmoves (INSERT); an administrator grants it "
                          "with: GRANT INSERT ON stockmoves TO %1");
    QTest::newRow("numbering order lines")
        << QStringList{QStringLiteral("REVOKE USAGE ON SEQUENCE \"OrderItems_rowid_seq\" FROM %1")}
        << QStringLiteral("the user %1 may not number new records of the table OrderItems (USAGE on its counter "
                          "public.\"OrderItems_rowid_seq\"); an administrator grants it with: GRANT USAGE ON "
                          "SEQUENCE public.\"OrderItems_rowid_seq\" TO %1");
}

void TestServerAdministration::missingRightsAreNamedAtOpening() {
    MARROWICK_SERVER_ONLY();
    QFETCH(QStringList, withheld);
    QFETCH(QString, message);
    const QString stores = freshServerDatabase();
    QVERIFY(!stores.isEmpty());
    QVERIFY(StoresDatabase::create(stores).ok());
    // PID plus the number of roles made so far keeps the name distinct across data rows and test
    // runs.
    const QString role = QStringLiteral("clerk_%1_%2").arg(QCoreApplication::applicationPid()).arg(m_roles.size());
    m_roles.append(role);
    // The rights the README grants the program's role.
    QStringList statements{
        QStringLiteral("CREATE ROLE %1 LOGIN").arg(role),
        QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON \"Tools\", \"IDFormat\", \"Supplier\", "
                       "\"OrderItems\" TO %1")
            .arg(role),
        QStringLiteral("GRANT SELECT, INSERT ON stockmoves, stockmovelines TO %1").arg(role),
        QStringLiteral("GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO %1").arg(role),
    };
    // The REVOKE statements come after the GRANTs, so they take away a right just given.
    for (const QString& statement : std::as_const(withheld))
        statements.append(statement.arg(role));
    QCOMPARE(asAdministrator(stores, statements), QString());

    // Same database, but connecting as the new role instead of postgres.
    const QString asClerk = withDatabase(stores, QUrl(stores).path().mid(1), role);
    // Opening the connection is where missing rights are checked, before any table is used.
    const Status opened = StoresDatabase::connection(asClerk).status();
    if (message.isEmpty()) {
        QVERIFY2(opened.ok(), qPrintable(opened.error()));
        // Those rights are enough to add a tool and book its stock, with the history beside it.
        {
            TableCursor tools(QString::fromLatin1(Schema::Tools::Table));
            tools.setDatabaseName(asClerk);
            ToolRecords::keepStockHistory(tools, StockMoves::Kind::Typed);
            QVERIFY(tools.refresh().ok());
            QVERIFY(tools.addNew().ok());
            tools.setText(QStringLiteral("PartRef"), QStringLiteral("DRILL 5"));
            tools.setText(QStringLiteral("Quantity"), QStringLiteral("3"));
            const Status added = tools.saveCurrentRecord();
            QVERIFY2(added.ok(), qPrintable(added.error()));
            tools.setText(QStringLiteral("Quantity"), QStringLiteral("4"));
            const Status booked = tools.saveCurrentRecord();
            QVERIFY2(booked.ok(), qPrintable(booked.error()));
        }
        // Adding the tool with 3 records +3, and the later change from 3 to 4 records +1.
        QCOMPARE(movesOn(stores), QStringLiteral("typed|3,typed|1"));
        QVERIFY(StoresDatabase::closeFile(asClerk).ok());
    } else {
        QVERIFY(!opened.ok());
        // Only part of the error is compared, so the message may say more than the expected text.
        QVERIFY2(opened.error().contains(message.arg(role)), qPrintable(opened.error()));
    }
}

void TestServerAdministration::repairOnAServerOnlyChecks() {
    MARROWICK_SERVER_ONLY();
    const QString stores = freshServerDatabase();
    QVERIFY(!stores.isEmpty());
    QVERIFY(StoresDatabase::create(stores).ok());
    rawExec(stores, {QStringLiteral("INSERT INTO \"Tools\" (\"PartRef\", \"Quantity\") VALUES ('DRILL 5', 5)")});
    const QString database = QUrl(stores).path().mid(1);

    // With amcheck absent, the check only reads every table; the report still gives the commands
    // an administrator could run.
    const Result<ServerCheckReport> without = checkServerStoresDatabase(stores);
    QVERIFY2(without.ok(), qPrintable(without.error()));
    QVERIFY(!without->amcheck);
    QVERIFY(!without->damage);
    for (const QString& said : {QStringLiteral("every record was read: Tools 1, IDFormat 0, Supplier 0, OrderItems 0"),
                                QStringLiteral("amcheck) are not installed in this database"),
                                QStringLiteral("psql -d %1 -c 'CREATE EXTENSION amcheck'").arg(database),
                                QStringLiteral("pg_amcheck -d %1").arg(database), QStringLiteral("REINDEX"),
                                QStringLiteral("VACUUM"), QStringLiteral("pg_dump"),
                                QStringLiteral("Nothing was changed.")})
        QVERIFY2(without->text.contains(said), qPrintable(said + QStringLiteral(" not in: ") + without->text));
    // Nothing was created on the server.
    QCOMPARE(rawLines(stores, QStringLiteral("SELECT extname FROM pg_extension WHERE extname = 'amcheck'")),
             QStringList());

    QCOMPARE(asAdministrator(stores, {QStringLiteral("CREATE EXTENSION amcheck")}), QString());
    const Result<ServerCheckReport> with = checkServerStoresDatabase(stores);
    QVERIFY2(with.ok(), qPrintable(with.error()));
    QVERIFY(with->amcheck);
    QVERIFY(!with->damage);
    // The counts are fixed at 6 tables, and the index count must be at least 1; the extension's
    // version number may be any digits and dots.
    const QRegularExpression checked(QStringLiteral(
        "the extension amcheck [0-9.]+ checked 6 tables and [1-9][0-9]* indexes: no damage was found"));
    QVERIFY2(with->text.contains(checked), qPrintable(with->text));

    // A role that is no superuser runs the checks once it is granted them, as the report says.
    const QString role = QStringLiteral("checker_%1").arg(QCoreApplication::applicationPid());
    m_roles.append(role);
    QCOMPARE(asAdministrator(stores, {QStringLiteral("CREATE ROLE %1 LOGIN").arg(role),
                                      QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1").arg(role)}),
             QString());
    const QString asChecker = withDatabase(stores, database, role);
    const Result<ServerCheckReport> refused = checkServerStoresDatabase(asChecker);
    QVERIFY2(refused.ok(), qPrintable(refused.error()));
    const QString grant = QStringLiteral("GRANT EXECUTE ON FUNCTION public.bt_index_check(regclass), "
                                         "public.verify_heapam(regclass, boolean, boolean, text, bigint, bigint) TO %1")
                              .arg(role);
    QVERIFY2(refused->text.contains(QStringLiteral("the user %1 may not run them").arg(role)) &&
                 refused->text.contains(grant),
             qPrintable(refused->text));
    // After the very GRANT the report suggested, the check passes as it did for postgres.
    QCOMPARE(asAdministrator(stores, {grant}), QString());
    const Result<ServerCheckReport> granted = checkServerStoresDatabase(asChecker);
    QVERIFY2(granted.ok() && granted->text.contains(checked), qPrintable(granted->text));
}

void TestServerAdministration::cleanupTestCase() {
    // Databases go first, so no database still holds rights granted to the roles about to be
    // dropped.
    dropServerDatabases();
    // Roles belong to the whole cluster; the databases that granted them rights are gone.
    for (const QString& role : std::as_const(m_roles))
        QCOMPARE(asAdministrator(serverLocation(), {QStringLiteral("DROP ROLE IF EXISTS %1").arg(role)}), QString());
}

QTEST_GUILESS_MAIN(TestServerAdministration)
#include "TestServerAdministration.moc"
