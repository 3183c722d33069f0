#include "engine/Connections.h"

#include "engine/ServerLocation.h"

#include <QSqlError>

#include <atomic>

namespace Marrowick {

QSqlDatabase Connections::open(const QString& name, const QString& databaseName, const QString& connectOptions) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(databaseName);
    if (!connectOptions.isEmpty())
        db.setConnectOptions(connectOptions);
    db.open();
    return db;
}

QSqlDatabase Connections::openServer(const QString& name, const QString& location) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    const Result<ServerLocation::Parts> parts = ServerLocation::parse(location);
    if (!parts)
        return db; // not open; the caller reads the location again for why
    db.setConnectOptions(ServerLocation::connectOptions(*parts));
    db.setPassword(parts->password.isEmpty() ? ServerLocation::rememberedPassword(location) : parts->password);
    db.open();
    return db;
}

QSqlDatabase Connections::openLocation(const QString& name, const QString& location) {
    return ServerLocation::names(location) ? openServer(name, location) : open(name, location);
}

void Connections::remove(const QString& name) {
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

PrivateConnection::PrivateConnection(const QString& databaseName, const QString& connectOptions) {
    static std::atomic<quint64> made{0};
    m_name = QStringLiteral("marrowick-private-%1").arg(++made);
    const QSqlDatabase db = Connections::open(m_name, databaseName, connectOptions);
    m_open = db.isOpen();
    if (!m_open)
        m_openError = db.lastError().text();
}

std::unique_ptr<PrivateConnection> PrivateConnection::toLocation(const QString& location) {
    if (!ServerLocation::names(location))
        return std::make_unique<PrivateConnection>(location);
    static std::atomic<quint64> made{0};
    std::unique_ptr<PrivateConnection> connection(new PrivateConnection);
    connection->m_name = QStringLiteral("marrowick-server-%1").arg(++made);
    const QSqlDatabase db = Connections::openServer(connection->m_name, location);
    connection->m_open = db.isOpen();
    if (!connection->m_open) {
        const Result<ServerLocation::Parts> parts = ServerLocation::parse(location);
        connection->m_openError = parts ? db.lastError().text() : parts.error();
    }
    return connection;
}

PrivateConnection::~PrivateConnection() {
    close();
}

QSqlDatabase PrivateConnection::db() const {
    return QSqlDatabase::database(m_name, false);
}

void PrivateConnection::close() {
    if (m_name.isEmpty())
        return;
    Connections::remove(m_name);
    m_name.clear();
    m_open = false;
}

} // namespace Marrowick
