/*
 * Runs statements on a file connection straight through the SQLite library that SqliteLibrary
 * loads. handleOf() takes the engine's connection out of a Qt one, prepare() compiles a statement,
 * the bind calls fill its parameters counted from 0, step() walks its rows, and the readers take
 * columns of the current row. A failure keeps the engine's extended code and message, which
 * sqlError() and refusedConstraint() hand on. The static helpers read a connection's change count,
 * transaction state and tables, and copy a whole database.
 */
#include "engine/FileStatement.h"

#include "engine/SqliteLibrary.h"

#include <QSqlDriver>

#include <cstring>

namespace Marrowick {

namespace {

// Only reached with a handle from handleOf(), which loaded the library.
const SqliteLibrary::Functions& sqlite() {
    return SqliteLibrary::loaded();
}

} // namespace

sqlite3* FileStatement::handleOf(const QSqlDatabase& db) {
    if (!db.isOpen() || !db.driver())
        return nullptr;
    if (!SqliteLibrary::functions())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // Only a handle whose type name is "sqlite3*" is taken, so a connection whose driver hands any
    // other handle, or none, gives nullptr.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

qint64 FileStatement::changesMade(sqlite3* handle) {
    return sqlite().totalChanges64(handle);
}

bool FileStatement::inTransaction(sqlite3* handle) {
    return sqlite().getAutocommit(handle) == 0;
}

bool FileStatement::holdsTable(sqlite3* handle, const QString& table) {
    // With no column named, the engine only checks that the table exists in main, and it answers
    // without running a statement.
    return sqlite().tableColumnMetadata(handle, "main", table.toUtf8().constData(), nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr) == SQLITE_OK;
}

QString FileStatement::copyEveryPage(sqlite3* from, sqlite3* to) {
    const SqliteLibrary::Functions& f = sqlite();
    sqlite3_backup* copy = f.backupInit(to, "main", from, "main");
    if (!copy)
        return QString::fromUtf8(f.errmsg(to));
    int step = SQLITE_OK;
    // A step of -1 copies all remaining pages at once; any result but OK ends the loop, busy
    // included, and the copy is finished before its result is judged.
    do {
        step = f.backupStep(copy, -1);
    } while (step == SQLITE_OK);
    f.backupFinish(copy);
    if (step != SQLITE_DONE)
        return QString::fromUtf8(f.errstr(step));
    return QString();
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
    const int prepared = sqlite().prepareV2(handle, text.constData(), int(text.size()), &m_statement, nullptr);
    // Text with no statement in it, only spaces or a comment, prepares with success but no
    // statement; it is noted as a misuse with its own message. Only the first statement of sql is
    // compiled.
    if (prepared != SQLITE_OK || !m_statement) {
        noteFailure(prepared == SQLITE_OK ? SQLITE_MISUSE : sqlite().extendedErrcode(handle));
        if (prepared == SQLITE_OK)
            m_errorText = QStringLiteral("no statement to run");
        release();
        return false;
    }
    // There is one kept text per parameter, so bindText() can hold each text for as long as the
    // statement may read it.
    m_texts.assign(size_t(sqlite().bindParameterCount(m_statement)), QString());
    return true;
}

void FileStatement::release() {
    // A statement never prepared has nothing to let go, and needs no library (a server's cursor has one).
    if (m_statement)
        sqlite().finalize(m_statement);
    // Texts are cleared only after finalizing, because the statement reads their memory in place.
    m_statement = nullptr;
    m_texts.clear();
}

bool FileStatement::bindNull(int parameter) {
    return noted(sqlite().bindNull(m_statement, parameter + 1));
}

bool FileStatement::bindInteger(int parameter, qint64 value) {
    return noted(sqlite().bindInt64(m_statement, parameter + 1, value));
}

bool FileStatement::bindReal(int parameter, double value) {
    return noted(sqlite().bindDouble(m_statement, parameter + 1, value));
}

bool FileStatement::bindText(int parameter, const QString& text) {
    // A null text binds NULL, while an empty one binds an empty text. The parameter must be below
    // the count prepare() read, and the length is in bytes, two per UTF-16 unit, so "ab" passes 4.
    if (text.isNull())
        return bindNull(parameter);
    // Kept (shared, not copied) so that the engine may read it in place until the row is written.
    QString& kept = m_texts[size_t(parameter)];
    kept = text;
    return noted(
        sqlite().bindText16(m_statement, parameter + 1, kept.utf16(), int(kept.size() * 2), SQLITE_STATIC));
}

bool FileStatement::bindBytes(int parameter, const QByteArray& bytes) {
    if (bytes.isNull())
        return bindNull(parameter);
    // The engine copies the bytes at once, so they need not outlive the call; an empty but
    // non-null array binds a zero-length value.
    return noted(
        sqlite().bindBlob(m_statement, parameter + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT));
}

bool FileStatement::bind(int parameter, const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return bindNull(parameter);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        // Bool binds as 0 or 1; any type not named here is bound as the text toString() gives.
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
    const int stepped = sqlite().step(m_statement);
    if (stepped == SQLITE_ROW)
        return Step::Row;
    if (stepped == SQLITE_DONE) {
        // The statement is reset at once so it can run again; the engine keeps its bindings across
        // a reset, so a rerun needs only the changed ones.
        sqlite().reset(m_statement);
        return Step::Done;
    }
    // The failure is noted before the reset, while the connection's error is still this step's.
    noteFailure(sqlite().extendedErrcode(m_handle));
    sqlite().reset(m_statement);
    return Step::Failed;
}

void FileStatement::reset() {
    if (m_statement)
        sqlite().reset(m_statement);
}

int FileStatement::rowsChanged() const {
    // This is the engine's row count for the connection's latest insert, update or delete, not for
    // this statement alone.
    return sqlite().changes(m_handle);
}

int FileStatement::columnCount() const {
    return sqlite().columnCount(m_statement);
}

FileStatement::Kind FileStatement::kind(int column) const {
    switch (sqlite().columnType(m_statement, column)) {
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
    return sqlite().columnInt64(m_statement, column);
}

double FileStatement::real(int column) const {
    return sqlite().columnDouble(m_statement, column);
}

namespace {

// One look-up of the column; its value read with no further checks of the statement. The connection is
// used by one thread only, so the value needs no lock of its own.
inline void readValue(const SqliteLibrary::Functions& f, sqlite3_stmt* statement, int column,
                      FileStatement::Value& read) {
    sqlite3_value* value = f.columnValue(statement, column);
    switch (f.valueType(value)) {
    case SQLITE_INTEGER:
        read.kind = FileStatement::Kind::Integer;
        read.integer = f.valueInt64(value);
        break;
    case SQLITE_FLOAT:
        read.kind = FileStatement::Kind::Real;
        read.real = f.valueDouble(value);
        break;
    case SQLITE_BLOB:
        read.kind = FileStatement::Kind::Binary;
        break;
    case SQLITE_NULL:
        read.kind = FileStatement::Kind::Null;
        break;
    default: {
        read.kind = FileStatement::Kind::Text;
        // The pointer is taken before the byte count. Both refer to the engine's row and stay
        // valid only until the next step, reset or finalize, and a null pointer becomes "" so the
        // view always has data.
        const auto* text = reinterpret_cast<const char*>(f.valueText(value));
        read.bytes = QByteArrayView(text ? text : "", f.valueBytes(value));
        break;
    }
    }
}

} // namespace

FileStatement::Value FileStatement::read(int column) const {
    Value read;
    readValue(sqlite(), m_statement, column, read);
    return read;
}

void FileStatement::readRow(int first, Value* values, int count) const {
    const SqliteLibrary::Functions& f = sqlite();
    for (int i = 0; i < count; ++i)
        readValue(f, m_statement, first + i, values[i]);
}

QByteArrayView FileStatement::bytes(int column) const {
    if (sqlite().columnType(m_statement, column) == SQLITE_BLOB)
        return QByteArrayView(static_cast<const char*>(sqlite().columnBlob(m_statement, column)),
                              sqlite().columnBytes(m_statement, column));
    const auto* text = reinterpret_cast<const char*>(sqlite().columnText(m_statement, column));
    return QByteArrayView(text ? text : "", sqlite().columnBytes(m_statement, column));
}

QString FileStatement::text(int column) const {
    // UTF-8 as the engine keeps it is read straight; anything else as Qt SQL reads it, through the
    // engine's UTF-16, which treats bytes that are not UTF-8 its own way.
    const QByteArrayView stored = bytes(column);
    // Example: the bytes C3 A9 are valid UTF-8 and read as "é". A lone E9 is not, so the engine's
    // own UTF-16 conversion decides what it becomes, with its byte length halved into QChar units.
    if (isValidUtf8(stored))
        return QString::fromUtf8(stored);
    const void* text = sqlite().columnText16(m_statement, column);
    return QString(static_cast<const QChar*>(text), sqlite().columnBytes16(m_statement, column) / qsizetype(sizeof(QChar)));
}

QVariant FileStatement::value(int column) const {
    switch (sqlite().columnType(m_statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite().columnInt64(m_statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite().columnDouble(m_statement, column));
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
    // The code goes out as decimal text, such as "2067", which EngineErrors::code() reads back as
    // that number.
    return QSqlError(what, m_errorText, QSqlError::StatementError, QString::number(m_errorCode));
}

bool FileStatement::refusedConstraint() const {
    // An extended code keeps its primary code in the low byte: 2067 & 0xff is 19.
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
    m_errorText = QString::fromUtf8(sqlite().errmsg(m_handle));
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
        // Lead bytes C0, C1 and F5 upward are refused. The narrowed second-byte ranges refuse
        // overlong forms after E0 and F0, surrogates after ED, and code points past U+10FFFF after
        // F4.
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
        // The sequence must end inside the data: "é" as C3 A9 in two bytes passes (0 + 1 < 2),
        // while a C3 as the last byte fails.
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
