/*
 * Reads result rows into a compact block and runs one SQL statement by one of three routes.
 * RowBlock keeps, for each row, a row id and one Cell per column. Text bytes go into a single
 * shared byte buffer, and a cell is turned into a QVariant only when first asked for, then cached
 * in the values list. RowStatement::prepare picks the route from the connection's handle: an
 * SQLite file handle through FileStatement, a server handle through ServerStatement, or Qt SQL's
 * QSqlQuery otherwise. readRows appends result rows whose column 0 is the row id and whose later
 * columns fill the block; write runs a changing statement and reports the rows affected and,
 * optionally, one returned value.
 */
#include "db/TableCursorRows.h"

#include "engine/FileStatement.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QSqlQuery>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Marrowick {

// --- RowBlock ----------------------------------------------------------------------------------------

namespace {

// ORs the bytes together eight at a time, through memcpy so the buffer need not be aligned, then
// the leftover bytes one by one. Any byte with its top bit set leaves a 0x80 bit in the result,
// which the mask finds. For 11 bytes that is one eight-byte word, then three single bytes.
bool isAscii(const char* bytes, size_t size) {
    quint64 high = 0;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 eight;
        std::memcpy(&eight, bytes + i, 8);
        high |= eight;
    }
    for (; i < size; ++i)
        high |= uchar(bytes[i]);
    return (high & 0x8080808080808080ULL) == 0;
}

} // namespace

// Must come before any append, since each appended row gets as many cells as the column count set
// here.
void RowBlock::reset(int columns) {
    m_columns = columns;
    m_ids.clear();
    m_cells.clear();
    m_values.clear();
    m_bytes.clear();
}

// Turns the cell into a reference to a newly stored QVariant, overwriting the offset or number it
// held before; from then on the cell reads only through the stored value.
QVariant& RowBlock::made(Cell& cell, QVariant value) const {
    cell.offset = m_values.size();
    cell.kept = Kept::Made;
    return m_values.emplace_back(std::move(value));
}

// Builds the QVariant on first request and caches it through made(), so later calls return the
// same stored value. An empty text field gives a null QVariant of type QString, while NullOf keeps
// the empty field's own meta type id in the integer slot.
QVariant& RowBlock::valueAt(size_t at) const {
    Cell& cell = m_cells[at];
    switch (cell.kept) {
    case Kept::Made:
        return m_values[size_t(cell.offset)];
    case Kept::Invalid:
        return made(cell, QVariant());
    case Kept::Null:
        return made(cell, QVariant(QMetaType::fromType<QString>()));
    case Kept::NullOf:
        return made(cell, QVariant(QMetaType(int(cell.integer)), nullptr));
    case Kept::Integer:
        return made(cell, QVariant(qlonglong(cell.integer)));
    case Kept::Real:
        return made(cell, QVariant(cell.real));
    case Kept::Text: {
        // A zero-length text reads from a literal instead of the byte buffer, which may hold no
        // bytes at all.
        const char* bytes = cell.length == 0 ? "" : m_bytes.data() + cell.offset;
        return made(cell, QVariant(QString::fromUtf8(QByteArrayView(bytes, qsizetype(cell.length)))));
    }
    }
    Q_UNREACHABLE();
    return made(cell, QVariant());
}

// Fills text without making a cached QVariant, for empty text fields (a null QString) and raw text
// only. It returns false for every other kind, including cells already made, so the caller must
// read the value instead.
bool RowBlock::textOf(int row, int column, QString& text) const {
    const Cell& cell = m_cells[at(row, column)];
    switch (cell.kept) {
    case Kept::Null:
        text = QString();
        return true;
    case Kept::Text:
    {
        const char* bytes = cell.length == 0 ? "" : m_bytes.data() + cell.offset;
        text = QString::fromUtf8(QByteArrayView(bytes, qsizetype(cell.length)));
        return true;
    }
    default:
        return false;
    }
}

// Overwrites the cached value when there is one, else stores a new one; either way the cell then
// reads as value.
void RowBlock::setValue(int row, int column, const QVariant& value) {
    Cell& cell = m_cells[at(row, column)];
    if (cell.kept == Kept::Made)
        m_values[size_t(cell.offset)] = value;
    else
        made(cell, value);
}

