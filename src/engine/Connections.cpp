/*
 * Opens, reopens and removes named Qt SQL connections to a stores file or server. openLocation
 * picks open (SQLite, given a default busy timeout) or openServer (PostgreSQL, with a remembered,
 * written or asked-for password) by the location's form. PrivateConnection wraps one of them under
 * a generated unique name and removes it on destruction. The password question is one process-wide
 * callback, set through setPasswordQuestion and asked only on the application's thread.
 */
#include "engine/Connections.h"

#include "engine/Engine.h"
#include "engine/ServerLocation.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlError>
#include <QThread>
#include <QUrl>

#include <atomic>

namespace Marrowick {

// Returns the connection even when it failed to open; the caller checks isOpen and lastError.
// Options "QSQLITE_OPEN_URI" become "QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=<LockWaitMs>", and
// empty options get no leading semicolon.
QSqlDatabase Connections::open(const QString& name, const QString& databaseName, const QString& connectOptions) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(databaseName);
    // Every connection waits for another's lock as long as the shared ones do, unless told otherwise.
    QString options = connectOptions;
    if (!options.contains(QLatin1String("QSQLITE_BUSY_TIMEOUT")))
        options += (options.isEmpty() ? QString() : QStringLiteral(";")) +
                   QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(Engine::LockWaitMs);
    db.setConnectOptions(options);
    db.open();
    return db;
}

// Checks only the driver this kind of location needs; empty when it is installed.
QString Connections::driverProblem(const QString& location) {
    const bool server = ServerLocation::names(location);
    const QString driver = server ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    if (QSqlDatabase::isDriverAvailable(driver))
        return QString();
    return server ? QStringLiteral("the PostgreSQL driver of Qt (QPSQL) is not installed; install the package "
                                   "libqt6sql6-psql")
                  : QStringLiteral("the SQLite driver of Qt (QSQLITE) is not installed; install the package "
                                   "libqt6sql6-sqlite");
}

namespace {

Connections::PasswordQuestion& passwordQuestion() {
    static Connections::PasswordQuestion question;
    return question;
}

QString askForPassword(const QString& location, bool refusedBefore) {
    const QCoreApplication* application = QCoreApplication::instance();
    // An empty answer means nothing was asked: there is no question set, no application, or this
    // is not the application's thread.
    if (!passwordQuestion() || !application || QThread::currentThread() != application->thread())
        return QString();
    return passwordQuestion()(ServerLocation::shown(location), refusedBefore);
}

} // namespace

void Connections::setPasswordQuestion(PasswordQuestion question) {
    passwordQuestion() = std::move(question);
}

QString Connections::askPassword(const QString& location, bool refusedBefore) {
    return askForPassword(location, refusedBefore);
}

QSqlDatabase Connections::openServer(const QString& name, const QString& location) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    const Result<ServerLocation::Parts> parts = ServerLocation::parse(location);
    if (!parts)
        return db; // not open; the caller reads the location again for why
    db.setHostName(parts->hosts);
    db.setDatabaseName(parts->database);
    db.setUserName(parts->user);
    db.setConnectOptions(ServerLocation::connectOptions(*parts));
    const QString remembered = ServerLocation::rememberedPassword(location);
    // A password written in the location wins over a remembered one.
    db.setPassword(parts->password.isEmpty() ? remembered : parts->password);
    // A password written in the location is the storekeeper's own choice: it is not asked for instead.
    if (db.open()) {
        (void)Engine::server().connectionOpened(db); // a failure here shows in the first statement
        return db;
    }
    // Gives up without asking when the location carried its own password or the error is not about
    // the password.
    if (!parts->password.isEmpty() || !ServerLocation::wantsPassword(db.lastError().text()))
        return db;
    // The remembered password was just refused, so it is forgotten and not offered again.
    if (!remembered.isEmpty())
        ServerLocation::rememberPassword(location, QString());
    // Asked once for this opening; a password the server refuses again is asked for at the next one.
    const QString typed = askForPassword(location, !remembered.isEmpty());
    if (typed.isEmpty())
        return db;
    db.setPassword(typed);
    const bool opened = db.open();
    // The typed password is kept when it opened the connection, or when the failure was not a
    // password refusal, such as an unreachable server.
    if (opened || !ServerLocation::wantsPassword(db.lastError().text()))
        ServerLocation::rememberPassword(location, typed);
    if (opened)
        (void)Engine::server().connectionOpened(db);
    return db;
}

