#pragma once

// Inside the database layer only: the registry of open databases (a file, or a stores database on a
// server, which is opened and kept the same way), with the state the process keeps for each, shared by
// StoresDatabase, the transactions and the table cursors on it. The bottom of the layer: the engine opens
// and checks a database (Engine::openShared), and this layer adds the check of the stores tables. What
// must hear of a database's life registers here (the cursors on it, the watching of other programs'
// changes); the registry calls nothing above it.

#include "common/Result.h"
#include "db/DatabaseCheck.h"
#include "db/DatabaseCursor.h"
#include "engine/Engine.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <functional>
#include <memory>
#include <set>

namespace Marrowick {

class RowStatement;

namespace OpenDatabases {

struct OpenDatabase {
    QString key;            // the canonical path, or the server location without its password
    QString location;       // the path or server location as first given, for messages
    QString connectionName; // of the shared QSqlDatabase
    bool readOnly = false;
    bool schemaChecked = false;
    int transactionDepth = 0;
    // A transaction joined to the open one was rolled back: the whole must roll back.
    bool rollbackOnly = false;
    // Raised by every change made through the connection (and by a transaction's end); a cursor's
    // block of rows read ahead is good only while the generation it was read at stands.
    quint64 generation = 0;
    std::set<DatabaseCursor*> cursors;
    const Engine* engine = nullptr;
    // Raised each time the connection is made again after the server went away: statements prepared
    // on the lost connection are gone with it.
    quint64 connectionEpoch = 0;

    // The stock history's tables were found on this server database: no need to look again.
    bool historyKnown = false;

    QSqlDatabase database() const;
    // The path, or the server location without its password, as messages name it.
    QString shownLocation() const;
    // A statement prepared once on the shared connection (through the engine's own interface) and kept for
    // the next use; nullptr (and why in error) when the engine refuses it. Statements go with the connection
    // when it closes or is made again.
    RowStatement* prepared(const QString& sql, QSqlError& error);
    // Lets go of those statements, before the connection goes.
    void dropStatements() { m_statements.clear(); }

private:
    QHash<QString, std::shared_ptr<RowStatement>> m_statements;
    quint64 m_statementsEpoch = 0;
    friend void forget(const std::shared_ptr<OpenDatabase>& file);
};

// The open database whose shared connection is named connectionName, else none.
std::shared_ptr<OpenDatabase> byConnection(const QString& connectionName);

// The open file at path, opened (and checked) on first use.
Result<std::shared_ptr<OpenDatabase>> open(const QString& path, DatabaseCheck check);

// The file at path when it is open, else none.
std::shared_ptr<OpenDatabase> find(const QString& path);

// After a statement on the file failed with error: when the connection to the server was lost, makes it
// again (any transaction on it is gone; the cursors prepare their statements again) and says so, as a
// text to add to the failure ("the connection to the server was lost ..."); else returns an empty text.
// Inside a transaction the connection is only closed: reconnect() makes it again once the transaction
// has ended.
QString recoverConnection(OpenDatabase& file, const QSqlError& error);
// Whether the connection to a server is still there after a statement failed with error (always on a file).
bool stillConnected(OpenDatabase& file, const QSqlError& error);
// recoverConnection's work once the connection is known to be lost.
QString afterLostConnection(OpenDatabase& file);

// Makes the connection to the server again when it was closed after being lost; returns why it cannot
// be made (the server that answered takes no changes, ...), or an empty text. Nothing on a file, or on
// a connection that is open.
QString reconnect(OpenDatabase& file);

// Called whenever the shared connection of an open database has been opened or made again (a new
// connection listens to nothing yet). The watching of other programs' changes sets it, and looks at the
// databases open by then itself (forEachOpen).
using ConnectionMade = void (*)(OpenDatabase& database);
void setConnectionMade(ConnectionMade made);
// Gives every open database whose shared connection is open to work.
void forEachOpen(const std::function<void(OpenDatabase&)>& work);

// Takes the file off the open files and closes its shared connection. Its cursors are closed first.
void forget(const std::shared_ptr<OpenDatabase>& file);

} // namespace OpenDatabases
} // namespace Marrowick
