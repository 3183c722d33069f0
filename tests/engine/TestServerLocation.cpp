#include "engine/ServerLocation.h"

#include <QTest>
#include <QUrl>

using namespace Marrowick;

Q_DECLARE_METATYPE(Marrowick::ServerLocation::Parts)

namespace {

ServerLocation::Parts parts(const QString& hosts, const QString& ports, const QString& database, const QString& user,
                            const QString& password = QString(), const QList<QPair<QString, QString>>& options = {}) {
    return ServerLocation::Parts{hosts, ports, database, user, password, options};
}

QString described(const ServerLocation::Parts& p) {
    QStringList options;
    for (const auto& [keyword, value] : p.options)
        options << keyword + '=' + value;
    return QStringLiteral("hosts[%1] ports[%2] database[%3] user[%4] password[%5] options[%6]")
        .arg(p.hosts, p.ports, p.database, p.user, p.password, options.join('&'));
}

} // namespace

class TestServerLocation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A composed location reads back as the parts it was made of.
    void composeReadsBackAsItsParts_data() {
        QTest::addColumn<ServerLocation::Parts>("given");
        QTest::addColumn<QString>("location");
        QTest::newRow("host, port, database, user")
            << parts("srv1", "5432", "stores", "stores") << "postgresql://stores@srv1:5432/stores";
        QTest::newRow("nothing but the scheme") << parts("", "", "", "") << "postgresql://";
        QTest::newRow("database only") << parts("", "", "stores", "") << "postgresql:///stores";
        QTest::newRow("hosts with a port each")
            << parts("srv1,srv2", "5432,5433", "stores", "") << "postgresql://srv1:5432,srv2:5433/stores";
        QTest::newRow("one port for several hosts")
            << parts("srv1,srv2", "5433", "stores", "") << "postgresql://srv1,srv2/stores?port=5433";
        QTest::newRow("port without host") << parts("", "5433", "stores", "") << "postgresql:///stores?port=5433";
        QTest::newRow("socket folder")
            << parts("/run/postgresql", "", "stores", "nobody") << "postgresql://nobody@/stores?host=/run/postgresql";
        QTest::newRow("IPv6 address") << parts("::1", "5432", "stores", "") << "postgresql://[::1]:5432/stores";
        QTest::newRow("names to encode")
            << parts("srv1", "", "stores 2026/a?b", "store@keeper:x")
            << "postgresql://store%40keeper%3Ax@srv1/stores%202026%2Fa%3Fb";
        QTest::newRow("password and options")
            << parts("srv1", "", "stores", "stores", "p@ss:w/rd", {{"sslmode", "require"}, {"application_name", "a&b=c"}})
            << "postgresql://stores:p%40ss%3Aw%2Frd@srv1/stores?sslmode=require&application_name=a%26b%3Dc";
        QTest::newRow("letters beyond ASCII")
            << parts("srv1", "", "Lager\u00e4", "M\u00fcller") << "postgresql://M%C3%BCller@srv1/Lager%C3%A4";
    }
    void composeReadsBackAsItsParts() {
        QFETCH(ServerLocation::Parts, given);
        QFETCH(QString, location);
        QCOMPARE(ServerLocation::compose(given), location);
        const Result<ServerLocation::Parts> read = ServerLocation::parse(location);
        QVERIFY2(read.ok(), qPrintable(read.error()));
        QCOMPARE(described(*read), described(given));
        if (!given.password.isEmpty())
            QVERIFY(!ServerLocation::shown(location).contains(QUrl::toPercentEncoding(given.password)));
    }

    // Over the network the connection is encrypted unless the location says otherwise.
    void encryptedOverTheNetwork_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("sslmode");
        QTest::newRow("network host") << "postgresql://stores@srv1/stores" << "sslmode='require'";
        QTest::newRow("hosts, one remote") << "postgresql://stores@localhost,srv2:5433/stores" << "sslmode='require'";
        QTest::newRow("chosen by the location") << "postgresql://stores@srv1/stores?sslmode=verify-full"
                                                << "sslmode='verify-full'";
        QTest::newRow("socket folder") << "postgresql://stores@/stores?host=/run/postgresql" << "";
        QTest::newRow("this computer") << "postgresql://stores@localhost/stores" << "";
        QTest::newRow("default host") << "postgresql://stores@/stores" << "";
    }
    void encryptedOverTheNetwork() {
        QFETCH(QString, location);
        QFETCH(QString, sslmode);
        const Result<ServerLocation::Parts> read = ServerLocation::parse(location);
        QVERIFY2(read.ok(), qPrintable(read.error()));
        const QStringList options = ServerLocation::connectOptions(*read).split(';');
        const QStringList modes = options.filter(QStringLiteral("sslmode="));
        QCOMPARE(modes, sslmode.isEmpty() ? QStringList() : QStringList(sslmode));
    }

    void passwordRefusalsAreKnown_data() {
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("wantsPassword");
        QTest::newRow("none given") << "connection to server on socket \"/tmp/.s.PGSQL.5432\" failed: "
                                       "fe_sendauth: no password supplied"
                                    << true;
        QTest::newRow("wrong one") << "FATAL:  password authentication failed for user \"stores\"" << true;
        QTest::newRow("unreachable") << "could not connect to server: No such file or directory" << false;
        QTest::newRow("no such database") << "FATAL:  database \"stores\" does not exist" << false;
    }
    void passwordRefusalsAreKnown() {
        QFETCH(QString, error);
        QFETCH(bool, wantsPassword);
        QCOMPARE(ServerLocation::wantsPassword(error), wantsPassword);
    }
};

QTEST_GUILESS_MAIN(TestServerLocation)
#include "TestServerLocation.moc"
