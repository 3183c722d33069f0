#include "engine/ServerLocation.h"

#include <QMap>
#include <QTest>
#include <QUrl>

#include <libpq-fe.h>

using namespace Marrowick;

// Lets QTest::addColumn and QFETCH carry Parts as a column value.
Q_DECLARE_METATYPE(Marrowick::ServerLocation::Parts)

namespace {

// Password and options default to empty, so most rows give only the first four fields, in the
// order the Parts aggregate takes them.
ServerLocation::Parts parts(const QString& hosts, const QString& ports, const QString& database, const QString& user,
                            const QString& password = QString(), const QList<QPair<QString, QString>>& options = {}) {
    return ServerLocation::Parts{hosts, ports, database, user, password, options};
}

// Flattens Parts into one labelled line, so a failed QCOMPARE shows which field differs; options
// keep their order as keyword=value joined by &.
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
        // Every part empty composes to the bare scheme and parses back to all empty fields.
        QTest::newRow("nothing but the scheme") << parts("", "", "", "") << "postgresql://";
        QTest::newRow("database only") << parts("", "", "stores", "") << "postgresql:///stores";
        QTest::newRow("hosts with a port each")
            << parts("srv1,srv2", "5432,5433", "stores", "") << "postgresql://srv1:5432,srv2:5433/stores";
        // One port cannot follow each of several hosts, so it goes in the query as port=5433 and
        // the hosts stand bare.
        QTest::newRow("one port for several hosts")
            << parts("srv1,srv2", "5433", "stores", "") << "postgresql://srv1,srv2/stores?port=5433";
        QTest::newRow("port without host") << parts("", "5433", "stores", "") << "postgresql:///stores?port=5433";
        // A host starting with "/" is a socket folder, which cannot stand in the authority, so it
        // moves to a host= option and nothing follows the user's @.
        QTest::newRow("socket folder")
            << parts("/run/postgresql", "", "stores", "nobody") << "postgresql://nobody@/stores?host=/run/postgresql";
        // The address goes in brackets, so its colons are not read as the port separator.
        QTest::newRow("IPv6 address") << parts("::1", "5432", "stores", "") << "postgresql://[::1]:5432/stores";
        // Characters that would end or split the user or database are percent-encoded: @ as %40, :
        // as %3A, / as %2F, ? as %3F, space as %20.
        QTest::newRow("names to encode")
            << parts("srv1", "", "stores 2026/a?b", "store@keeper:x")
            << "postgresql://store%40keeper%3Ax@srv1/stores%202026%2Fa%3Fb";
        QTest::newRow("options")
            << parts("srv1", "", "stores", "stores", "", {{"application_name", "a&b=c"}, {"sslmode", "require"}})
            << "postgresql://stores@srv1/stores?application_name=a%26b%3Dc&sslmode=require";
        // Letters beyond ASCII are encoded as their UTF-8 bytes: ü is C3 BC, giving %C3%BC.
        QTest::newRow("letters beyond ASCII")
            << parts("srv1", "", "Lager\u00e4", "M\u00fcller") << "postgresql://M%C3%BCller@srv1/Lager%C3%A4";
    }
    void composeReadsBackAsItsParts() {
        QFETCH(ServerLocation::Parts, given);
        QFETCH(QString, location);
        // The composed text must match exactly; parsing it must then give back the given parts
        // field by field.
        QCOMPARE(ServerLocation::compose(given), location);
        const Result<ServerLocation::Parts> read = ServerLocation::parse(location);
        QVERIFY2(read.ok(), qPrintable(read.error()));
        QCOMPARE(described(*read), described(given));
    }

    // Whatever is typed in a field stays in that part, as the client library reads the location: the
    // program's parts and the client library's own reading agree, keyword by keyword.
    void hostileFieldTextsStayInTheirPart_data() {
        QTest::addColumn<ServerLocation::Parts>("given");
        // Holds quotes, space, &, =, ?, #, /, :, @, ;, a comma, non-ASCII letters, a bare % and a
        // literal %25, which must come back as typed and not decoded a second time.
        const QString hostile = QStringLiteral("a'b \"c\" d&e=f?g#h/i:j@k;l,\u00e4\u20ac%m%25");
        // A comma separates hosts, so host rows drop it; otherwise one host would be read as two.
        const QString noComma = QString(hostile).remove(QLatin1Char(','));
        QTest::newRow("user") << parts("srv1", "", "stores", hostile);
        QTest::newRow("database") << parts("srv1", "", hostile, "stores");
        QTest::newRow("host") << parts(noComma, "", "stores", "stores");
        QTest::newRow("hosts, a port each") << parts("srv1," + noComma, "5432,5433", hostile, hostile);
        QTest::newRow("socket folder") << parts("/run/" + noComma, "", "stores", "stores");
        // Port text carrying a path and query must not leak into dbname or options.
        QTest::newRow("port with a path and options")
            << parts("srv1", "5432/evil?sslmode=disable&application_name=", "stores", "stores");
        QTest::newRow("one port for several hosts") << parts("srv1,srv2", "5432/x#y", "stores", "stores");
        QTest::newRow("option value") << parts("srv1", "", "stores", "stores", "",
                                               {{"application_name", QString(hostile).remove(QLatin1Char(';'))}});
        QTest::newRow("IPv6 with others") << parts("::1,fe80::1,srv1", "1,2,3", "stores", "");
        // The password is given but must not appear in the location at all.
        QTest::newRow("password never written") << parts("srv1", "", "stores", "stores", hostile);
    }
    void hostileFieldTextsStayInTheirPart() {
        QFETCH(ServerLocation::Parts, given);
        const QString location = ServerLocation::compose(given);
        // The client library's own reading of the composed location.
        char* refusal = nullptr;
        // On failure PQconninfoParse returns null and points refusal at its message, shown as the
        // check's failure text.
        PQconninfoOption* const read = PQconninfoParse(location.toUtf8().constData(), &refusal);
        QVERIFY2(read, refusal);
        QMap<QString, QString> libpq;
        // The array ends with an entry whose keyword is null; keywords libpq left unset have a
        // null val and are skipped.
        for (const PQconninfoOption* option = read; option->keyword; ++option) {
            if (option->val)
                libpq.insert(QString::fromUtf8(option->keyword), QString::fromUtf8(option->val));
        }
        // The values were copied into QString above, so the array can be freed before comparing.
        PQconninfoFree(read);
        QMap<QString, QString> expected;
        // Empty parts are expected to be absent, as libpq leaves them unset.
        const auto expect = [&expected](const char* keyword, const QString& value) {
            if (!value.isEmpty())
                expected.insert(QLatin1String(keyword), value);
        };
        expect("host", given.hosts);
        expect("port", given.ports);
        expect("dbname", given.database);
        expect("user", given.user);
        for (const auto& [keyword, value] : given.options)
            expected.insert(keyword, value);
        QCOMPARE(libpq, expected);
        // With no password "-" is sought instead, since empty text is contained in any string.
        QVERIFY(!location.contains(QUrl::toPercentEncoding(given.password.isEmpty() ? "-" : given.password)));

        // The program's reading is the same; a port that is no number is refused at once, naming it.
        const Result<ServerLocation::Parts> program = ServerLocation::parse(location);
        // Any port with a "/" is not a number; parse must refuse it and quote the first port in
        // its error, e.g. "5432/x#y".
        const bool numberedPorts = !given.ports.contains(QLatin1Char('/'));
        QCOMPARE(program.ok(), numberedPorts);
        if (!program) {
            QVERIFY2(program.error().contains(QStringLiteral("\"%1\"").arg(given.ports.split(',').first())),
                     qPrintable(program.error()));
            return;
        }
        // The password is cleared before comparing, because compose never writes it and so parse
        // cannot return it.
        ServerLocation::Parts withoutPassword = given;
        withoutPassword.password.clear();
        QCOMPARE(described(*program), described(withoutPassword));
        // Composing the parsed parts again reproduces the same text.
        QCOMPARE(ServerLocation::compose(*program), location);
    }

    // A location the client library refuses is refused when it is read, with the client library's reason.
    void refusedLocationsGiveTheReason_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("reason");
        // Each row gives a location and text that the refusal must contain, such as the misspelt
        // keyword itself.
        QTest::newRow("misspelt option") << "postgresql://srv1/stores?sslmod=require" << "sslmod";
        QTest::newRow("bad encoding") << "postgresql://srv1/st%zzores" << "percent-encoded";
        QTest::newRow("NUL encoded") << "postgresql://srv1/st%00ores" << "%00";
        QTest::newRow("unclosed bracket") << "postgresql://[::1/stores" << "]";
        QTest::newRow("port not a number") << "postgresql://srv1:54x/stores" << "54x";
        QTest::newRow("ports not pairing") << "postgresql://srv1,srv2,srv3/stores?port=1,2" << "port";
        QTest::newRow("option with ;") << "postgresql://srv1/stores?application_name=a%3Bb" << ";";
    }
    void refusedLocationsGiveTheReason() {
        QFETCH(QString, location);
        QFETCH(QString, reason);
        const Result<ServerLocation::Parts> read = ServerLocation::parse(location);
        QVERIFY(!read.ok());
        QVERIFY2(read.error().contains(reason), qPrintable(read.error()));
        // The reason must fit on one line, even where the client library's message would run to
        // several.
        QVERIFY(!read.error().contains(QLatin1Char('\n')));
    }

    // What libpq takes that a reader of its own would not: its options are read as it reads them.
    void theClientLibrarysFormsAreTaken() {
        const Result<ServerLocation::Parts> read =
            ServerLocation::parse(QStringLiteral("postgres://stores@srv1:5432,srv2/stores?ssl=true&target_session_attrs=read-write"));
        QVERIFY2(read.ok(), qPrintable(read.error()));
        QCOMPARE(read->hosts, QStringLiteral("srv1,srv2"));
        // srv2 has no port of its own, so the ports keep an empty slot after the comma.
        QCOMPARE(read->ports, QStringLiteral("5432,"));
        QVERIFY(read->options.contains(qMakePair(QStringLiteral("sslmode"), QStringLiteral("require"))));
        QVERIFY(read->options.contains(qMakePair(QStringLiteral("target_session_attrs"), QStringLiteral("read-write"))));
    }

    // Over the network the connection is encrypted unless the location says otherwise.
    void encryptedOverTheNetwork_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("sslmode");
        QTest::newRow("network host") << "postgresql://stores@srv1/stores" << "sslmode='require'";
        // A single remote host among several is enough for encryption to be required.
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
        // connectOptions gives ;-separated keyword='value' entries; the rows expecting empty text
        // require that no sslmode entry is present at all.
        const QStringList options = ServerLocation::connectOptions(*read).split(';');
        const QStringList modes = options.filter(QStringLiteral("sslmode="));
        QCOMPARE(modes, sslmode.isEmpty() ? QStringList() : QStringList(sslmode));
    }

    void passwordRefusalsAreKnown_data() {
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("wantsPassword");
        // The text of a refused password or a missing one should ask for a password; an
        // unreachable server or a missing database should not.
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

// Runs the tests without a GUI application; the moc include compiles the Q_OBJECT class declared
// in this file.
QTEST_GUILESS_MAIN(TestServerLocation)
#include "TestServerLocation.moc"
