#include "db/TableCursorRows.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>

namespace Marrowick {

// --- RowBlock ----------------------------------------------------------------------------------------

void RowBlock::reset(int columns) {
    m_columns = columns;
    m_ids.clear();
    m_values.clear();
}

QVector<QVariant> RowBlock::rowValues(int row) const {
    QVector<QVariant> values;
    values.reserve(m_columns);
    for (int column = 0; column < m_columns; ++column)
        values.append(value(row, column));
    return values;
}

int RowBlock::append(qint64 id) {
    m_ids.push_back(id);
    m_values.resize(m_values.size() + size_t(m_columns));
    return int(m_ids.size()) - 1;
}

void RowBlock::reserve(int rows) {
    m_ids.reserve(size_t(rows));
    m_values.reserve(size_t(rows) * size_t(m_columns));
}

void RowBlock::reverse() {
    const int count = rows();
    for (int low = 0, high = count - 1; low < high; ++low, --high) {
        std::swap(m_ids[size_t(low)], m_ids[size_t(high)]);
        for (int column = 0; column < m_columns; ++column)
            value(low, column).swap(value(high, column));
    }
}

void RowBlock::keepOnly(int row) {
    const qint64 kept = id(row);
    if (row != 0) {
        for (int column = 0; column < m_columns; ++column)
            value(0, column).swap(value(row, column));
    }
    m_ids.assign(1, kept);
    m_values.resize(size_t(m_columns));
}

// --- RowStatement ------------------------------------------------------------------------------------

namespace {

sqlite3* sqliteHandle(const QSqlDatabase& db) {
    if (!db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// One value of the current row as Qt SQL's SQLite driver gives it.
void readValue(sqlite3_stmt* statement, int column, QVariant& into) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        into = QVariant(qint64(sqlite3_column_int64(statement, column)));
        break;
    case SQLITE_FLOAT:
        into = QVariant(sqlite3_column_double(statement, column));
        break;
    case SQLITE_NULL:
        into = QVariant(QMetaType::fromType<QString>());
        break;
    case SQLITE_BLOB: {
        const void* bytes = sqlite3_column_blob(statement, column);
        into = QVariant(QByteArray(static_cast<const char*>(bytes), sqlite3_column_bytes(statement, column)));
        break;
    }
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        into = QVariant(QString::fromUtf8(text, sqlite3_column_bytes(statement, column)));
        break;
    }
    }
}

} // namespace

RowStatement::RowStatement() = default;

RowStatement::~RowStatement() {
    release();
}

bool RowStatement::isPrepared() const {
    return m_statement || m_query;
}

void RowStatement::release() {
    if (m_statement)
        sqlite3_finalize(m_statement);
    m_statement = nullptr;
    m_handle = nullptr;
    m_query.reset();
}

QSqlError RowStatement::engineError(const QString& what, int code) const {
    // As Qt SQL's driver words it, so that a failure reads the same whichever way the statement ran.
    return QSqlError(what, QString(reinterpret_cast<const QChar*>(sqlite3_errmsg16(m_handle))),
                     QSqlError::StatementError, QString::number(code));
}

bool RowStatement::prepare(const QSqlDatabase& db, const QString& sql, QSqlError& error) {
    release();
    if (sqlite3* handle = sqliteHandle(db)) {
        m_handle = handle;
        const int result = sqlite3_prepare16_v2(handle, sql.constData(), int(sql.size() * sizeof(QChar)),
                                                &m_statement, nullptr);
        if (result != SQLITE_OK) {
            error = engineError(QCoreApplication::translate("QSQLiteResult", "Unable to execute statement"), result);
            release();
            return false;
        }
        return true;
    }
    m_query = std::make_unique<QSqlQuery>(db);
    m_query->setForwardOnly(true);
    if (!m_query->prepare(sql)) {
        error = m_query->lastError();
        m_query.reset();
        return false;
    }
    return true;
}

