#pragma once

// Inside the database layer only: the rows a table cursor reads and the statements it reads and writes
// them with. A statement runs through the engine's own interface, with no QSqlQuery in between: SQLite's on
// a file, libpq's on a server (through Qt SQL only while another statement's rows are still coming on the
// server connection). Both give each value as Qt SQL's driver for that engine gives it (a text as a string,
// a number as a double or a 64-bit integer, an empty field as a null of the field's type), so that what a
// cursor reads compares equal to what any other reading of the database gives.

#include "engine/FileStatement.h"
#include "engine/ServerStatement.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>
#include <QVector>

#include <deque>
#include <memory>
#include <string>
#include <vector>

class QSqlQuery;

namespace Marrowick {

// Rows read in one go: each row's record id, and the values of all rows, row after row. A value read from
// a file is kept as the engine gave it (a number, or the UTF-8 bytes of a text) and made a QVariant only
// when it is asked for: a walk that looks at one field of a record makes one string, not one per field.
class RowBlock {
public:
    // Empties the block for rows of that many values.
    void reset(int columns);
    void clear() { reset(m_columns); }
    int columns() const { return m_columns; }
    int rows() const { return int(m_ids.size()); }
    bool isEmpty() const { return m_ids.empty(); }

    qint64 id(int row) const { return m_ids[size_t(row)]; }
    // The value as Qt SQL gives it. The reference stays good until the block is emptied.
    const QVariant& value(int row, int column) const { return valueAt(at(row, column)); }
    QVariant& value(int row, int column) { return valueAt(at(row, column)); }
    QVector<QVariant> rowValues(int row) const;
    // The text of a value kept as text, or a null string for an empty value, made without a QVariant;
    // false, leaving text alone, for any other value.
    bool textOf(int row, int column, QString& text) const;
    void setValue(int row, int column, const QVariant& value);

    // A new row at the end with empty values; its index.
    int append(qint64 id);
    // A new row at the end holding the statement's current row: its record id in column 0, its values in
    // the columns after.
    void appendRow(const FileStatement& statement);
    // Keeps the value in row statementRow, column statementColumn of the statement's rows.
    void store(int row, int column, const ServerStatement& statement, int statementRow, int statementColumn);
    void reserve(int rows);
    // The rows in the opposite order.
    void reverse();

private:
    // A value not yet made: none yet (Invalid), an empty one (Null, as a null string; NullOf, a null of
    // the type whose id is kept as integer), a number, or a text (valid UTF-8) at offset in m_bytes; or one
    // made (Made), at offset in m_values. Only the values asked for are ever made.
    enum class Kept : quint8 { Invalid, Made, Null, NullOf, Integer, Real, Text };
    struct Cell {
        union {
            qint64 integer;
            double real;
            quint64 offset;
        };
        quint32 length = 0;
        Kept kept = Kept::Invalid;
        Cell() : integer(0) {}
    };

    size_t at(int row, int column) const { return size_t(row) * size_t(m_columns) + size_t(column); }
    QVariant& valueAt(size_t at) const;
    QVariant& made(Cell& cell, QVariant value) const;

    int m_columns = 0;
    std::vector<qint64> m_ids;
    mutable std::vector<Cell> m_cells;
    // The values made, in the order they were made; a deque, so that a value stays where it is while
    // others are made.
    mutable std::deque<QVariant> m_values;
    std::string m_bytes;
    // The values of the row being appended, as the statement gives them.
    std::vector<FileStatement::Value> m_read;
};

// A statement prepared once on a connection and run many times with new values.
class RowStatement {
public:
    RowStatement();
    ~RowStatement();
    RowStatement(const RowStatement&) = delete;
    RowStatement& operator=(const RowStatement&) = delete;

    // Prepares sql on db: through the engine's interface on an SQLite file or a server, else through Qt SQL.
    // False, with the engine's error, when it refuses the statement.
    bool prepare(const QSqlDatabase& db, const QString& sql, QSqlError& error);
    bool isPrepared() const;
    // Lets go of the prepared statement (before its connection goes).
    void release();

    // Runs a SELECT whose first column is the record id and whose further columns are the block's values,
    // appending the rows it gives to block. The statement is finished after, so that no read transaction
    // stays open on the connection. False, with the engine's error, when the engine refused it or stopped
    // part way (the rows appended so far stay).
    bool readRows(const QVariant* values, int count, RowBlock& block, QSqlError& error);
    // Runs a statement that writes; affected is the number of records it changed. With returned, the
    // statement gives one row (an INSERT made by Engine::returning): its first value is put there.
    bool write(const QVariant* values, int count, int& affected, QVariant* returned, QSqlError& error);

private:
    bool bind(const QVariant* values, int count, QSqlError& error);
    // Through Qt SQL: on a connection without an engine's interface, and on a server while another
    // statement's rows are still coming.
    QSqlQuery* viaQtSql(QSqlError& error);

    FileStatement m_file;
    ServerStatement m_server;
    QSqlDatabase m_db;
    QString m_sql;
    std::unique_ptr<QSqlQuery> m_query;
};

} // namespace Marrowick
