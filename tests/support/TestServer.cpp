/*
 * Finds the throwaway cluster through the folder in MARROWICK_TEST_SERVER, reads the location
 * files the start script leaves there, and creates and drops databases on it for one test process.
 * serverAddress is the one check every public function goes through: it turns the environment and
 * the folder's files into a host and port, or into a reason that serverUnavailable hands out.
 * freshServerDatabase and dropServerDatabases share the created list and both counters under
 * createdMutex, so one later call drops the databases made by any thread.
 */
#include "support/TestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUrlQuery>

#include <optional>

namespace Marrowick::Testing {

namespace {

// Every accepted location starts with this, and freshServerDatabase builds new locations from it,
// a database name and the cluster's query.
const QString kLocationStart = QStringLiteral("postgresql://postgres@/");

// The cluster's socket folder and port, and the query part of its location as the script wrote it.
struct ServerAddress {
    QString host;
    int port = 0;
    // The raw text after '?', kept undecoded so it can be pasted back into a new location.
    QString query;
};

QString serverFolder() {
    return qEnvironmentVariable("MARROWICK_TEST_SERVER");
}

// The file in the cluster's folder that names the location the tests work on: the cluster's own, or that
// of the pooler in front of it in a pooled run.
QString locationFileName() {
    return pooledRun() ? QStringLiteral("pooled-location") : QStringLiteral("location");
}

QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

std::optional<ServerAddress> parseLocation(const QString& location) {
    if (!location.startsWith(kLocationStart))
        return std::nullopt;
    const qsizetype mark = location.indexOf(QLatin1Char('?'));
    if (mark < 0)
        return std::nullopt;
    ServerAddress address;
    address.query = location.mid(mark + 1);
    const QUrlQuery items(address.query);
    address.host = items.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
    bool portRead = false;
    address.port = items.queryItemValue(QStringLiteral("port")).toInt(&portRead);
    if (address.host.isEmpty() || !portRead || address.port <= 0)
        return std::nullopt;
    return address;
}

// The location's address, or the reason there is none.
std::optional<ServerAddress> serverAddress(QString* reason) {
    // The checks run in order and the first that fails gives the reason: no server run, then a
    // cluster reported unavailable, then a pooled run whose pooler did not start, then a missing
    // or unreadable location file.
    if (!serverRun()) {
        *reason = QStringLiteral("no stores server: MARROWICK_TEST_SERVER is not set");
        return std::nullopt;
    }
    const QDir folder(serverFolder());
    const QString unavailable = readText(folder.filePath(QStringLiteral("unavailable")));
    if (!unavailable.isEmpty()) {
        *reason = QStringLiteral("stores server unavailable: ") + unavailable;
        return std::nullopt;
    }
    const QString locationFile = folder.filePath(locationFileName());
    const QString noPooler = readText(folder.filePath(QStringLiteral("pooler-unavailable")));
    if (pooledRun() && !QFile::exists(locationFile) && !noPooler.isEmpty()) {
        *reason = QStringLiteral("no connection pooler: ") + noPooler;
        return std::nullopt;
    }
    if (!QFile::exists(locationFile)) {
        *reason = QStringLiteral("no location file %1 (did the stores_server_start test run?)").arg(locationFile);
        return std::nullopt;
    }
    const QString location = readText(locationFile);
    std::optional<ServerAddress> address = parseLocation(location);
    if (!address)
        *reason = QStringLiteral("cannot read the stores server location \"%1\" in %2").arg(location, locationFile);
    return address;
}

// Both callers below hold createdMutex for as long as they touch created, nextDatabase and
// nextConnection, and runOnServer is only called under it.
QMutex createdMutex;
QStringList created;
int nextDatabase = 0;
int nextConnection = 0;

// Runs the statement on the cluster's postgres database through a connection of its own. Returns the
// error, or an invalid error (type NoError) when it ran.
QSqlError runOnServer(const ServerAddress& address, const QString& statement) {
    // Each call uses a new connection name, so no two calls share an entry in Qt's connection
    // registry.
    const QString connection = QStringLiteral("marrowick_test_server_%1").arg(++nextConnection);
    QSqlError error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        db.setHostName(address.host);
        db.setPort(address.port);
        db.setUserName(QStringLiteral("postgres"));
        db.setDatabaseName(QStringLiteral("postgres"));
        if (!db.open()) {
            error = db.lastError();
        } else {
            QSqlQuery query(db);
            if (!query.exec(statement))
                error = query.lastError();
            query.finish();
            db.close();
        }
    }
    // The QSqlDatabase handle has gone out of scope in the block above before the name is removed;
    // removing it while a handle still exists makes Qt warn that the connection is still in use.
    QSqlDatabase::removeDatabase(connection);
    return error;
}

QString quotedName(const QString& name) {
    // Doubles any quote inside and wraps the name in quotes, so a"b becomes "a""b" and the name is
    // taken literally in the statement.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

bool serverRun() {
    return !serverFolder().isEmpty();
}

bool pooledRun() {
    return serverRun() && qEnvironmentVariableIntValue("MARROWICK_TEST_SERVER_POOLED") != 0;
}

QString transactionPooledLocation(const QString& location) {
    QString reason;
    if (!serverAddress(&reason))
        return {};
    const std::optional<ServerAddress> pooler =
        parseLocation(readText(QDir(serverFolder()).filePath(QStringLiteral("transaction-pooled-location"))));
    const std::optional<ServerAddress> database = parseLocation(location);
    if (!pooler || !database)
        return {};
    const QString start = location.left(location.indexOf(QLatin1Char('?')) + 1);
    return start + pooler->query;
}

QString serverUnavailable() {
    QString reason;
    serverAddress(&reason);
    return reason;
}

QString serverLocation() {
    QString reason;
    if (!serverAddress(&reason))
        return {};
    return readText(QDir(serverFolder()).filePath(locationFileName()));
}

QString freshServerDatabase() {
    QString reason;
    const std::optional<ServerAddress> address = serverAddress(&reason);
    if (!address) {
        qWarning("no fresh server database: %s", qPrintable(reason));
        return {};
    }
    QMutexLocker lock(&createdMutex);
    // A name left on the cluster by an earlier process with the same id is passed over.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // With pid 4242 the names run stores_4242_1, stores_4242_2 and on; the counter keeps
        // rising across calls, so this process never asks for the same name twice.
        const QString name = QStringLiteral("stores_%1_%2").arg(QCoreApplication::applicationPid()).arg(++nextDatabase);
        const QSqlError error = runOnServer(*address, QStringLiteral("CREATE DATABASE ") + quotedName(name));
        if (error.type() == QSqlError::NoError) {
            created.append(name);
            return kLocationStart + name + QLatin1Char('?') + address->query;
        }
        // Only error code 42P04 is taken as a name already on the cluster and moves on to the next
        // number; any other error ends the call with a warning.
        if (error.nativeErrorCode() != QLatin1String("42P04")) {
            qWarning("cannot create the server database %s: %s", qPrintable(name), qPrintable(error.text()));
            return {};
        }
    }
    qWarning("cannot create a server database: every name tried is taken");
    return {};
}

void dropServerDatabases() {
    QString reason;
    const std::optional<ServerAddress> address = serverAddress(&reason);
    QMutexLocker lock(&createdMutex);
    // With the cluster gone nothing is dropped, but the list is still cleared below so a later
    // call does not try the same names again.
    if (address) {
        for (const QString& name : std::as_const(created)) {
            const QSqlError error =
                runOnServer(*address, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quotedName(name)));
            if (error.type() != QSqlError::NoError)
                qWarning("cannot drop the server database %s: %s", qPrintable(name), qPrintable(error.text()));
        }
    }
    created.clear();
}

} // namespace Marrowick::Testing
