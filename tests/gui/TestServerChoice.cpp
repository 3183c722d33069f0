#include "app/ModuleWindow.h"
#include "db/Schema.h"
#include "db/StoresDatabase.h"
#include "engine/Connections.h"
#include "engine/ServerLocation.h"
#include "support/Controls.h"
#include "support/TestServer.h"
#include "support/WindowFixture.h"
#include "utilities/ChooseStoresServer.h"
#include "utilities/JetConversionOffer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

// Nothing listens there: the server is refused at once.
const QString refusedServer = QStringLiteral("127.0.0.1");
const QString refusedPort = QStringLiteral("1");

// A socket folder that does not exist: no server can be reached there.
const QString unreachable = QStringLiteral("postgresql://nobody@/x?host=/nonexistent-folder");

// Runs statements on a server database through a connection of its own; the test stops loudly on failure.
void execOn(const QString& location, const QStringList& statements) {
    const std::unique_ptr<PrivateConnection> connection = PrivateConnection::toLocation(location);
    if (!connection->isOpen())
        qFatal("%s", qPrintable(connection->openError()));
    QSqlQuery query(connection->db());
    for (const QString& statement : statements) {
        if (!query.exec(statement))
            qFatal("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
    }
}

QString withUser(const QString& location, const QString& user) {
    ServerLocation::Parts parts = *ServerLocation::parse(location);
    parts.user = user;
    return ServerLocation::compose(parts);
}

} // namespace

class TestServerChoice : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<WindowFixture> m_fixture;

    ModuleWindow* showPathWindow() { return m_fixture->show(QStringLiteral("SetStoresDatabasePath")); }
    // The window shown last: it closes itself on OK (and is deleted once events are handled).
    QPointer<ChooseStoresServer> m_dialog;
    bool closed(ChooseStoresServer* dialog) const { return !m_dialog || m_dialog != dialog || !dialog->isVisible(); }
    ChooseStoresServer* openServerDialog(ModuleWindow* window) {
        WindowFixture::click(window, "cmdChooseServer");
        auto* dialog = control<ChooseStoresServer>(window, "ChooseStoresServer");
        m_dialog = dialog;
        if (!dialog->isVisible() || !dialog->isModal())
            qFatal("the server window is not shown modal");
        return dialog;
    }
    static void fill(QWidget* dialog, const QStringList& fields) {
        const char* const names[] = {"txtHost", "txtPort", "txtDatabase", "txtUser"};
        for (int i = 0; i < 4; ++i)
            WindowFixture::type(dialog, names[i], fields.at(i));
    }
    // A Test runs beside the window: the result is read once it ended (OK may have closed the window then).
    static void waitForTest(ChooseStoresServer* dialog) {
        const QPointer<ChooseStoresServer> window(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!window || !window->testing(), 30000);
    }
    QString stored() const { return QString::fromUtf8(m_fixture->folder.read(QStringLiteral("StoresPos.ini"))); }

