/*
 * Runs one forward-only pass over a SELECT's rows in one of two ways. Where
 * FileStatement::handleOf yields an engine handle, a prepared FileStatement is stepped directly
 * and each cell is read as the engine stores it. Otherwise a forward-only QSqlQuery runs the text
 * and every cell is reported as Value. open chooses the path and returns the text of a failed
 * prepare or exec. Callers then call next() until it returns false, read the cells of the current
 * row, and check status() to tell a normal end from a failure.
 */
#include "engine/RowReader.h"

#include "engine/FileStatement.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>


#include <vector>

namespace Marrowick {

namespace {

// The file: the statement runs on the engine's own handle of the connection.
class FileRowReader final : public RowReader {
public:
    // Members are initialised in declaration order, so m_statement is set before the column count
    // is read, and the count is set before it sizes both per-column caches; every column index
    // must lie in [0, columnCount()).
    explicit FileRowReader(std::unique_ptr<FileStatement> statement)
        : m_statement(std::move(statement)), m_columns(m_statement->columnCount()),
          m_converted(static_cast<std::size_t>(m_columns)), m_isConverted(static_cast<std::size_t>(m_columns)) {}

    int columnCount() const override { return m_columns; }

    bool next() override {
        // Once a pass has ended or failed, the statement is not stepped again, so repeated calls
        // keep returning false and keep the first error.
        if (m_done)
            return false;
        // Conversions cached for the previous row are dropped before stepping, so bytes() never
        // hands out text of an earlier row.
        std::fill(m_isConverted.begin(), m_isConverted.end(), false);
        // The read lock goes with the end of the pass, not with the reader.
        const FileStatement::Step step = m_statement->step();
        if (step == FileStatement::Step::Row)
            return true;
        m_done = true;
        // Only a failed step records an error; a normal end leaves m_error empty, which status()
        // reports as success.
        if (step == FileStatement::Step::Failed)
            m_error = m_statement->errorText();
        return false;
    }

    Status status() const override { return m_error.isEmpty() ? Status::success() : Status::failure(m_error); }

    // Engine kinds map one to one; Text is returned after the switch, so any value outside the
    // listed kinds also reads as Text.
    CellKind kind(int column) const override {
        switch (m_statement->kind(column)) {
        case FileStatement::Kind::Integer:
            return CellKind::Integer;
        case FileStatement::Kind::Real:
            return CellKind::Real;
        case FileStatement::Kind::Binary:
            return CellKind::Binary;
        case FileStatement::Kind::Null:
            return CellKind::Null;
        case FileStatement::Kind::Text:
            break;
        }
        return CellKind::Text;
    }
    qint64 integer(int column) const override { return m_statement->integer(column); }
    double real(int column) const override { return m_statement->real(column); }

    QByteArrayView bytes(int column) const override {
        const auto at = static_cast<std::size_t>(column);
        if (m_isConverted[at])
            return m_converted[at];
        const QByteArrayView stored = m_statement->bytes(column);
        // Binary cells and valid UTF-8 text are returned as a view of the engine's own buffer,
        // with no copy.
        if (m_statement->kind(column) == FileStatement::Kind::Binary || isValidUtf8(stored))
            return stored;
        // Not UTF-8: as Qt SQL reads it, through the engine's UTF-16.
        m_converted[at] = m_statement->text(column).toUtf8();
        m_isConverted[at] = true;
        return m_converted[at];
    }

    QVariant value(int column) const override { return m_statement->value(column); }

private:
    std::unique_ptr<FileStatement> m_statement;
    int m_columns;
    bool m_done = false;
    QString m_error;
    // Mutable because bytes() is const yet fills these per-row caches.
    mutable std::vector<QByteArray> m_converted;
    mutable std::vector<bool> m_isConverted;
};

// A server, or any connection whose engine cannot be reached: Qt SQL, every cell a Value.
class QueryRowReader final : public RowReader {
public:
    // The query runs only in start(); forward only, so earlier rows need not be kept.
    explicit QueryRowReader(const QSqlDatabase& db) : m_query(db) { m_query.setForwardOnly(true); }

    // Called once by open before the reader is handed out; the column count comes from the
    // result's record.
    Status start(const QString& select) {
        if (!m_query.exec(select))
            return Status::failure(m_query.lastError().text());
        m_columns = m_query.record().count();
        return Status::success();
    }
    int columnCount() const override { return m_columns; }
    bool next() override { return m_query.next(); }
    // Reports the query's last error, so a failed exec and a failed fetch during next() both show
    // here.
    Status status() const override {
        return m_query.lastError().isValid() ? Status::failure(m_query.lastError().text()) : Status::success();
    }
    CellKind kind(int) const override { return CellKind::Value; }
    qint64 integer(int column) const override { return m_query.value(column).toLongLong(); }
    double real(int column) const override { return m_query.value(column).toDouble(); }
    // No bytes are offered on this path: every cell is of kind Value and is read with value().
    QByteArrayView bytes(int) const override { return {}; }
    QVariant value(int column) const override { return m_query.value(column); }

private:
    QSqlQuery m_query;
    int m_columns = 0;
};

} // namespace

Result<std::unique_ptr<RowReader>> RowReader::open(const QSqlDatabase& db, const QString& select) {
    using R = Result<std::unique_ptr<RowReader>>;
    // A null handle means db gives no engine handle, which selects the Qt SQL path.
    if (sqlite3* handle = FileStatement::handleOf(db)) {
        auto statement = std::make_unique<FileStatement>();
        if (!statement->prepare(handle, select))
            return R::failure(statement->errorText());
        return R(std::make_unique<FileRowReader>(std::move(statement)));
    }
    auto reader = std::make_unique<QueryRowReader>(db);
    // The failing Status converts to the Result's failure.
    if (Status started = reader->start(select); !started)
        return started;
    return R(std::move(reader));
}

} // namespace Marrowick
