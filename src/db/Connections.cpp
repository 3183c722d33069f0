/*
 * Opens and removes named SQLite connections through Qt's connection registry. PrivateConnection
 * gives each instance a new name from a process-wide atomic counter, opens a connection under it
 * and keeps any open error. The connection is removed on close or destruction.
 */
#include "db/Connections.h"

#include <QSqlError>

#include <atomic>

namespace Marrowick {

QSqlDatabase Connections::open(const QString& name, const QString& databaseName, const QString& connectOptions) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(databaseName);
    if (!connectOptions.isEmpty())
        db.setConnectOptions(connectOptions);
    // The open result is not returned here; callers such as PrivateConnection read isOpen and
    // lastError from the handle.
    db.open();
    return db;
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
    // The first private connection is named "marrowick-private-1", the next "marrowick-private-2".
    m_name = QStringLiteral("marrowick-private-%1").arg(++made);
    const QSqlDatabase db = Connections::open(m_name, databaseName, connectOptions);
    m_open = db.isOpen();
    if (!m_open)
        m_openError = db.lastError().text();
}

PrivateConnection::~PrivateConnection() {
    close();
}

QSqlDatabase PrivateConnection::db() const {
    return QSqlDatabase::database(m_name, false);
}

void PrivateConnection::close() {
    // An empty name marks a connection already removed, so the destructor after an explicit close
    // does nothing.
    if (m_name.isEmpty())
        return;
    Connections::remove(m_name);
    m_name.clear();
    m_open = false;
}

} // namespace Marrowick