private Q_SLOTS:
    void init() { m_fixture = std::make_unique<WindowFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void serverButtonSitsBesideChange() {
        ModuleWindow* window = showPathWindow();
        auto* server = control<QPushButton>(window, "cmdChooseServer");
        QCOMPARE(server->text(), QStringLiteral("Server..."));
        QVERIFY(server->x() > control<QPushButton>(window, "cmdChangePath")->x());
        QVERIFY(server->x() < control<QPushButton>(window, "cmdSetBlank")->x());
    }

    void dialogComposesTheLocation_data() {
        QTest::addColumn<QStringList>("fields"); // host, port, database, user as typed
        QTest::addColumn<QString>("location");
        QTest::newRow("host, port, database, user")
            << QStringList{"srv1", "5432", "stores", "stores"} << "postgresql://stores@srv1:5432/stores";
        QTest::newRow("hosts typed with spaces, one port")
            << QStringList{"srv1, srv2", "5433", "stores", ""} << "postgresql://srv1,srv2/stores?port=5433";
        QTest::newRow("a port for each host")
            << QStringList{"srv1,srv2", "5432, 5433", "stores", ""} << "postgresql://srv1:5432,srv2:5433/stores";
        QTest::newRow("socket folder") << QStringList{"/nonexistent-folder", "", "x", "nobody"} << unreachable;
        QTest::newRow("names to encode")
            << QStringList{"srv1", "", "stores 2026", "store keeper"} << "postgresql://store%20keeper@srv1/stores%202026";
        QTest::newRow("nothing typed: the server on this computer") << QStringList{"", "", "", ""} << "postgresql://";
    }
    void dialogComposesTheLocation() {
        QFETCH(QStringList, fields);
        QFETCH(QString, location);
        const QString before = stored();
        ModuleWindow* window = showPathWindow();
        ChooseStoresServer* dialog = openServerDialog(window);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Stores Database Server"));
        fill(dialog, fields);
        QCOMPARE(dialog->location(), location);
        WindowFixture::click(dialog, "cmdCancel");
        QVERIFY(closed(dialog));
        QCOMPARE(stored(), before);
        QVERIFY(m_fixture->messages().isEmpty());
    }

    // The dialog starts from the stored server location; OK stores what it names, without a password, and
    // asks first when the server cannot be used.
    void okStoresTheServerWithoutPassword() {
        m_fixture->setDatabaseLocation(
            QStringLiteral("postgresql://stores:secret@%1:%2/stores?sslmode=disable").arg(refusedServer, refusedPort));
        ModuleWindow* window = showPathWindow();
        auto* shown = control<QLabel>(window, "lblDatabasePath");
        QCOMPARE(shown->text(),
                 QStringLiteral("postgresql://stores@%1:%2/stores?sslmode=disable").arg(refusedServer, refusedPort));

        // The open-file dialog starts in the program folder, not at the server location.
        WindowFixture::click(window, "cmdChangePath");
        const FileDialogRequest& asked = m_fixture->doubles().fileDialogs.openRequests.last();
        QCOMPARE(asked.initialFolder, m_fixture->context().folder().path());
        QCOMPARE(asked.fileName, QStringLiteral("Stores.mdb"));

        ChooseStoresServer* dialog = openServerDialog(window);
        QCOMPARE(control<QLineEdit>(dialog, "txtHost")->text(), refusedServer);
        QCOMPARE(control<QLineEdit>(dialog, "txtPort")->text(), refusedPort);
        QCOMPARE(control<QLineEdit>(dialog, "txtDatabase")->text(), QStringLiteral("stores"));
        QCOMPARE(control<QLineEdit>(dialog, "txtUser")->text(), QStringLiteral("stores"));
        WindowFixture::type(dialog, "txtDatabase", QStringLiteral("stores2"));
        const QString chosen =
            QStringLiteral("postgresql://stores@%1:%2/stores2?sslmode=disable").arg(refusedServer, refusedPort);

        // A server that refuses: No keeps the dialog open and the location as it was.
        m_fixture->answerMessages({MessageAnswer::No});
        WindowFixture::click(dialog, "cmdOK");
        waitForTest(dialog);
        QCOMPARE(m_fixture->messages().size(), 1);
        QVERIFY2(m_fixture->messages().first().contains(QStringLiteral("cannot be reached")),
                 qPrintable(m_fixture->messages().first()));
        QVERIFY(m_fixture->messages().first().endsWith(QStringLiteral("Use this server location all the same?")));
        QVERIFY(dialog->isVisible());
        QVERIFY(stored().contains(QStringLiteral("stores:secret@")));

        m_fixture->answerMessages({MessageAnswer::Yes});
        WindowFixture::click(dialog, "cmdOK");
        waitForTest(dialog);
        QVERIFY(closed(dialog));
        QCOMPARE(stored(), chosen + QStringLiteral("\r\n"));
        QCOMPARE(shown->text(), chosen);
        QCOMPARE(m_fixture->messages().size(), 2); // no Jet conversion offered for a server
        for (const QString& message : m_fixture->messages())
            QVERIFY(!message.contains(QStringLiteral("secret")));
        QVERIFY(m_fixture->doubles().inputBox.asked.isEmpty());
    }

    // Test says a server cannot be reached, naming it and why; the program goes on, and a window that
    // needs the stores database says the same.
    void unreachableServerIsSaidSo() {
        ModuleWindow* window = showPathWindow();
        ChooseStoresServer* dialog = openServerDialog(window);
        fill(dialog, {"/nonexistent-folder", "", "x", "nobody"});
        WindowFixture::click(dialog, "cmdTest");
        waitForTest(dialog);
        const QString result = control<QLabel>(dialog, "lblTestResult")->text();
        QVERIFY2(result.contains(QStringLiteral("cannot be reached")), qPrintable(result));
        QVERIFY2(result.contains(QStringLiteral("host /nonexistent-folder")), qPrintable(result));
        QVERIFY2(result.contains(QStringLiteral("No such file or directory")), qPrintable(result));
        QVERIFY(dialog->isVisible());
        WindowFixture::click(dialog, "cmdCancel");
        QVERIFY(m_fixture->messages().isEmpty());

        m_fixture->setDatabaseLocation(unreachable);
        m_fixture->show(QStringLiteral("IDFormats"));
        QCOMPARE(m_fixture->messages().size(), 1);
        QVERIFY2(m_fixture->messages().first().contains(
                     QStringLiteral("Cannot open the stores database %1: the server").arg(unreachable)),
                 qPrintable(m_fixture->messages().first()));
        QVERIFY(m_fixture->doubles().inputBox.asked.isEmpty());
    }

    // ----- on a server -----

    void testReportsWhatTheServerHolds_data() {
        QTest::addColumn<int>("tools"); // -1: no stores tables
        QTest::addColumn<QString>("result");
        QTest::newRow("no stores tables") << -1 << "Connected, but the database holds no stores tables.";
        QTest::newRow("one tool") << 1 << "Connected: the stores database holds 1 tool.";
        QTest::newRow("tools") << 3 << "Connected: the stores database holds 3 tools.";
    }
    void testReportsWhatTheServerHolds() {
        MARROWICK_SERVER_ONLY();
        QFETCH(int, tools);
        QFETCH(QString, result);
        const QString location = freshServerDatabase();
        QVERIFY(!location.isEmpty());
        if (tools >= 0) {
            const Status made = StoresDatabase::create(location);
            QVERIFY2(made.ok(), qPrintable(made.error()));
            QStringList inserts;
            for (int i = 1; i <= tools; ++i)
                inserts << QStringLiteral("INSERT INTO \"Tools\" (\"PartRef\") VALUES ('T%1')").arg(i);
            execOn(location, inserts);
        }
        m_fixture->setDatabaseLocation(location);
        ModuleWindow* window = showPathWindow();
        ChooseStoresServer* dialog = openServerDialog(window);
        QCOMPARE(dialog->location(), ServerLocation::compose(*ServerLocation::parse(location)));
        WindowFixture::click(dialog, "cmdTest");
        waitForTest(dialog);
        QCOMPARE(control<QLabel>(dialog, "lblTestResult")->text(), result);

        // OK takes a tested stores database without asking; the windows then work on it.
        const QString chosen = dialog->location();
        m_fixture->answerMessages({MessageAnswer::No});
        WindowFixture::click(dialog, "cmdOK");
        waitForTest(dialog);
        QCOMPARE(!closed(dialog), tools < 0);
        QCOMPARE(m_fixture->messages().size(), tools < 0 ? 1 : 0);
        if (tools >= 0) {
            m_fixture->show(QStringLiteral("IDFormats"));
            QVERIFY2(m_fixture->messages().isEmpty(), qPrintable(m_fixture->messages().join('\n')));
            QCOMPARE(stored(), chosen + QStringLiteral("\r\n"));
            QVERIFY(StoresDatabase::closeFile(chosen).ok());
        }
    }

    // The stores file in use is moved onto an empty server database from the server window, after asking;
    // OK then takes the server, and the file is left as it was.
    void storesMovedOntoTheServer() {
        MARROWICK_SERVER_ONLY();
        const QString file = m_fixture->folder.filePath(QStringLiteral("Own.mdb"));
        QVERIFY(StoresDatabase::create(file).ok());
        execOn(file, {"INSERT INTO \"Tools\" (\"PartRef\", \"Quantity\") VALUES ('T1', 4)",
                      "INSERT INTO \"Supplier\" (\"SupplierID\") VALUES ('ACME')"});
        m_fixture->setDatabaseLocation(file);
        const Result<ServerLocation::Parts> target = ServerLocation::parse(freshServerDatabase());
        QVERIFY(target.ok());
        ModuleWindow* window = showPathWindow();
        ChooseStoresServer* dialog = openServerDialog(window);
        fill(dialog, {target->hosts, target->ports, target->database, target->user});

        m_fixture->answerMessages({MessageAnswer::Yes});
        WindowFixture::click(dialog, "cmdCopyToServer");
        const QString result = control<QLabel>(dialog, "lblTestResult")->text();
        QVERIFY2(result.contains(QStringLiteral("Tools: 1 rows")) && result.contains(QStringLiteral("Supplier: 1 rows")),
                 qPrintable(result));
        // The owner the copy was made as is not kept as the working user: one is proposed.
        QVERIFY2(result.contains(QStringLiteral("owns the database")), qPrintable(result));
        QCOMPARE(control<QLineEdit>(dialog, "txtUser")->text(), QStringLiteral("stores"));

        // The working user, granted what the administrator's notes grant but the counters: OK tests the
        // rights as opening checks them, and names the statement that is missing.
        const QString worker = QStringLiteral("marrowick_work_%1").arg(QCoreApplication::applicationPid());
        const QString owned = ServerLocation::compose(*target);
        execOn(owned, {QStringLiteral("DROP ROLE IF EXISTS %1").arg(worker), QStringLiteral("CREATE ROLE %1 LOGIN").arg(worker),
                       QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON \"Tools\", \"IDFormat\", \"Supplier\", "
                                      "\"OrderItems\" TO %1").arg(worker),
                       QStringLiteral("GRANT SELECT, INSERT ON stockmoves, stockmovelines TO %1").arg(worker)});
        const auto dropWorker = qScopeGuard([&] {
            execOn(owned, {QStringLiteral("DROP OWNED BY %1").arg(worker), QStringLiteral("DROP ROLE %1").arg(worker)});
        });
        WindowFixture::type(dialog, "txtUser", worker);
        QVERIFY(control<QLabel>(dialog, "lblTestResult")->text().isEmpty());
        m_fixture->answerMessages({MessageAnswer::No});
        const int before = m_fixture->messages().size();
        WindowFixture::click(dialog, "cmdOK");
        waitForTest(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(m_fixture->messages().size(), before + 1);
        QVERIFY2(m_fixture->messages().last().contains(QStringLiteral("GRANT USAGE ON SEQUENCE")),
                 qPrintable(m_fixture->messages().last()));
        execOn(owned, {QStringLiteral("GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO %1").arg(worker)});
        const QString chosen = dialog->location();
        WindowFixture::click(dialog, "cmdOK");
        waitForTest(dialog);
        QVERIFY(closed(dialog));
        QCOMPARE(stored(), chosen + QStringLiteral("\r\n"));
        {
            const Result<QSqlDatabase> db = StoresDatabase::connection(chosen);
            QVERIFY2(db.ok(), qPrintable(db.error()));
            QSqlQuery query(*db);
            QVERIFY(query.exec(QStringLiteral("SELECT \"PartRef\", \"Quantity\" FROM \"Tools\"")) && query.next());
            QCOMPARE(query.value(0).toString() + QLatin1Char('|') + query.value(1).toString(), QStringLiteral("T1|4"));
            QVERIFY(!query.next());
        }
        QVERIFY(StoresDatabase::closeFile(chosen).ok());
    }

    // The options field takes what the client library takes, read by it; what it refuses is said at once.
    void optionsAreReadAsTheClientLibraryReadsThem() {
        m_fixture->setDatabaseLocation(QStringLiteral("postgresql://stores@srv1,srv2/stores?target_session_attrs=read-write"));
        ModuleWindow* window = showPathWindow();
        ChooseStoresServer* dialog = openServerDialog(window);
        auto* options = control<QLineEdit>(dialog, "txtOptions");
        QCOMPARE(options->text(), QStringLiteral("target_session_attrs=read-write"));
        WindowFixture::type(dialog, "txtOptions",
                            QStringLiteral("sslmode=verify-full target_session_attrs=read-write application_name='Stores PC 2'"));
        QCOMPARE(dialog->location(), QStringLiteral("postgresql://stores@srv1,srv2/stores?application_name=Stores%20PC%202"
                                                    "&sslmode=verify-full&target_session_attrs=read-write"));
        const QStringList refused[] = {{"sslmod=require", "sslmod"},
                                       {"password=secret", "no password is kept"},
                                       {"host=srv3", "field of its own"},
                                       {"application_name='unclosed", "unterminated"}};
        for (const QStringList& typed : refused) {
            WindowFixture::type(dialog, "txtOptions", typed.first());
            WindowFixture::click(dialog, "cmdTest");
            QVERIFY(!dialog->testing());
            const QString result = control<QLabel>(dialog, "lblTestResult")->text();
            QVERIFY2(result.startsWith(QStringLiteral("The options cannot be read: ")) && result.contains(typed.last()),
                     qPrintable(result));
            QVERIFY(!result.contains(QStringLiteral("secret")));
        }
        WindowFixture::click(dialog, "cmdCancel");
        QVERIFY(m_fixture->messages().isEmpty());
    }

    // Test waits for the server beside the window: Stop gives up, and a change of a field clears the result.
    void testRunsBesideTheWindow() {
        // A server that takes the connection and never answers it.
        const int listening = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(listening >= 0);
        const auto closeSocket = qScopeGuard([listening] { ::close(listening); });
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        QVERIFY(::bind(listening, reinterpret_cast<sockaddr*>(&address), size) == 0 && ::listen(listening, 8) == 0);
        QVERIFY(::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &size) == 0);
        const QString port = QString::number(ntohs(address.sin_port));

        ModuleWindow* window = showPathWindow();
        ChooseStoresServer* dialog = openServerDialog(window);
        fill(dialog, {"127.0.0.1", port, "stores", "stores"});
        WindowFixture::type(dialog, "txtOptions", QStringLiteral("connect_timeout=60 sslmode=disable"));
        auto* result = control<QLabel>(dialog, "lblTestResult");
        WindowFixture::click(dialog, "cmdTest");
        QVERIFY(dialog->testing());
        QVERIFY(result->text().startsWith(QStringLiteral("Connecting to host 127.0.0.1")));
        QVERIFY(!control<QPushButton>(dialog, "cmdTest")->isEnabled());
        QTest::qWait(300); // the window goes on answering meanwhile
        QVERIFY(dialog->testing());
        WindowFixture::click(dialog, "cmdStopTest");
        QVERIFY(!dialog->testing());
        QVERIFY(control<QPushButton>(dialog, "cmdTest")->isEnabled());
        QCOMPARE(result->text(), QStringLiteral("Stopped: the server did not answer yet."));

        // A result stands for the fields it was found with.
        WindowFixture::type(dialog, "txtPort", refusedPort);
        WindowFixture::type(dialog, "txtHost", refusedServer);
        WindowFixture::click(dialog, "cmdTest");
        waitForTest(dialog);
        QVERIFY2(result->text().contains(QStringLiteral("cannot be reached")), qPrintable(result->text()));
        WindowFixture::type(dialog, "txtDatabase", QStringLiteral("other"));
        QCOMPARE(result->text(), QString());

        // A Test still waiting when the fields change is given up.
        WindowFixture::type(dialog, "txtPort", port);
        WindowFixture::click(dialog, "cmdTest");
        QVERIFY(dialog->testing());
        WindowFixture::type(dialog, "txtUser", QStringLiteral("other"));
        QVERIFY(!dialog->testing());
        QCOMPARE(result->text(), QString());
        WindowFixture::click(dialog, "cmdCancel");
        QVERIFY(m_fixture->messages().isEmpty());
    }

    // A server that wants a password asks for it once: the first window that opens the stores database
    // asks, a refused password is asked for again at the next opening (not at once), and a password the
    // server took is kept for the run, in memory only.
    void passwordIsAskedOnce() {
        MARROWICK_SERVER_ONLY();
        const QString location = freshServerDatabase();
        QVERIFY(!location.isEmpty());
        const Status made = StoresDatabase::create(location);
        QVERIFY2(made.ok(), qPrintable(made.error()));
        const QString role = QStringLiteral("marrowick_pw_%1").arg(QCoreApplication::applicationPid());
        execOn(location, {QStringLiteral("DROP ROLE IF EXISTS %1").arg(role),
                          QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'right-one'").arg(role),
                          QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA public TO %1").arg(role),
                          QStringLiteral("GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO %1").arg(role)});

        // The test cluster trusts every login: this role alone must give its password.
        QString hbaPath;
        {
            const std::unique_ptr<PrivateConnection> superuser = PrivateConnection::toLocation(location);
            QSqlQuery query(superuser->db());
            QVERIFY(query.exec(QStringLiteral("SHOW hba_file")) && query.next());
            hbaPath = query.value(0).toString();
        }
        QFile hba(hbaPath);
        if (!hba.open(QIODevice::ReadWrite))
            QSKIP(qPrintable(QStringLiteral("the cluster's %1 cannot be changed here").arg(hbaPath)));
        const QByteArray rules = hba.readAll();
        hba.resize(0);
        hba.write("local all " + role.toLatin1() + " scram-sha-256\n" + rules);
        hba.close();
        const auto restoreRules = qScopeGuard([&] {
            QFile restored(hbaPath);
            if (restored.open(QIODevice::WriteOnly | QIODevice::Truncate))
                restored.write(rules);
            restored.close();
            execOn(location, {QStringLiteral("SELECT pg_reload_conf()")});
        });
        execOn(location, {QStringLiteral("SELECT pg_reload_conf()")});
        const QString guarded = withUser(location, role);
        const auto refusedWithout = [&guarded] {
            const std::unique_ptr<PrivateConnection> trying = PrivateConnection::toLocation(guarded);
            return !trying->isOpen() && ServerLocation::wantsPassword(trying->openError());
        };
        QTRY_VERIFY(refusedWithout()); // the server reads its rules again
        m_fixture->doubles().inputBox.asked.clear(); // the tries asked too, and were declined

        m_fixture->setDatabaseLocation(guarded);
        const auto& asked = m_fixture->doubles().inputBox.asked;
        m_fixture->answerInputs({QStringLiteral("wrong"), QStringLiteral("right-one")});
        ModuleWindow* formats = m_fixture->show(QStringLiteral("IDFormats"));
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first().password);
        QVERIFY2(asked.first().prompt.contains(QStringLiteral("user %1").arg(role)), qPrintable(asked.first().prompt));
        QCOMPARE(m_fixture->messages().size(), 1);
        QVERIFY2(m_fixture->messages().first().contains(QStringLiteral("password authentication failed")),
                 qPrintable(m_fixture->messages().first()));

        // The next opening asks again, and the password the server takes is kept.
        ModuleWindow* path = showPathWindow();
        m_fixture->activate(formats);
        QCOMPARE(asked.size(), 2);
        QCOMPARE(m_fixture->messages().size(), 1);
        QVERIFY(StoresDatabase::closeFile(guarded).ok());
        m_fixture->activate(path);
        m_fixture->show(QStringLiteral("ToolStock"));
        ChooseStoresServer* dialog = openServerDialog(path);
        WindowFixture::click(dialog, "cmdTest");
        waitForTest(dialog);
        QCOMPARE(control<QLabel>(dialog, "lblTestResult")->text(),
                 QStringLiteral("Connected: the stores database holds 0 tools."));
        QCOMPARE(asked.size(), 2);
        QCOMPARE(m_fixture->messages().size(), 1);

        const QStringList seen = m_fixture->messages() + QStringList{asked.first().prompt, asked.last().prompt,
                                                                       stored(), control<QLabel>(path, "lblDatabasePath")->text()};
        for (const QString& text : seen)
            QVERIFY2(!text.contains(QStringLiteral("right-one")) && !text.contains(QStringLiteral("wrong")),
                     qPrintable(text));
        QVERIFY(StoresDatabase::closeFile(guarded).ok());
    }

    // The repair and the Jet conversion work on files: a server location is left alone. On a server the
    // repair only runs the server's read-only checks, or says why they could not run.
    void fileUtilitiesLeaveAServerAlone() {
        m_fixture->setDatabaseLocation(QStringLiteral("postgresql://stores:secret@srv1.invalid/stores"));
        const QStringList files = QDir(m_fixture->folder.path()).entryList(QDir::Files);
        QVERIFY(!offerJetConversion(m_fixture->context()));
        QVERIFY(m_fixture->messages().isEmpty());

        ModuleWindow* repair = m_fixture->show(QStringLiteral("StoresDatabaseRepair"));
        WindowFixture::click(repair, "cmdActionRepair");
        QCOMPARE(m_fixture->messages().size(), 1);
        const QString said = m_fixture->messages().first();
        QVERIFY2(said.contains(QStringLiteral("The server (host srv1.invalid, database stores, user stores) cannot be "
                                              "reached or refused the connection")) &&
                     said.contains(QStringLiteral("Nothing was checked.")) && !said.contains(QStringLiteral("secret")),
                 qPrintable(said));
        QCOMPARE(QDir(m_fixture->folder.path()).entryList(QDir::Files), files);
    }

    void repairOnAServerReportsItsChecks() {
        MARROWICK_SERVER_ONLY();
        ModuleWindow* repair = m_fixture->show(QStringLiteral("StoresDatabaseRepair"));
        WindowFixture::click(repair, "cmdActionRepair");
        QCOMPARE(m_fixture->messages().size(), 1);
        const QString said = m_fixture->messages().first();
        for (const QString& part : {QStringLiteral("The repair changes nothing there; it ran the server's read-only "
                                                   "checks:"),
                                    QStringLiteral("every record was read: Tools 0,"),
                                    QStringLiteral("Nothing was changed.")})
            QVERIFY2(said.contains(part), qPrintable(said));
    }
};

QTEST_MAIN(TestServerChoice)
#include "TestServerChoice.moc"
