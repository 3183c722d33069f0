/*
 * Tests the test support for the stores server. freshServerDatabase must give separate, empty
 * databases on the host named by MARROWICK_TEST_SERVER, named after this process's id, and
 * dropServerDatabases must remove them all, even one another connection still holds. Other tests
 * check that lower() in the C collation folds only ASCII letters, so a unique index on it lets
 * letter case make no second key for ASCII text. Connection reads the location URI itself and
 * opens its own QPSQL connection, without the program's connection code.
 */
#include "support/TestServer.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>

using namespace Marrowick::Testing;

namespace {

// A connection of its own to a server database, opened from its location read as a plain URI.
class Connection {
public:
    // A static counter gives each object its own name, because Qt keeps database connections in
    // one table by name. The host comes decoded from the query string, the port from the query
    // string, the user from the URI, and the database from the path without its leading slash.
    explicit Connection(const QString& location) : m_name(QStringLiteral("test_stores_server_%1").arg(++s_count)) {
        const QUrl url(location);
        const QUrlQuery query(url);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        db.setHostName(query.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded));
        db.setPort(query.queryItemValue(QStringLiteral("port")).toInt());
        db.setUserName(url.userName());
        db.setDatabaseName(url.path().mid(1));
        if (!db.open())
            m_error = db.lastError().text();
    }
    // The inner scope drops the QSqlDatabase handle before removeDatabase; Qt warns when a
    // connection is removed while a handle to it is still alive.
    ~Connection() {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    // A copy would remove the same named connection twice.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool isOpen() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    // Runs the statement; empty on success, else the engine's SQLSTATE and message.
    QString exec(const QString& sql) {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        if (query.exec(sql))
            return {};
        // The SQLSTATE comes first, so tests can match a prefix such as "23505".
        return query.lastError().nativeErrorCode() + QLatin1Char(' ') + query.lastError().text();
    }
    // Like OtherProgram::column: first column as text, or a single "error: " item when the
    // statement fails.
    QStringList column(const QString& sql) {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        QStringList values;
        if (!query.exec(sql))
            return {QStringLiteral("error: ") + query.lastError().text()};
        while (query.next())
            values.append(query.value(0).toString());
        return values;
    }

private:
    static inline int s_count = 0;
    QString m_name;
    QString m_error;
};

// Lists the tables of the public schema; a fresh database has none.
const QString kTables =
    QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = 'public'");

} // namespace

class TestStoresServer : public QObject {
    Q_OBJECT

private slots:
    void freshDatabasesAreEmptyAndApart();
    void caseBlindIndexFoldsOnlyAscii();
    void lowerInTheCCollation_data();
    void lowerInTheCCollation();
    void droppedDatabasesAreGone();
    void cleanupTestCase() { dropServerDatabases(); }
};

void TestStoresServer::freshDatabasesAreEmptyAndApart() {
    MARROWICK_SERVER_ONLY();
    const QString first = freshServerDatabase();
    const QString second = freshServerDatabase();
    QVERIFY(!first.isEmpty());
    QVERIFY(!second.isEmpty());
    QVERIFY(first != second);

    // A location path must read /stores_ followed by this process id, an underscore and digits.
    const QRegularExpression name(QStringLiteral("^/stores_%1_[0-9]+$").arg(QCoreApplication::applicationPid()));
    for (const QString& location : {first, second}) {
        const QUrl url(location, QUrl::StrictMode);
        QVERIFY2(url.isValid(), qPrintable(location));
        QCOMPARE(url.scheme(), QStringLiteral("postgresql"));
        QCOMPARE(url.userName(), QStringLiteral("postgres"));
        QVERIFY2(name.match(url.path()).hasMatch(), qPrintable(location));
        QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded),
                 qEnvironmentVariable("MARROWICK_TEST_SERVER"));
    }

    Connection a(first);
    Connection b(second);
    QVERIFY2(a.isOpen(), qPrintable(a.error()));
    QVERIFY2(b.isOpen(), qPrintable(b.error()));
    QCOMPARE(a.column(kTables), QStringList());
    QCOMPARE(b.column(kTables), QStringList());

    QCOMPARE(a.exec(QStringLiteral("CREATE TABLE tools (id integer PRIMARY KEY, k text NOT NULL)")), QString());
    QCOMPARE(a.exec(QStringLiteral("INSERT INTO tools VALUES (1, 'DRILL 5'), (2, 'Äbc')")), QString());
    QCOMPARE(a.column(QStringLiteral("SELECT k FROM tools ORDER BY id")),
             QStringList({QStringLiteral("DRILL 5"), QStringLiteral("Äbc")}));
    // A table made in the first database does not show in the second: the two are apart.
    QCOMPARE(b.column(kTables), QStringList());
}

