#pragma once

#include <QSqlDatabase>
#include <QString>

#include <memory>

namespace Marrowick {

// Every connection the program makes to a database, a file or a server, is added, opened and removed here.
namespace Connections {

// Adds a connection named name to databaseName (a path, or a file: URI when connectOptions hold
// QSQLITE_OPEN_URI) and opens it; isOpen() of the result tells whether it opened, lastError() why not.
QSqlDatabase open(const QString& name, const QString& databaseName, const QString& connectOptions = QString());

// Adds a connection named name to the stores database on a server (a location ServerLocation::names) and
// opens it, with the password the location holds or one remembered in this run; isOpen() tells whether it
// opened, lastError() why not. A server that does not answer is given up within a few seconds.
QSqlDatabase openServer(const QString& name, const QString& location);

// A connection to location, a file path or a server location.
QSqlDatabase openLocation(const QString& name, const QString& location);

// Closes and removes the connection named name. Whoever still holds a QSqlDatabase or QSqlQuery of it
// must let go first.
void remove(const QString& name);

} // namespace Connections

// A connection of its own to one database (a file, or a server location), beside the shared one that the table cursors use: to check
// a file before it is shared, to roll back an interrupted write, to build a new file or to repair one.
// Its name is unique in the process. It is opened by the constructor, and closed and removed by close()
// or the destructor, once the caller holds no QSqlQuery of it.
class PrivateConnection {
public:
    explicit PrivateConnection(const QString& databaseName, const QString& connectOptions = QString());
    // To a server location (ServerLocation::names) or a file path.
    static std::unique_ptr<PrivateConnection> toLocation(const QString& location);
    ~PrivateConnection();
    PrivateConnection(const PrivateConnection&) = delete;
    PrivateConnection& operator=(const PrivateConnection&) = delete;

    bool isOpen() const { return m_open; }
    QSqlDatabase db() const;
    // Why the connection did not open, as the engine says it.
    QString openError() const { return m_openError; }
    void close();

private:
    PrivateConnection() = default;
    QString m_name;
    bool m_open = false;
    QString m_openError;
};

} // namespace Marrowick
