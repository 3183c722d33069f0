#pragma once

#include <QString>
#include <QStringList>

namespace Marrowick {

class Engine;

// How one program hears that another changed the records of a shared stores database.
//
// On a server, every statement that changes a stores table of a database this program built announces
// itself on the channel below, with the table's name as the payload; the server tells each connection
// listening there, and also which connection sent it, so that a program can pass over its own changes.
// A database built before these announcements, or by other means, announces nothing.
// On a file there is nobody to announce anything: a program sees another program's changes through the
// file's data version (PRAGMA data_version), which moves whenever another connection stored a change.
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

} // namespace ChangeNotices
} // namespace Marrowick