void TestStoresServer::caseBlindIndexFoldsOnlyAscii() {
    MARROWICK_SERVER_ONLY();
    const QString location = freshServerDatabase();
    QVERIFY(!location.isEmpty());
    Connection db(location);
    QVERIFY2(db.isOpen(), qPrintable(db.error()));
    QCOMPARE(db.exec(QStringLiteral("CREATE TABLE t (k text NOT NULL)")), QString());
    // A unique index over lower() in the C collation, so keys that differ only in ASCII letter
    // case collide.
    QCOMPARE(db.exec(QStringLiteral("CREATE UNIQUE INDEX t_k ON t (lower(k COLLATE \"C\"))")), QString());

    // Letter case of ASCII letters makes no second key; other letters keep their case.
    const struct {
        const char* key;
        bool stored;
    } inserts[] = {{"DRILL 5", true}, {"drill 5", false}, {"Drill 5", false}, {"Äbc", true}, {"äbc", true}};
    for (const auto& insert : inserts) {
        const QString result =
            db.exec(QStringLiteral("INSERT INTO t VALUES ('%1')").arg(QString::fromUtf8(insert.key)));
        QVERIFY2(insert.stored ? result.isEmpty() : result.startsWith(QStringLiteral("23505")),
                 qPrintable(QString::fromUtf8(insert.key) + QStringLiteral(": ") + result));
    }

    const QString seek =
        QStringLiteral("SELECT k FROM t WHERE lower(k COLLATE \"C\") = lower('drILL 5' COLLATE \"C\")");
    QCOMPARE(db.column(seek), QStringList(QStringLiteral("DRILL 5")));
    // With sequential scans off the planner picks the index whenever it can, even on a table this
    // small.
    QCOMPARE(db.exec(QStringLiteral("SET enable_seqscan = off")), QString());
    QVERIFY2(db.column(QStringLiteral("EXPLAIN ") + seek).join(QLatin1Char('\n')).contains(QStringLiteral("t_k")),
             "the seek does not use the index");
}

void TestStoresServer::lowerInTheCCollation_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lowered");
    QTest::newRow("mixed") << QStringLiteral("ÄbC") << QStringLiteral("Äbc");
    QTest::newRow("ascii") << QStringLiteral("DRILL 5 mm") << QStringLiteral("drill 5 mm");
    QTest::newRow("accented only") << QStringLiteral("ÉÀÖ") << QStringLiteral("ÉÀÖ");
}

void TestStoresServer::lowerInTheCCollation() {
    MARROWICK_SERVER_ONLY();
    QFETCH(QString, text);
    QFETCH(QString, lowered);
    // Needs no table, so it runs on the server's own location rather than on a fresh database.
    Connection db(serverLocation());
    QVERIFY2(db.isOpen(), qPrintable(db.error()));
    QCOMPARE(db.column(QStringLiteral("SELECT lower('%1' COLLATE \"C\")").arg(text)), QStringList(lowered));
}

void TestStoresServer::droppedDatabasesAreGone() {
    MARROWICK_SERVER_ONLY();
    const QString location = freshServerDatabase();
    QVERIFY(!location.isEmpty());
    const QString name = QUrl(location).path().mid(1);
    // Held open while the databases are dropped, so the drop must succeed against a live
    // connection.
    Connection left(location);
    QVERIFY2(left.isOpen(), qPrintable(left.error()));

    dropServerDatabases();
    Connection admin(serverLocation());
    QVERIFY2(admin.isOpen(), qPrintable(admin.error()));
    // LIKE with escaped underscores matches only this process's stores_ databases, and none may
    // remain.
    const QString databases = QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE 'stores\\_%1\\_%'")
                                  .arg(QCoreApplication::applicationPid());
    QCOMPARE(admin.column(databases), QStringList());
}

QTEST_GUILESS_MAIN(TestStoresServer)
#include "TestStoresServer.moc"