QVector<QVariant> RowBlock::rowValues(int row) const {
    QVector<QVariant> values;
    values.reserve(m_columns);
    for (int column = 0; column < m_columns; ++column)
        values.append(value(row, column));
    return values;
}

// Adds the id and a full row of cells to the block and returns the new row's index.
int RowBlock::append(qint64 id) {
    m_ids.push_back(id);
    m_cells.resize(m_cells.size() + size_t(m_columns));
    return int(m_ids.size()) - 1;
}

// Slot 0 of the read row is the row id; slots 1 to the column count are the fields, so column c
// reads from slot c + 1.
void RowBlock::appendRow(const FileStatement& statement) {
    m_read.resize(size_t(m_columns) + 1);
    statement.readRow(0, m_read.data(), m_columns + 1);
    const int row = append(m_read[0].integer);
    Cell* cells = &m_cells[at(row, 0)];
    // Where this row's text begins in the buffer, so that the ASCII check covers only this row's
    // bytes.
    const size_t rowBytes = m_bytes.size();
    for (int column = 0; column < m_columns; ++column) {
        const FileStatement::Value& read = m_read[size_t(column) + 1];
        Cell& cell = cells[column];
        switch (read.kind) {
        case FileStatement::Kind::Null:
            cell.kept = Kept::Null;
            break;
        case FileStatement::Kind::Integer:
            cell.integer = read.integer;
            cell.kept = Kept::Integer;
            break;
        case FileStatement::Kind::Real:
            cell.real = read.real;
            cell.kept = Kept::Real;
            break;
        case FileStatement::Kind::Text:
            // The length must fit a 32-bit count; a longer text, like any binary value, is made
            // from the statement's own value.
            if (read.bytes.size() <= qsizetype(UINT32_MAX)) {
                cell.offset = m_bytes.size();
                cell.length = quint32(read.bytes.size());
                m_bytes.append(read.bytes.data(), size_t(read.bytes.size()));
                cell.kept = Kept::Text;
                break;
            }
            made(cell, statement.value(column + 1));
            break;
        case FileStatement::Kind::Binary:
            made(cell, statement.value(column + 1));
            break;
        }
    }
    // Text that is not UTF-8 is read as Qt SQL reads it, which only the statement can do. The row's texts
    // are looked at together: a row of plain ASCII, the usual one, needs no look at each.
    if (isAscii(m_bytes.data() + rowBytes, m_bytes.size() - rowBytes))
        return;
    // Runs only when some byte of the row is not ASCII; only the text cells that are not valid
    // UTF-8 are replaced, so a field holding valid UTF-8 stays raw.
    for (int column = 0; column < m_columns; ++column) {
        Cell& cell = cells[column];
        if (cell.kept == Kept::Text && !isValidUtf8(QByteArrayView(m_bytes.data() + cell.offset, qsizetype(cell.length))))
            made(cell, statement.value(column + 1));
    }
}

// Copies one value of a server result into the cell. An empty field keeps its type: a text type as
// Null, any other as NullOf with the meta type id. Real numbers and text whose length fits are
// kept raw; every other kind is made through the statement's value.
void RowBlock::store(int row, int column, const ServerStatement& statement, int statementRow, int statementColumn) {
    Cell& cell = m_cells[at(row, column)];
    const ServerStatement::Kind kind = statement.kind(statementColumn);
    if (statement.isNull(statementRow, statementColumn)) {
        const QMetaType type = statement.metaType(statementColumn);
        if (type == QMetaType::fromType<QString>()) {
            cell.kept = Kept::Null;
        } else {
            cell.integer = type.id();
            cell.kept = Kept::NullOf;
        }
        return;
    }
    switch (kind) {
    case ServerStatement::Kind::Real:
        cell.real = statement.real(statementRow, statementColumn);
        cell.kept = Kept::Real;
        return;
    case ServerStatement::Kind::Text: {
        const QByteArrayView bytes = statement.bytes(statementRow, statementColumn);
        if (bytes.size() <= qsizetype(UINT32_MAX)) {
            cell.offset = m_bytes.size();
            cell.length = quint32(bytes.size());
            m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
            cell.kept = Kept::Text;
            return;
        }
        break;
    }
    case ServerStatement::Kind::Other:
        break;
    }
    made(cell, statement.value(statementRow, statementColumn));
}

