#include "engine/RowReader.h"

#include "engine/Engine.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <vector>

namespace Marrowick {

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool validUtf8(const unsigned char* text, qsizetype size) {
    qsizetype i = 0;
    while (i < size) {
        const unsigned char c = text[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int follow = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xbf;
        if (c >= 0xc2 && c <= 0xdf) {
            follow = 1;
        } else if (c >= 0xe0 && c <= 0xef) {
            follow = 2;
            if (c == 0xe0)
                low = 0xa0;
            else if (c == 0xed)
                high = 0x9f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            follow = 3;
            if (c == 0xf0)
                low = 0x90;
            else if (c == 0xf4)
                high = 0x8f;
        } else {
            return false;
        }
        if (i + follow >= size)
            return false;
        if (text[i + 1] < low || text[i + 1] > high)
            return false;
        for (int k = 2; k <= follow; ++k) {
            if (text[i + k] < 0x80 || text[i + k] > 0xbf)
                return false;
        }
        i += follow + 1;
    }
    return true;
}

bool allAscii(const unsigned char* text, qsizetype size) {
    for (qsizetype i = 0; i < size; ++i) {
        if (text[i] >= 0x80)
            return false;
    }
    return true;
}

// The file: the statement runs on the engine's own handle of the connection.
class FileRowReader final : public RowReader {
public:
    FileRowReader(sqlite3* handle, sqlite3_stmt* statement)
        : m_handle(handle), m_statement(statement), m_columns(sqlite3_column_count(statement)),
          m_converted(static_cast<std::size_t>(m_columns)), m_isConverted(static_cast<std::size_t>(m_columns)) {}
    ~FileRowReader() override { sqlite3_finalize(m_statement); }

    int columnCount() const override { return m_columns; }

    bool next() override {
        if (m_done)
            return false;
        std::fill(m_isConverted.begin(), m_isConverted.end(), false);
        const int step = sqlite3_step(m_statement);
        if (step == SQLITE_ROW)
            return true;
        m_done = true;
        if (step != SQLITE_DONE)
            m_error = QString::fromUtf8(sqlite3_errmsg(m_handle));
        // The read lock goes with the end of the pass, not with the reader.
        sqlite3_reset(m_statement);
        return false;
    }

    Status status() const override { return m_error.isEmpty() ? Status::success() : Status::failure(m_error); }

    CellKind kind(int column) const override {
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_INTEGER:
            return CellKind::Integer;
        case SQLITE_FLOAT:
            return CellKind::Real;
        case SQLITE_BLOB:
            return CellKind::Binary;
        case SQLITE_NULL:
            return CellKind::Null;
        default:
            return CellKind::Text;
        }
    }
    qint64 integer(int column) const override { return sqlite3_column_int64(m_statement, column); }
    double real(int column) const override { return sqlite3_column_double(m_statement, column); }

    QByteArrayView bytes(int column) const override {
        const auto at = static_cast<std::size_t>(column);
        if (m_isConverted[at])
            return m_converted[at];
        if (sqlite3_column_type(m_statement, column) == SQLITE_BLOB) {
            const void* blob = sqlite3_column_blob(m_statement, column);
            return QByteArrayView(static_cast<const char*>(blob), sqlite3_column_bytes(m_statement, column));
        }
        const unsigned char* text = sqlite3_column_text(m_statement, column);
        const qsizetype size = sqlite3_column_bytes(m_statement, column);
        if (allAscii(text, size) || validUtf8(text, size))
            return QByteArrayView(reinterpret_cast<const char*>(text), size);
        // Not UTF-8: as Qt SQL reads it, through the engine's UTF-16.
        m_converted[at] = value(column).toString().toUtf8();
        m_isConverted[at] = true;
        return m_converted[at];
    }

    QVariant value(int column) const override {
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_INTEGER:
            return QVariant(qlonglong(sqlite3_column_int64(m_statement, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(m_statement, column));
        case SQLITE_BLOB: {
            const void* blob = sqlite3_column_blob(m_statement, column);
            return QVariant(QByteArray(static_cast<const char*>(blob), sqlite3_column_bytes(m_statement, column)));
        }
        case SQLITE_NULL:
            return QVariant(QMetaType::fromType<QString>());
        default:
            return QVariant(QString(reinterpret_cast<const QChar*>(sqlite3_column_text16(m_statement, column)),
                                    sqlite3_column_bytes16(m_statement, column) / qsizetype(sizeof(QChar))));
        }
    }

private:
    sqlite3* m_handle;
    sqlite3_stmt* m_statement;
    int m_columns;
    bool m_done = false;
    QString m_error;
    mutable std::vector<QByteArray> m_converted;
    mutable std::vector<bool> m_isConverted;
};

// A server, or any connection whose engine cannot be reached: Qt SQL, every cell a Value.
class QueryRowReader final : public RowReader {
public:
    explicit QueryRowReader(const QSqlDatabase& db) : m_query(db) { m_query.setForwardOnly(true); }

    Status start(const QString& select) {
        if (!m_query.exec(select))
            return Status::failure(m_query.lastError().text());
        m_columns = m_query.record().count();
        return Status::success();
    }
    int columnCount() const override { return m_columns; }
    bool next() override { return m_query.next(); }
    Status status() const override {
        return m_query.lastError().isValid() ? Status::failure(m_query.lastError().text()) : Status::success();
    }
    CellKind kind(int) const override { return CellKind::Value; }
    qint64 integer(int column) const override { return m_query.value(column).toLongLong(); }
    double real(int column) const override { return m_query.value(column).toDouble(); }
    QByteArrayView bytes(int) const override { return {}; }
    QVariant value(int column) const override { return m_query.value(column); }

private:
    QSqlQuery m_query;
    int m_columns = 0;
};

sqlite3* fileHandle(const QSqlDatabase& db) {
    if (!db.isOpen() || Engine::of(db).onServer() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

} // namespace

Result<std::unique_ptr<RowReader>> RowReader::open(const QSqlDatabase& db, const QString& select) {
    using R = Result<std::unique_ptr<RowReader>>;
    if (sqlite3* handle = fileHandle(db)) {
        const QByteArray sql = select.toUtf8();
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(handle, sql.constData(), static_cast<int>(sql.size()), &statement, nullptr) !=
            SQLITE_OK) {
            const QString error = QString::fromUtf8(sqlite3_errmsg(handle));
            sqlite3_finalize(statement);
            return R::failure(error);
        }
        if (!statement)
            return R::failure(QStringLiteral("no statement to run"));
        return R(std::make_unique<FileRowReader>(handle, statement));
    }
    auto reader = std::make_unique<QueryRowReader>(db);
    if (Status started = reader->start(select); !started)
        return started;
    return R(std::move(reader));
}

} // namespace Marrowick
