#include "engine/FileStatement.h"

#include <QSqlDriver>

#include <sqlite3.h>

#include <cstring>

namespace Marrowick {

sqlite3* FileStatement::handleOf(const QSqlDatabase& db) {
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

qint64 FileStatement::changesMade(sqlite3* handle) {
    return sqlite3_total_changes64(handle);
}

bool FileStatement::inTransaction(sqlite3* handle) {
    return sqlite3_get_autocommit(handle) == 0;
}

FileStatement::~FileStatement() {
    release();
}

bool FileStatement::prepare(sqlite3* handle, const QString& sql) {
    release();
    m_handle = handle;
    m_errorCode = 0;
    m_errorText.clear();
    const QByteArray text = sql.toUtf8();
    const int prepared = sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &m_statement, nullptr);
    if (prepared != SQLITE_OK || !m_statement) {
        noteFailure(prepared == SQLITE_OK ? SQLITE_MISUSE : sqlite3_extended_errcode(handle));
        if (prepared == SQLITE_OK)
            m_errorText = QStringLiteral("no statement to run");
        release();
        return false;
    }
    m_texts.assign(size_t(sqlite3_bind_parameter_count(m_statement)), QString());
    return true;
}

void FileStatement::release() {
    sqlite3_finalize(m_statement);
    m_statement = nullptr;
    m_texts.clear();
}

bool FileStatement::bindNull(int parameter) {
    return noted(sqlite3_bind_null(m_statement, parameter + 1));
}

bool FileStatement::bindInteger(int parameter, qint64 value) {
    return noted(sqlite3_bind_int64(m_statement, parameter + 1, value));
}

bool FileStatement::bindReal(int parameter, double value) {
    return noted(sqlite3_bind_double(m_statement, parameter + 1, value));
}

bool FileStatement::bindText(int parameter, const QString& text) {
    if (text.isNull())
        return bindNull(parameter);
    // Kept (shared, not copied) so that the engine may read it in place until the row is written.
    QString& kept = m_texts[size_t(parameter)];
    kept = text;
    return noted(
        sqlite3_bind_text16(m_statement, parameter + 1, kept.utf16(), int(kept.size() * 2), SQLITE_STATIC));
}

bool FileStatement::bindBytes(int parameter, const QByteArray& bytes) {
    if (bytes.isNull())
        return bindNull(parameter);
    return noted(
        sqlite3_bind_blob(m_statement, parameter + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT));
}

bool FileStatement::bind(int parameter, const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return bindNull(parameter);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        return bindInteger(parameter, value.toLongLong());
    case QMetaType::Double:
        return bindReal(parameter, value.toDouble());
    case QMetaType::QByteArray:
        return bindBytes(parameter, *static_cast<const QByteArray*>(value.constData()));
    case QMetaType::QString:
        return bindText(parameter, *static_cast<const QString*>(value.constData()));
    default:
        return bindText(parameter, value.toString());
    }
}

FileStatement::Step FileStatement::step() {
    const int stepped = sqlite3_step(m_statement);
    if (stepped == SQLITE_ROW)
        return Step::Row;
    if (stepped == SQLITE_DONE) {
        sqlite3_reset(m_statement);
        return Step::Done;
    }
    noteFailure(sqlite3_extended_errcode(m_handle));
    sqlite3_reset(m_statement);
    return Step::Failed;
}

void FileStatement::reset() {
    sqlite3_reset(m_statement);
}

int FileStatement::rowsChanged() const {
    return sqlite3_changes(m_handle);
}

int FileStatement::columnCount() const {
    return sqlite3_column_count(m_statement);
}

FileStatement::Kind FileStatement::kind(int column) const {
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return Kind::Integer;
    case SQLITE_FLOAT:
        return Kind::Real;
    case SQLITE_BLOB:
        return Kind::Binary;
    case SQLITE_NULL:
        return Kind::Null;
    default:
        return Kind::Text;
    }
}

qint64 FileStatement::integer(int column) const {
    return sqlite3_column_int64(m_statement, column);
}

double FileStatement::real(int column) const {
    return sqlite3_column_double(m_statement, column);
}

namespace {

// One look-up of the column; its value read with no further checks of the statement. The connection is
// used by one thread only, so the value needs no lock of its own.
inline void readValue(sqlite3_stmt* statement, int column, FileStatement::Value& read) {
    sqlite3_value* value = sqlite3_column_value(statement, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        read.kind = FileStatement::Kind::Integer;
        read.integer = sqlite3_value_int64(value);
        break;
    case SQLITE_FLOAT:
        read.kind = FileStatement::Kind::Real;
        read.real = sqlite3_value_double(value);
        break;
    case SQLITE_BLOB:
        read.kind = FileStatement::Kind::Binary;
        break;
    case SQLITE_NULL:
        read.kind = FileStatement::Kind::Null;
        break;
    default: {
        read.kind = FileStatement::Kind::Text;
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        read.bytes = QByteArrayView(text ? text : "", sqlite3_value_bytes(value));
        break;
    }
    }
}

} // namespace

FileStatement::Value FileStatement::read(int column) const {
    Value read;
    readValue(m_statement, column, read);
    return read;
}

void FileStatement::readRow(int first, Value* values, int count) const {
    for (int i = 0; i < count; ++i)
        readValue(m_statement, first + i, values[i]);
}

QByteArrayView FileStatement::bytes(int column) const {
    if (sqlite3_column_type(m_statement, column) == SQLITE_BLOB)
        return QByteArrayView(static_cast<const char*>(sqlite3_column_blob(m_statement, column)),
                              sqlite3_column_bytes(m_statement, column));
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return QByteArrayView(text ? text : "", sqlite3_column_bytes(m_statement, column));
}

QString FileStatement::text(int column) const {
    // UTF-8 as the engine keeps it is read straight; anything else as Qt SQL reads it, through the
    // engine's UTF-16, which treats bytes that are not UTF-8 its own way.
    const QByteArrayView stored = bytes(column);
    if (isValidUtf8(stored))
        return QString::fromUtf8(stored);
    const void* text = sqlite3_column_text16(m_statement, column);
    return QString(static_cast<const QChar*>(text), sqlite3_column_bytes16(m_statement, column) / qsizetype(sizeof(QChar)));
}

QVariant FileStatement::value(int column) const {
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_statement, column));
    case SQLITE_BLOB: {
        const QByteArrayView blob = bytes(column);
        return QVariant(QByteArray(blob.data(), blob.size()));
    }
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    default:
        return QVariant(text(column));
    }
}

QSqlError FileStatement::sqlError(const QString& what) const {
    return QSqlError(what, m_errorText, QSqlError::StatementError, QString::number(m_errorCode));
}

bool FileStatement::refusedConstraint() const {
    return (m_errorCode & 0xff) == SQLITE_CONSTRAINT;
}

bool FileStatement::noted(int code) {
    if (code == SQLITE_OK)
        return true;
    noteFailure(code);
    return false;
}

void FileStatement::noteFailure(int code) {
    m_errorCode = code;
    m_errorText = QString::fromUtf8(sqlite3_errmsg(m_handle));
}

bool isValidUtf8(QByteArrayView bytes) {
    const auto* text = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        // Plain ASCII, the usual text of a store, is passed over eight bytes at a time.
        if (quint64 eight; i + 8 <= size) {
            std::memcpy(&eight, text + i, 8);
            if ((eight & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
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

} // namespace Marrowick