bool RowStatement::bind(const QVariant* values, int count, QSqlError& error) {
    for (int i = 0; i < count; ++i) {
        const QVariant& value = values[i];
        const int place = i + 1;
        int result = SQLITE_OK;
        // As Qt SQL's driver binds each kind of value.
        if (value.isNull()) {
            result = sqlite3_bind_null(m_statement, place);
        } else {
            switch (value.metaType().id()) {
            case QMetaType::QString: {
                // The value outlives the run: the statement is reset and its values cleared before it returns.
                const QString* text = static_cast<const QString*>(value.constData());
                result = sqlite3_bind_text16(m_statement, place, text->constData(), int(text->size() * sizeof(QChar)),
                                             SQLITE_STATIC);
                break;
            }
            case QMetaType::Bool:
            case QMetaType::Int:
                result = sqlite3_bind_int(m_statement, place, value.toInt());
                break;
            case QMetaType::UInt:
            case QMetaType::LongLong:
                result = sqlite3_bind_int64(m_statement, place, value.toLongLong());
                break;
            case QMetaType::Double:
                result = sqlite3_bind_double(m_statement, place, value.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray* bytes = static_cast<const QByteArray*>(value.constData());
                result = sqlite3_bind_blob(m_statement, place, bytes->constData(), int(bytes->size()), SQLITE_STATIC);
                break;
            }
            case QMetaType::QDateTime:
            case QMetaType::QDate:
            case QMetaType::QTime:
            default: {
                const QString text = value.metaType().id() == QMetaType::QDateTime
                                         ? value.toDateTime().toString(Qt::ISODateWithMs)
                                         : value.toString();
                result = sqlite3_bind_text16(m_statement, place, text.constData(), int(text.size() * sizeof(QChar)),
                                             SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (result != SQLITE_OK) {
            error = engineError(QCoreApplication::translate("QSQLiteResult", "Unable to bind parameters"), result);
            sqlite3_clear_bindings(m_statement);
            return false;
        }
    }
    return true;
}

bool RowStatement::readRows(const QVariant* values, int count, RowBlock& block, QSqlError& error) {
    const int columns = block.columns();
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
                block.value(row, column) = query.value(column + 1);
        }
        // A read that stopped early is an error, not a shorter block.
        error = query.lastError();
        query.finish();
        return !error.isValid();
    }
    if (!m_statement) {
        error = QSqlError(QStringLiteral("The statement is not prepared"), QString(), QSqlError::StatementError);
        return false;
    }
    if (!bind(values, count, error))
        return false;
    int result;
    while ((result = sqlite3_step(m_statement)) == SQLITE_ROW) {
        const int row = block.append(sqlite3_column_int64(m_statement, 0));
        for (int column = 0; column < columns; ++column)
            readValue(m_statement, column + 1, block.value(row, column));
    }
    bool read = true;
    if (result != SQLITE_DONE) {
        if ((result & 0xff) == SQLITE_ERROR || (result & 0xff) == SQLITE_CONSTRAINT)
            result = sqlite3_reset(m_statement); // the specific failure
        error = engineError(QCoreApplication::translate("QSQLiteResult", "Unable to fetch row"), result);
        read = false;
    }
    // A finished statement keeps no read transaction open on the connection.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    return read;
}

bool RowStatement::write(const QVariant* values, int count, int& affected, QVariant* returned, QSqlError& error) {
    affected = 0;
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
    if (!m_statement) {
        error = QSqlError(QStringLiteral("The statement is not prepared"), QString(), QSqlError::StatementError);
        return false;
    }
    if (!bind(values, count, error))
        return false;
    int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW && returned) {
        readValue(m_statement, 0, *returned);
        while ((result = sqlite3_step(m_statement)) == SQLITE_ROW) {
        }
    }
    bool done = result == SQLITE_DONE;
    if (done) {
        affected = sqlite3_changes(m_handle);
        if (returned && !returned->isValid()) {
            // A statement that was to give a row gave none.
            error = QSqlError(QString(), QString(), QSqlError::StatementError);
            done = false;
        }
    } else {
        if ((result & 0xff) == SQLITE_ERROR || (result & 0xff) == SQLITE_CONSTRAINT)
            result = sqlite3_reset(m_statement);
        error = engineError(QCoreApplication::translate("QSQLiteResult", "Unable to fetch row"), result);
    }
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    return done;
}

} // namespace Marrowick