// rows is the total the block is to hold, not the number being added; readRows passes the current
// count plus the new rows.
void RowBlock::reserve(int rows) {
    m_ids.reserve(size_t(rows));
    m_cells.reserve(size_t(rows) * size_t(m_columns));
}

// Swaps rows from the two ends toward the middle, taking the id and every cell of the row along;
// cells keep their offsets, so no bytes or values move. With 5 rows it swaps 0 with 4 and 1 with
// 3, and row 2 stays.
void RowBlock::reverse() {
    const int count = rows();
    for (int low = 0, high = count - 1; low < high; ++low, --high) {
        std::swap(m_ids[size_t(low)], m_ids[size_t(high)]);
        for (int column = 0; column < m_columns; ++column)
            std::swap(m_cells[at(low, column)], m_cells[at(high, column)]);
    }
}

// --- RowStatement ------------------------------------------------------------------------------------

RowStatement::RowStatement() = default;

RowStatement::~RowStatement() {
    release();
}

// True when any of the three routes holds a statement.
bool RowStatement::isPrepared() const {
    return m_file.isPrepared() || m_server.isPrepared() || m_query;
}

// Drops every route, the connection and the SQL, so that a new prepare starts with exactly one
// route.
void RowStatement::release() {
    m_file.release();
    m_server.release();
    m_query.reset();
    m_db = QSqlDatabase();
    m_sql.clear();
}

namespace {

// As Qt SQL's SQLite driver words its failures, so that a failure reads the same whichever way the
// statement ran.
QString unableToExecute() {
    return QCoreApplication::translate("QSQLiteResult", "Unable to execute statement");
}
QString unableToBind() {
    return QCoreApplication::translate("QSQLiteResult", "Unable to bind parameters");
}
QString unableToFetch() {
    return QCoreApplication::translate("QSQLiteResult", "Unable to fetch row");
}
QSqlError notPrepared() {
    return QSqlError(QStringLiteral("The statement is not prepared"), QString(), QSqlError::StatementError);
}

} // namespace

// The SQLite file handle is tried first, then the server handle, then Qt SQL. For the last two the
// connection and SQL are kept, so that a later Qt SQL run or a direct exec can use them.
bool RowStatement::prepare(const QSqlDatabase& db, const QString& sql, QSqlError& error) {
    release();
    if (sqlite3* handle = FileStatement::handleOf(db)) {
        if (m_file.prepare(handle, sql))
            return true;
        error = m_file.sqlError(unableToExecute());
        return false;
    }
    if (ServerStatement::handleOf(db)) {
        // Prepared on the server at its first run, where a statement it refuses fails.
        m_db = db;
        m_sql = sql;
        return m_server.prepare(db, sql);
    }
    m_db = db;
    m_sql = sql;
    return viaQtSql(error) != nullptr;
}

// The query is made once and kept; it is forward-only because rows are read in a single pass. A
// failed prepare keeps no query, so the next call tries again.
QSqlQuery* RowStatement::viaQtSql(QSqlError& error) {
    if (m_query)
        return m_query.get();
    auto query = std::make_unique<QSqlQuery>(m_db);
    query->setForwardOnly(true);
    if (!query->prepare(m_sql)) {
        error = query->lastError();
        return nullptr;
    }
    m_query = std::move(query);
    return m_query.get();
}

// Binds only on the file statement, by position from 0; the first failure stops the binding and is
// reported.
bool RowStatement::bind(const QVariant* values, int count, QSqlError& error) {
    for (int i = 0; i < count; ++i) {
        if (!m_file.bind(i, values[i])) {
            error = m_file.sqlError(unableToBind());
            return false;
        }
    }
    return true;
}