// Returns empty on success, otherwise the server's text. When the engine's setup after opening
// reports a problem, the connection is closed again rather than left half-prepared.
QString Connections::reopen(QSqlDatabase& db) {
    if (!db.open())
        return db.lastError().databaseText().trimmed();
    const QString problem = Engine::of(db).connectionOpened(db);
    if (!problem.isEmpty())
        db.close();
    return problem;
}

QSqlDatabase Connections::openLocation(const QString& name, const QString& location) {
    return ServerLocation::names(location) ? openServer(name, location) : open(name, location);
}

void Connections::remove(const QString& name) {
    {
        // The handle lives in its own scope so that it is destroyed before removeDatabase; Qt
        // warns when a connection is removed while a handle to it still exists.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

PrivateConnection::PrivateConnection(const QString& databaseName, const QString& connectOptions) {
    // Qt connection names must be unique in the process; the atomic counter keeps them distinct
    // across threads.
    static std::atomic<quint64> made{0};
    m_name = QStringLiteral("marrowick-private-%1").arg(++made);
    const QSqlDatabase db = Connections::open(m_name, databaseName, connectOptions);
    m_open = db.isOpen();
    if (!m_open)
        m_openError = Connections::driverProblem(databaseName).isEmpty() ? db.lastError().text()
                                                                         : Connections::driverProblem(databaseName);
}

std::unique_ptr<PrivateConnection> PrivateConnection::toLocation(const QString& location) {
    if (!ServerLocation::names(location))
        return std::make_unique<PrivateConnection>(location);
    static std::atomic<quint64> made{0};
    std::unique_ptr<PrivateConnection> connection(new PrivateConnection);
    // A separate prefix and counter keep server names apart from the private file names.
    connection->m_name = QStringLiteral("marrowick-server-%1").arg(++made);
    const QSqlDatabase db = Connections::openServer(connection->m_name, location);
    connection->m_open = db.isOpen();
    if (!connection->m_open) {
        const Result<ServerLocation::Parts> parts = ServerLocation::parse(location);
        // The server's own words say why; the driver's "Unable to connect" adds nothing to them.
        const QString serverSays = db.lastError().databaseText().trimmed();
        const QString driver = Connections::driverProblem(location);
        // Preference: an unreadable location's error, then a missing driver, then the server's own
        // text, then the driver's message when the server said nothing.
        connection->m_openError = !parts              ? parts.error()
                                  : !driver.isEmpty() ? driver
                                  : serverSays.isEmpty() ? db.lastError().text()
                                                         : serverSays;
    }
    return connection;
}

std::unique_ptr<PrivateConnection> PrivateConnection::toExistingFile(const QString& path) {
    const QFileInfo info(path);
    // The directory must be writable too, because SQLite writes its journal next to the file.
    const bool writable = info.isWritable() && QFileInfo(info.absolutePath()).isWritable();
    const QString uri = QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded) +
                        (writable ? QStringLiteral("?mode=rw") : QStringLiteral("?mode=ro"));
    QString options = QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(Engine::LockWaitMs);
    if (!writable)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    return std::make_unique<PrivateConnection>(uri, options);
}

PrivateConnection::~PrivateConnection() {
    close();
}

QSqlDatabase PrivateConnection::db() const {
    return QSqlDatabase::database(m_name, false);
}

// An empty name marks it closed, so a second close, including the one in the destructor, does
// nothing.
void PrivateConnection::close() {
    if (m_name.isEmpty())
        return;
    Connections::remove(m_name);
    m_name.clear();
    m_open = false;
}

} // namespace Marrowick
