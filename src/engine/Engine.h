#pragma once

#include "common/Result.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QObject;

namespace Marrowick {

// What differs between the two engines a stores database lives on: an SQLite file on this computer, or a
// PostgreSQL server shared by several. Everything above speaks one SQL with these pieces filled in:
//
//   - every stores table has a record id named rowid, never reused (a counter column on the file, an
//     identity column on the server; see RecordIds), and no field of it: layout() leaves it out;
//   - keys are compared and sorted case-blind in ASCII, as the stores indexes hold them, with records
//     without a key first;
//   - "IS ?" compares with NULL counted equal to NULL;
//   - a booking begins with beginWrite() and, on a server, locks the records it reads (lockForWrite()).
class Engine {
public:
    virtual ~Engine() = default;

    static const Engine& file();
    static const Engine& server();
    // The engine of a location: a server location (ServerLocation::names) or a file path.
    static const Engine& of(const QString& location);
    // The engine a connection speaks to.
    static const Engine& of(const QSqlDatabase& db);

    virtual bool onServer() const = 0;

    // --- a connection's life ---------------------------------------------------------------------------
    // How long a statement waits for another connection's lock before it gives up, on either engine.
    static constexpr int LockWaitMs = 3000;
    // Readies a connection just opened, or opened again after it was lost: on the server the lock wait and
    // the sender mark are session settings, which a new connection does not have. Returns the problem, or
    // an empty text.
    virtual QString connectionOpened(const QSqlDatabase& db) const = 0;
    // The mark the changes of this connection carry in their change notices (ChangeNotices); empty on a file.
    static QString senderMark(const QSqlDatabase& db);
    // Whether the connection still stands after a statement on it failed with error. Asks the client
    // library for the connection's state and, unless the transaction was ended by an error (which only the
    // server's answer does), the server itself: there every statement fails, however well the connection stands.
    virtual bool stillConnected(const QSqlDatabase& db, const QSqlError& error) const = 0;
    // Why the connection db, opened to location, cannot serve as a program's shared connection, or an empty
    // text: a pooler that hands one server connection to several programs in turn (transaction pooling)
    // loses the session's settings and its change notices between transactions.
    virtual QString sharedConnectionProblem(const QSqlDatabase& db, const QString& location) const = 0;

    // --- opening a stores database ---------------------------------------------------------------------
    // What is wrong with the tables of a database, read through db, or an empty text.
    using TablesCheck = std::function<QString(QSqlDatabase& db)>;
    struct Opened {
        QString problem; // why it was not opened, as a message ends; empty when it was
        bool readOnly = false;
    };
    // Opens the shared connection named name to location once the database there passed its checks; else
    // no connection of that name is left. A file is checked through a read-only connection of its own
    // first, so that a file that fails is left byte for byte as it was (but for rolling back a write a crash
    // interrupted, which any reader must do first): its header, locks, the tables (tablesCheck, when given).
    // A server's database is checked in place: a pooler sharing server connections, the tables, a server
    // that takes changes, the rights the program needs. storesDatabase: the program will store into it, so
    // that one it cannot write is refused (else it opens read-only).
    virtual Opened openShared(const QString& name, const QString& location, bool storesDatabase,
                              const TablesCheck& tablesCheck) const = 0;
    // What the user of db may not do that the program needs on a stores database, with the statements that
    // grant it, as opening checks it; empty when nothing is missing (always on a file, whose rights opening
    // reads from the file itself).
    virtual QString missingRights(const QSqlDatabase& db) const = 0;
    // Opens the shared connection db again after it was lost and closed, readied as a new one; why it
    // cannot be (the server that answered takes no changes, ...), or an empty text. Nothing on a file.
    virtual QString openAgain(QSqlDatabase& db, bool readOnly) const = 0;

    // --- watching for other programs' changes -----------------------------------------------------------
    // On a file: a number that moves whenever another connection stored a change (the data version). None
    // on the server, or when the file cannot be read just now (a writer holds it).
    virtual std::optional<qint64> dataVersion(const QSqlDatabase& db) const = 0;
    // On the server: calls heard with the table named whenever another program's change to a stores table
    // was announced (ChangeNotices), from now on, for as long as receiver lives; called again on a connection
    // made again. Passes over the changes of db itself. A file announces nothing: there db only starts
    // counting its own changes apart (ChangeNotices), for the looks at the file's change counts.
    using ChangeHeard = std::function<void(const QString& table)>;
    virtual void listenForChanges(const QSqlDatabase& db, QObject* receiver, ChangeHeard heard) const = 0;

    // --- building a new database ------------------------------------------------------------------------
    // Statements run on a new database's connection before its tables are built: a file keeps a rollback
    // journal and syncs every stored change to the disk.
    virtual QStringList newDatabaseSettings() const = 0;

