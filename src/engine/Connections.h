#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

namespace Marrowick {

// Every connection the program makes to a database, a file or a server, is added, opened and removed here.
namespace Connections {

// Adds a connection named name to databaseName (a path, or a file: URI when connectOptions hold
// QSQLITE_OPEN_URI) and opens it; isOpen() of the result tells whether it opened, lastError() why not.
// It waits Engine::LockWaitMs for another connection's lock unless connectOptions set a busy timeout.
QSqlDatabase open(const QString& name, const QString& databaseName, const QString& connectOptions = QString());

// Adds a connection named name to the stores database on a server (a location ServerLocation::names) and
// opens it, with the password the location holds or one remembered in this run; isOpen() tells whether it
// opened, lastError() why not. A server that does not answer is given up within a few seconds.
// When the server wants a password, the password question is asked once, and the connection tried again
// with the answer, which is remembered for the run once the server took it; a refused password is
// forgotten, so the next opening asks again.
QSqlDatabase openServer(const QString& name, const QString& location);

// What the program does when a server wants a password that the location does not hold, or refuses the
// one remembered for it: asks the storekeeper, given the location (without its password) and whether a
// password given before was refused, and returns the password typed, or an empty text when they decline.
// The windows set it; without it (and outside the program's main thread) nothing is asked.
using PasswordQuestion = std::function<QString(const QString& location, bool refusedBefore)>;
void setPasswordQuestion(PasswordQuestion question);
// Asks the question set for location (in the program's main thread only; elsewhere, or without one, the
// answer is empty).
QString askPassword(const QString& location, bool refusedBefore);

// Opens again a connection that was closed after it was lost, readied as a new one (Engine::connectionOpened).
// Returns why it cannot be opened (as the server says it), or an empty text.
QString reopen(QSqlDatabase& db);

// Why no connection to location (a file path or a server location) can be made on this computer: the Qt SQL
// driver it needs cannot be loaded, named with the Debian package that brings it. Empty when it can.
QString driverProblem(const QString& location);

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
    // To the database file at path, which is never created; read-only where the file cannot be written
    // (where it can, a write that a crash interrupted is rolled back by the first read, as the engine
    // requires). Waits Engine::LockWaitMs for another program's lock.
    static std::unique_ptr<PrivateConnection> toExistingFile(const QString& path);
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
