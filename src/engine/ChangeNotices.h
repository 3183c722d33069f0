#pragma once

#include "common/Result.h"

#include <QHash>
#include <QString>
#include <QStringList>

class QSqlDatabase;

namespace Marrowick {

class Engine;

// How one program hears that another changed the records of a shared stores database.
//
// On a server, every statement that changes a stores table of a database this program built announces
// itself on the channel below, with the table's name as the payload; the server tells each connection
// listening there, and also which connection sent it, so that a program can pass over its own changes.
// A database built before these announcements, or by other means, announces nothing.
// On a file there is nobody to announce anything: a program sees that another program stored a change
// through the file's data version (PRAGMA data_version), which moves whenever another connection stored
// one, and which tables it changed through the file's change counts: every stores table counts the rows
// changed in it, in the table TableChanges, by triggers that every program's writes run; the program's
// own shared connection also counts its own changes apart, in a table of that connection only, so that
// what others changed is the difference. A file made before the counting gets it when the program next
// opens it for writing; until then any change is news for every window.
namespace ChangeNotices {

// The channel the announcements are made on.
QString channel();

// The statements that make every change to table announce itself, run where the table is built (inside
// the transaction that builds it); none on a file.
QStringList announceChanges(const Engine& engine, const QString& table);

struct Notice {
    QString table;
    bool own = false; // caused by the connection that heard it
};
// An announcement heard on the channel with payload; fromThisConnection: the server process id it came
// with is this connection's, ownMark: the mark of the connection that heard it.
Notice read(const QString& payload, bool fromThisConnection, const QString& ownMark);

// --- on a file -------------------------------------------------------------------------------------
// The table a file keeps its change counts in: the program's own bookkeeping, not a stores table.
QString countsTable();
// Makes the file count the changes of tables, those it does not count yet, all in one transaction.
// Nothing when one of the tables is missing (not a stores file), or on a server.
Status countChanges(const QSqlDatabase& db, const QStringList& tables);
// Makes the connection db count its own changes of the tables the file counts, apart from the file's
// counts (for as long as the connection stays open). Nothing on a server.
Status countOwnChanges(const QSqlDatabase& db);
// For each table the file counts: how many changes of its rows other connections stored in it, up to
// now, as seen from db. Empty when the file counts none, or db does not count its own apart (so that
// others' changes cannot be told from its own).
Result<QHash<QString, qint64>> changesElsewhere(const QSqlDatabase& db);

} // namespace ChangeNotices
} // namespace Marrowick
