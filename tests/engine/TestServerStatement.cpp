// Statements run straight through the client library on a server connection read and bind every value as
// Qt SQL does, stand aside while Qt SQL still reads another statement's rows, and hand on the change
// notices that arrive with their results. Server run only.

#include "engine/Connections.h"
#include "engine/ServerStatement.h"
#include "support/TestServer.h"

#include <QSignalSpy>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace Marrowick;
using namespace Marrowick::Testing;

class TestServerStatement : public QObject {
    Q_OBJECT

    QString m_location;
    std::unique_ptr<PrivateConnection> m_connection;

    QSqlDatabase db() const { return m_connection->db(); }

    // The value Qt SQL reads for the one cell of sql run with value bound, and the statement's.
    std::pair<QVariant, QVariant> bothWays(const QString& sql, const QVariant& value) {
        QSqlQuery query(db());
        query.setForwardOnly(true);
        query.prepare(sql);
        query.addBindValue(value);
        if (!query.exec() || !query.next())
            qWarning("Qt SQL: %s", qPrintable(query.lastError().text()));
        const QVariant viaQt = query.value(0);
        query.finish();
        ServerStatement statement;
        if (!statement.prepare(db(), sql) || !statement.run(&value, 1) || statement.rows() != 1)
            qWarning("statement: %s", qPrintable(statement.error().text()));
        return {viaQt, statement.rows() == 1 ? statement.value(0, 0) : QVariant()};
    }

private Q_SLOTS:
    void initTestCase() {
        if (!serverRun() || !serverUnavailable().isEmpty())
            return;
        m_location = freshServerDatabase();
        QVERIFY(!m_location.isEmpty());
        m_connection = PrivateConnection::toLocation(m_location);
        QVERIFY2(m_connection->isOpen(), "the test database opens");
    }
    void cleanupTestCase() {
        m_connection.reset();
        dropServerDatabases();
    }

    // Read and bound as Qt SQL reads and binds them: the same type, the same emptiness, the same value.
    void valuesAsQtSqlHasThem_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("bigint") << "bigint" << QVariant(qlonglong(9007199254740993LL));
        QTest::newRow("negative bigint") << "bigint" << QVariant(qlonglong(-42));
        QTest::newRow("integer") << "integer" << QVariant(7);
        QTest::newRow("double, one tenth") << "double precision" << QVariant(0.1);
        QTest::newRow("double, large") << "double precision" << QVariant(1.7976931348623157e308);
        QTest::newRow("double, infinite") << "double precision" << QVariant(-INFINITY);
        QTest::newRow("double, empty") << "double precision" << QVariant(QMetaType(QMetaType::Double));
        QTest::newRow("numeric") << "numeric" << QVariant(12.5);
        QTest::newRow("text") << "text" << QVariant(QStringLiteral("Ø 6 mm – ½ \"drill\" 'bit' \\ ?"));
        QTest::newRow("empty text") << "text" << QVariant(QStringLiteral(""));
        QTest::newRow("null text") << "text" << QVariant(QString());
        QTest::newRow("boolean") << "boolean" << QVariant(true);
        QTest::newRow("bytes") << "bytea" << QVariant(QByteArray("\0\xff\x01'\\", 5));
        QTest::newRow("date") << "date" << QVariant(QDate(2026, 3, 14));
        QTest::newRow("time stamp") << "timestamp"
                                    << QVariant(QDateTime(QDate(2026, 3, 14), QTime(10, 5, 1, 250), Qt::UTC));
        QTest::newRow("empty value") << "text" << QVariant();
    }
    void valuesAsQtSqlHasThem() {
        MARROWICK_SERVER_ONLY();
        QFETCH(QString, type);
        QFETCH(QVariant, value);
        const auto [viaQt, viaStatement] = bothWays(QStringLiteral("SELECT CAST(? AS %1)").arg(type), value);
        QCOMPARE(viaStatement.metaType(), viaQt.metaType());
        QCOMPARE(viaStatement.isNull(), viaQt.isNull());
        QCOMPARE(viaStatement, viaQt);
        // The cell a statement gives back is the value bound.
        if (!viaQt.isNull() && type != QLatin1String("numeric"))
            QCOMPARE(viaStatement.toString(), value.toString());
    }

    // While Qt SQL reads a forward-only query row by row, the connection is busy with it: the statement
    // stands aside, and runs again once that query is gone.
    void standsAsideWhileRowsAreComing() {
        MARROWICK_SERVER_ONLY();
        ServerStatement statement;
        QVERIFY(statement.prepare(db(), QStringLiteral("SELECT 1")));
        {
            QSqlQuery rows(db());
            rows.setForwardOnly(true);
            QVERIFY(rows.exec(QStringLiteral("SELECT generate_series(1, 1000)")));
            QVERIFY(rows.next());
            QVERIFY(!statement.canRun());
            QVERIFY(rows.next());
            QCOMPARE(rows.value(0).toInt(), 2);
        }
        QVERIFY(statement.canRun());
        QVERIFY(statement.run(nullptr, 0));
        QCOMPARE(statement.value(0, 0), QVariant(1));
    }

    // A notice that arrived while a statement's result was read is heard, as one the driver reads itself.
    void noticesArrivingWithAResultAreHeard() {
        MARROWICK_SERVER_ONLY();
        QSqlDriver* driver = db().driver();
        const QString channel = QStringLiteral("statement_test");
        QVERIFY(driver->subscribeToNotification(channel));
        QSignalSpy heard(driver, &QSqlDriver::notification);
        {
            const std::unique_ptr<PrivateConnection> other = PrivateConnection::toLocation(m_location);
            QSqlQuery notify(other->db());
            QVERIFY(notify.exec(QStringLiteral("NOTIFY statement_test, 'from another program'")));
        }
        // No event is handled before the statement runs: its reading takes the notice off the connection.
        QThread::msleep(300);
        ServerStatement statement;
        QVERIFY(statement.prepare(db(), QStringLiteral("SELECT 1")));
        QVERIFY(statement.run(nullptr, 0));
        QVERIFY(heard.wait(2000) || heard.count() > 0);
        QCOMPARE(heard.count(), 1);
        QCOMPARE(heard.at(0).at(0).toString(), channel);
        QCOMPARE(heard.at(0).at(2).toString(), QStringLiteral("from another program"));
        QCOMPARE(heard.at(0).at(1).value<QSqlDriver::NotificationSource>(), QSqlDriver::OtherSource);
        driver->unsubscribeFromNotification(channel);
    }

    // A statement the server refuses fails with the server's code, worded as Qt SQL words it.
    void refusalCarriesTheServersCode() {
        MARROWICK_SERVER_ONLY();
        ServerStatement statement;
        QVERIFY(statement.prepare(db(), QStringLiteral("SELECT 1 / CAST(? AS integer)")));
        const QVariant zero(0);
        QVERIFY(!statement.run(&zero, 1));
        QCOMPARE(statement.error().nativeErrorCode(), QStringLiteral("22012"));
        QVERIFY2(statement.error().databaseText().contains(QStringLiteral("division by zero")),
                 qPrintable(statement.error().databaseText()));
        const QVariant two(2);
        QVERIFY(statement.run(&two, 1));
        QCOMPARE(statement.value(0, 0), QVariant(0));
    }
};

QTEST_MAIN(TestServerStatement)
#include "TestServerStatement.moc"
