#pragma once

// A statement run straight through libpq under a server's Qt SQL connection, for the readers and writers
// of many rows: the cursor's row blocks and its writes. Qt SQL's driver sends a prepared statement's values
// as literals in the text of an EXECUTE and fetches its rows one result at a time; here the values go apart
// from the statement and the rows come back as one whole result, read in place.
//
// The statement is prepared on the server once per connection, whoever asks for it (ServerStatements keeps
// the names), and never let go of before the connection goes: their number is bounded by the shapes of
// statement the program makes.
//
// It runs only while no rows of another statement are still coming on the connection (Qt SQL reading a
// forward-only query row by row): canRun() says so, and the caller goes through Qt SQL otherwise. Notices
// that arrive with its results are handed to the driver's notification signal, as the driver would.
//
// Values read and bound here are those Qt SQL gives and binds for the same field, so that a value read
// either way compares equal.

#include <QByteArray>
#include <QByteArrayView>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>

#include <vector>

struct pg_conn;
struct pg_result;

namespace Marrowick {

namespace ClientLibrary {
struct Functions;
}

class ServerStatement {
public:
    // libpq's connection under a server connection db; nullptr for a file or a closed connection.
    static pg_conn* handleOf(const QSqlDatabase& db);

    ServerStatement() = default;
    ~ServerStatement();
    ServerStatement(const ServerStatement&) = delete;
    ServerStatement& operator=(const ServerStatement&) = delete;

    // Takes sql (values marked "?") for db. It is prepared on the server at its first run on a connection:
    // false, with error(), when db is not a server connection.
    bool prepare(const QSqlDatabase& db, const QString& sql);
    bool isPrepared() const { return !m_sql.isEmpty(); }
    void release();

    // Whether the statement can run on its connection now: it is open and no other statement's rows are
    // still coming.
    bool canRun() const;
    // Runs the statement with values (as Qt SQL binds them); false, with error(), when the server refused it.
    // The rows it gave stay until the next run or clear().
    bool run(const QVariant* values, int count);
    void clear();

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    // Rows the last writing statement changed.
    int rowsChanged() const;

    // Each column read as Qt SQL reads it: Real (a double), Text (UTF-8), or Other (read through value(),
    // integers among them: Qt SQL reads a 64-bit integer as signed or unsigned by its sign). integer() reads
    // a whole number of any column.
    enum class Kind { Real, Text, Other };
    Kind kind(int column) const { return m_kinds[size_t(column)]; }
    bool isNull(int row, int column) const;
    QByteArrayView bytes(int row, int column) const;
    qint64 integer(int row, int column) const;
    double real(int row, int column) const;
    // The value as Qt SQL's driver gives it; a null of the column's type for an empty field.
    QVariant value(int row, int column) const;
    // The type Qt SQL gives a column's values.
    QMetaType metaType(int column) const;

    const QSqlError& error() const { return m_error; }

private:
    bool ensurePrepared();
    void fail(const QString& what, pg_result* result);

    const ClientLibrary::Functions* m_pq = nullptr; // set while a statement is taken
    QSqlDatabase m_db;
    QByteArray m_sql;
    QByteArray m_name;
    pg_conn* m_connection = nullptr;
    int m_backend = 0;
    int m_parameters = 0;
    pg_result* m_result = nullptr;
    int m_rows = 0;
    int m_columns = 0;
    std::vector<Kind> m_kinds;
    std::vector<QByteArray> m_values;
    std::vector<const char*> m_valuePointers;
    std::vector<int> m_lengths;
    std::vector<int> m_formats;
    QSqlError m_error;
};

// The text of sql with each "?" outside quotes made a numbered marker ($1, $2, ...) as the server takes them;
// count is set to the number of markers.
QByteArray numberedMarkers(const QString& sql, int& count);

} // namespace Marrowick
