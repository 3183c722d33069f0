#pragma once

// A statement run straight through the SQLite engine under a file's Qt SQL connection, for the readers and
// writers of many rows that want no QSqlQuery and no QVariant per value: the cursor's row blocks, the long
// lists, the CSV export, the Jet conversion. Only the file has this path; on a server (or a connection
// whose engine cannot be reached) handleOf() gives nothing and the caller goes through Qt SQL.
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

struct sqlite3;
struct sqlite3_stmt;

namespace Marrowick {

class FileStatement {
public:
    // The engine's handle of a connection to a file; nullptr for a server or a closed connection. The
    // engine's library is loaded first (SqliteLibrary): a handle from here may be given to any function here.
    static sqlite3* handleOf(const QSqlDatabase& db);
    // Rows this connection inserted, changed or deleted since it was opened (rolled back ones included).
    static qint64 changesMade(sqlite3* handle);
    // True while a transaction is open on the connection.
    static bool inTransaction(sqlite3* handle);
    // True when the schema the connection holds has a table of that name (a view or temporary table is none).
    static bool holdsTable(sqlite3* handle, const QString& table);
    // Writes every page of from into the file of to, under the lock to holds; empty, or the engine's reason.
    static QString copyEveryPage(sqlite3* from, sqlite3* to);

    FileStatement() = default;
    ~FileStatement();
    FileStatement(const FileStatement&) = delete;
    FileStatement& operator=(const FileStatement&) = delete;

    // Prepares sql; false, with errorCode()/errorText() set, when the engine refuses it.
    bool prepare(sqlite3* handle, const QString& sql);
    bool isPrepared() const { return m_statement != nullptr; }
    // Lets go of the statement (before its connection goes).
    void release();

    // Values for the parameters, counted from 0. A text is kept by the statement until it is bound again.
    // False, with the failure noted, when the engine refuses the value (a text too long for it).
    bool bindNull(int parameter);
    bool bindInteger(int parameter, qint64 value);
    bool bindReal(int parameter, double value);
    bool bindText(int parameter, const QString& text); // a null text binds NULL
    bool bindBytes(int parameter, const QByteArray& bytes); // null bytes bind NULL
    // A value as Qt SQL binds it.
    bool bind(int parameter, const QVariant& value);

    enum class Step { Row, Done, Failed };
    // The next row; at Done or Failed the statement is reset (its read lock let go) and ready to run again.
    Step step();
    // Lets go of a pass before its end.
    void reset();
    // Rows the last writing statement changed.
    int rowsChanged() const;

    // Reading the row step() gave, columns counted from 0.
    enum class Kind { Null, Integer, Real, Text, Binary };
    int columnCount() const;
    Kind kind(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    // The bytes of a text (as the engine keeps it, UTF-8) or of a binary value; valid until the next step.
    QByteArrayView bytes(int column) const;
    // A column's kind and, for a number, its value, for a text its UTF-8 bytes (valid until the next step),
    // in one reading: for a reader that keeps every column of a row.
    struct Value {
        Kind kind = Kind::Null;
        qint64 integer = 0;
        double real = 0;
        QByteArrayView bytes;
    };
    Value read(int column) const;
    // The values of count columns from first on, into values: a row read in one call.
    void readRow(int first, Value* values, int count) const;
    // A text value as Qt SQL reads it (through the engine's UTF-16).
    QString text(int column) const;
    // The value as Qt SQL reads it: an empty field as a null text.
    QVariant value(int column) const;

    // The engine's extended result code of the last failure (0 when none) and its message.
    int errorCode() const { return m_errorCode; }
    const QString& errorText() const { return m_errorText; }
    // The last failure as Qt SQL's driver reports one, what saying what was being done.
    QSqlError sqlError(const QString& what) const;
    // The failure is a refused constraint (a key already held, a field that must not be empty, ...).
    bool refusedConstraint() const;

private:
    bool noted(int code);
    void noteFailure(int code);

    sqlite3* m_handle = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    std::vector<QString> m_texts;
    int m_errorCode = 0;
    QString m_errorText;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(QByteArrayView bytes);

} // namespace Marrowick