    // --- comparing and sorting keys ----------------------------------------------------------------
    // column (quoted) as the case-blind index holds it, to compare with caseBlindValue() or a literal.
    virtual QString caseBlind(const QString& column) const = 0;
    // A bound value ("?") compared with caseBlind().
    virtual QString caseBlindValue() const = 0;
    // "ORDER BY" terms walking column's case-blind order, records without a key first, equal keys in record id
    // order (descending: the reverse).
    virtual QString keyOrder(const QString& column, bool descending) const = 0;
    // " IS ?" on the file: a condition true also when both sides are NULL.
    virtual QString sameAsValue() const = 0;

    // --- bookings ------------------------------------------------------------------------------------
    // The statements that begin a transaction that writes: on the file it takes the write lock at once, on
    // the server it waits no longer than LockWaitMs for another program's lock.
    virtual QStringList beginWrite() const = 0;
    // Added to a SELECT read inside such a transaction: the records read stay as read until it ends.
    virtual QString lockForWrite() const = 0;

    // Why a text value cannot be stored as it is ("the NUL character"), or an empty text: a file keeps any
    // text, the server's text type holds no NUL character.
    virtual QString unkeptText(const QString& text) const = 0;

    // --- building tables -----------------------------------------------------------------------------
    // The column of a stores table ahead of its fields: its record id.
    virtual QString recordIdColumn() const = 0;
    // An INSERT statement (without its end) made to give back column of the record it adds, as one row.
    static QString returning(const QString& insert, const QString& column) {
        return insert + QStringLiteral(" RETURNING ") + column;
    }
    // Whether the stock history is made together with the stores tables (true on a server, where nothing
    // is created unasked), rather than by the first booking that needs it (a file).
    virtual bool historyMadeWithStores() const = 0;
    virtual QString numberType() const = 0;
    virtual QString textType() const = 0;
    // An index of the stores tables on field, case-blind, unique or not.
    virtual QString createIndex(const QString& name, const QString& table, const QString& field,
                                bool unique) const = 0;
    // A column type giving each new row the next number, never reused.
    virtual QString counterColumn() const = 0;
    // Statements that make a table refuse every update and delete with message.
    virtual QStringList appendOnly(const QString& table, const QString& message) const = 0;
    // expression as a number where it holds one, else 0 (orZero) or NULL.
    virtual QString numberOrZero(const QString& expression) const = 0;
    virtual QString numberOrNull(const QString& expression) const = 0;

    // --- reading the layout --------------------------------------------------------------------------
    struct Column {
        QString name;
        QString type; // as declared, upper case
        bool primaryKey = false;
    };
    struct Layout {
        QString table; // the name as the database spells it
        QList<Column> columns; // the record id of a stores table on the server left out
    };
    // The layout of table (named in any case), or one without columns when there is no such table.
    virtual Result<Layout> layout(const QSqlDatabase& db, const QString& table) const = 0;
    // Whether the database holds table (named in any case): the layout's question, asked at every booking,
    // so a file answers it from the schema the engine holds without running a statement.
    virtual Result<bool> hasTable(const QSqlDatabase& db, const QString& table) const {
        const Result<Layout> read = layout(db, table);
        if (!read)
            return read.status();
        return !read->columns.isEmpty();
    }
    // The tables and views a user may look at, by name.
    virtual Result<QStringList> tables(const QSqlDatabase& db) const = 0;
    // The views among them.
    virtual Result<QStringList> views(const QSqlDatabase& db) const = 0;
    // The layout a grid shows and edits a table or view (named in any case) by: its columns as a plain SELECT
    // lists them, the record id of a stores table left out. A failure names a table that is not there.
    struct ViewedColumn {
        QString name;
        QString type;        // as declared
        int keyPosition = 0; // its place in the primary key, from 1; 0: none
        bool computed = false; // generated or hidden: never written
        bool isRowId = false;  // the row id itself under this name: a change of it moves the record
    };
    struct ViewedLayout {
        QString table; // the name as the database spells it
        bool isTable = false; // false: a view
        QList<ViewedColumn> columns;
        bool namedColumns = false; // the columns are selected by name, not by "*"
        QString rowIdName; // the name a record is addressed by, or "" (a view, a table without one)
    };
    virtual Result<ViewedLayout> viewedLayout(const QSqlDatabase& db, const QString& table) const = 0;
    // How messages name the database db is open on.
    virtual QString shownName(const QSqlDatabase& db) const = 0;

    // The field of the named single-field index, or "" when there is none.
    virtual QString indexField(const QSqlDatabase& db, const QString& index) const = 0;

    // --- knowing that nothing changed ----------------------------------------------------------------
    // A mark that moves whenever anything may have been stored in the database since it was taken, by
    // this connection or any other: on the file its data and schema versions and this connection's count
    // of changed records; on the server the position the server writes its log at, which moves with any
    // change of any of its databases. Equal marks mean nothing was stored between them. None inside a
    // transaction of this connection (whose changes may yet be taken back) or when the engine cannot tell.
    virtual std::optional<QString> storedMark(const QSqlDatabase& db) const = 0;
};

} // namespace Marrowick
