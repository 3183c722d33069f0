#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

namespace Marrowick {

namespace OpenDatabases {
struct OpenDatabase;
}

// Tells the windows when another program (another storekeeper) changed the records of an open stores
// database, so that a window can say that what it shows may be out of date.
//
// On a server the shared connection listens for the announcements the stores tables make
// (ChangeNotices); those the program's own shared connection caused are passed over, and the rest come
// as changedElsewhere with the table named, as soon as the event loop runs.
// A file announces nothing: check() compares the file's data version with the one seen at the last
// look, and when another connection has stored a change meanwhile, the file's change counts with those
// seen then, and says changedElsewhere for each table another program changed (naming no table when
// the file does not count them). A window calls it now and then while it is active.
class StoresChanges : public QObject {
    Q_OBJECT
public:
    static StoresChanges& notices();

    // For a window that has just read what it shows from the stores database at location: what other
    // programs stored until now is no longer news. Nothing happens while the database is not open.
    void noteRead(const QString& location);
    // On a file: whether another program stored a change in the database at location since the last look,
    // said through changedElsewhere. One short read, skipped while a transaction is open on the file or
    // another program is writing it. On a server it does nothing: the announcements come by themselves.
    void check(const QString& location);
    // Whether the database that changedElsewhere names by key is the one at location (and open).
    static bool concerns(const QString& key, const QString& location);

Q_SIGNALS:
    // Another program changed the stores database whose open file has this key: the table named (as the
    // stores tables are named), or some table when it is empty.
    void changedElsewhere(const QString& key, const QString& table);

private:
    // Starts watching: every shared connection made from now on, and those open already, listen for the
    // announcements (a new connection listens to nothing).
    StoresChanges();
    static void connectionMade(OpenDatabases::OpenDatabase& file);
    void listenOn(OpenDatabases::OpenDatabase& file);

    // The data version last seen of an open file, and the connection it was seen on (a file opened anew
    // starts its count afresh).
    struct Seen {
        std::weak_ptr<OpenDatabases::OpenDatabase> file;
        qint64 version = 0;
        QHash<QString, qint64> counts; // the changes others stored in each table, as counted then
    };
    void look(const QString& location, bool announce);

    QHash<QString, Seen> m_seen;
};

} // namespace Marrowick