// Appends to the block without clearing it.
bool RowStatement::readRows(const QVariant* values, int count, RowBlock& block, QSqlError& error) {
    const int columns = block.columns();
    if (m_server.isPrepared() && m_server.canRun()) {
        if (!m_server.run(values, count)) {
            error = m_server.error();
            return false;
        }
        const int rows = m_server.rows();
        block.reserve(block.rows() + rows);
        for (int read = 0; read < rows; ++read) {
            const int row = block.append(m_server.integer(read, 0));
            for (int column = 0; column < columns; ++column)
                block.store(row, column, m_server, read, column + 1);
        }
        m_server.clear();
        return true;
    }
    // A server statement that cannot run directly is run through Qt SQL with the same SQL.
    if (m_server.isPrepared() && !viaQtSql(error))
        return false;
    if (m_query) {
        QSqlQuery& query = *m_query;
        for (int i = 0; i < count; ++i)
            query.bindValue(i, values[i]);
        if (!query.exec()) {
            error = query.lastError();
            query.finish();
            return false;
        }
        while (query.next()) {
            const int row = block.append(query.value(0).toLongLong());
            for (int column = 0; column < columns; ++column)
                block.setValue(row, column, query.value(column + 1));
        }
        // A read that stopped early is an error, not a shorter block.
        error = query.lastError();
        query.finish();
        return !error.isValid();
    }
    if (!m_file.isPrepared()) {
        error = notPrepared();
        return false;
    }
    if (!bind(values, count, error))
        return false;
    // The pass runs to its end, so that no read transaction stays open on the connection.
    FileStatement::Step step;
    while ((step = m_file.step()) == FileStatement::Step::Row)
        block.appendRow(m_file);
    if (step == FileStatement::Step::Failed) {
        error = m_file.sqlError(unableToFetch());
        return false;
    }
    return true;
}

// affected stays 0 on any failure; when returned is given, it receives the first column of the
// first row.
bool RowStatement::write(const QVariant* values, int count, int& affected, QVariant* returned, QSqlError& error) {
    affected = 0;
    if (m_server.isPrepared() && m_server.canRun()) {
        if (!m_server.run(values, count)) {
            error = m_server.error();
            return false;
        }
        if (returned) {
            if (m_server.rows() < 1) {
                // A statement that was to give a row gave none.
                m_server.clear();
                error = QSqlError(QString(), QString(), QSqlError::StatementError);
                return false;
            }
            *returned = m_server.value(0, 0);
        }
        affected = m_server.rowsChanged();
        m_server.clear();
        return true;
    }
    // Only statements with no parameters and no returned value take this path.
    if (m_server.isPrepared() && count == 0 && !returned) {
        // Through Qt SQL as it is, not prepared there: the server takes some statements (BEGIN, ...) only so.
        QSqlQuery query(m_db);
        const bool done = query.exec(m_sql);
        if (done)
            affected = query.numRowsAffected();
        error = query.lastError();
        return done;
    }
    // As in readRows, a server statement that cannot run directly falls back to Qt SQL.
    if (m_server.isPrepared() && !viaQtSql(error))
        return false;
    if (m_query) {
        QSqlQuery& query = *m_query;
        for (int i = 0; i < count; ++i)
            query.bindValue(i, values[i]);
        bool done = query.exec();
        if (done && returned) {
            done = query.next();
            if (done)
                *returned = query.value(0);
        }
        if (done)
            affected = query.numRowsAffected();
        error = query.lastError();
        query.finish();
        return done;
    }
    if (!m_file.isPrepared()) {
        error = notPrepared();
        return false;
    }
    if (!bind(values, count, error))
        return false;
    // Steps past every row so the statement completes before the count of changed rows is read.
    FileStatement::Step step = m_file.step();
    if (step == FileStatement::Step::Row && returned)
        *returned = m_file.value(0);
    while (step == FileStatement::Step::Row)
        step = m_file.step();
    if (step == FileStatement::Step::Failed) {
        error = m_file.sqlError(unableToFetch());
        return false;
    }
    affected = m_file.rowsChanged();
    if (returned && !returned->isValid()) {
        // A statement that was to give a row gave none.
        error = QSqlError(QString(), QString(), QSqlError::StatementError);
        return false;
    }
    return true;
}

} // namespace Marrowick
