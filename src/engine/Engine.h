#pragma once

#include "common/Result.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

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
    // the server it waits no longer than the file waits for another program's lock.
    virtual QStringList beginWrite() const = 0;
    // Added to a SELECT read inside such a transaction: the records read stay as read until it ends.
    virtual QString lockForWrite() const = 0;

    // --- building tables -----------------------------------------------------------------------------
    // The column of a stores table ahead of its fields: its record id.
    virtual QString recordIdColumn() const = 0;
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
