/*
 * Runs statements on a server connection through the client library directly, beside Qt SQL's
 * driver, and gives results in the driver's types and error wording. prepare only rewrites "?"
 * markers into numbered ones and keeps the database; run prepares the text on the server on first
 * use, under a name kept per driver and connection. It then binds values as text (bytes as
 * binary), executes, and holds the result for row and column reads until clear or the next run.
 * Notices read along with each result are queued to the driver's notification signal. release
 * drops the local state but leaves the server-side statement for reuse by the same text.
 */
#include "engine/ServerStatement.h"

#include "engine/ClientLibrary.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QSqlDriver>
#include <QTime>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace Marrowick {

namespace {

// The type ids of the server's built-in types, as its catalogue numbers them.
enum TypeId : Oid {
    BoolType = 16,
    ByteaType = 17,
    Int8Type = 20,
    Int2Type = 21,
    Int4Type = 23,
    RegprocType = 24,
    OidType = 26,
    XidType = 28,
    CidType = 29,
    Float4Type = 700,
    Float8Type = 701,
    AbstimeType = 702,
    ReltimeType = 703,
    DateType = 1082,
    TimeType = 1083,
    TimestampType = 1114,
    TimestampTzType = 1184,
    TimeTzType = 1266,
    NumericType = 1700,
};

// The type Qt SQL's driver reads a column of the server's type as.
QMetaType metaTypeOf(Oid type) {
    // Any type id not listed reads as QString.
    switch (type) {
    case BoolType:
        return QMetaType(QMetaType::Bool);
    case Int8Type:
        return QMetaType(QMetaType::LongLong);
    case Int2Type:
    case Int4Type:
    case OidType:
    case RegprocType:
    case XidType:
    case CidType:
        return QMetaType(QMetaType::Int);
    case NumericType:
    case Float4Type:
    case Float8Type:
        return QMetaType(QMetaType::Double);
    case AbstimeType:
    case ReltimeType:
    case DateType:
        return QMetaType(QMetaType::QDate);
    case TimeType:
    case TimeTzType:
        return QMetaType(QMetaType::QTime);
    case TimestampType:
    case TimestampTzType:
        return QMetaType(QMetaType::QDateTime);
    case ByteaType:
        return QMetaType(QMetaType::QByteArray);
    default:
        return QMetaType(QMetaType::QString);
    }
}

ServerStatement::Kind kindOf(Oid type) {
    // Only Double and QString get kinds of their own; every other meta type is Other.
    switch (metaTypeOf(type).id()) {
    case QMetaType::Double:
        return ServerStatement::Kind::Real;
    case QMetaType::QString:
        return ServerStatement::Kind::Text;
    default:
        return ServerStatement::Kind::Other;
    }
}

// A number as the server writes a floating one: digits in the C locale, or NaN, Infinity, -Infinity.
double readReal(const char* text, int length) {
    double value = 0;
    // from_chars must consume the whole text; if it does not, the server's special words are
    // tried, compared without case over exactly the given length, and anything else falls back to
    // Qt's parsing.
    const auto [end, problem] = std::from_chars(text, text + length, value);
    if (problem == std::errc() && end == text + length)
        return value;
    if (qstrnicmp(text, length, "NaN", 3) == 0)
        return std::numeric_limits<double>::quiet_NaN();
    if (qstrnicmp(text, length, "Infinity", 8) == 0)
        return std::numeric_limits<double>::infinity();
    if (qstrnicmp(text, length, "-Infinity", 9) == 0)
        return -std::numeric_limits<double>::infinity();
    return QByteArrayView(text, length).toDouble();
}

qint64 readInteger(const char* text, int length) {
    qint64 value = 0;
    const auto [end, problem] = std::from_chars(text, text + length, value);
    if (problem == std::errc() && end == text + length)
        return value;
    // A text from_chars cannot take whole, such as one above the qint64 range, is read unsigned
    // and wrapped: "9223372036854775808" gives the lowest qint64.
    return qint64(QByteArrayView(text, length).toULongLong()); // as the driver reads one above the range
}

// The names of the statements prepared on one connection, by their text; a child of the connection's
// driver, which outlives a connection made again: a new connection (another libpq connection or server
// process) starts with none.
class PreparedNames final : public QObject {
public:
    // Parented to the driver, so it is deleted with the driver and shared by every statement on
    // it.
    explicit PreparedNames(QObject* driver) : QObject(driver) {}

    // The name sql is prepared under on connection, or an empty one.
    QByteArray nameOf(pg_conn* connection, const QByteArray& sql) {
        // A new connection pointer or a new server process id means the kept names no longer exist
        // on the server, so the table is emptied before the lookup.
        const int backend = ClientLibrary::functions()->backendPID(connection);
        if (connection != m_connection || backend != m_backend) {
            m_names.clear();
            m_connection = connection;
            m_backend = backend;
        }
        return m_names.value(sql);
    }
    // The counter is never reset, even when the table is emptied, so names stay unique per driver:
    // marrowick_1 … marrowick_a, in hex.
    QByteArray newName() { return QByteArrayLiteral("marrowick_") + QByteArray::number(++m_count, 16); }
    void keep(const QByteArray& sql, const QByteArray& name) { m_names.insert(sql, name); }

private:
    pg_conn* m_connection = nullptr;
    int m_backend = 0;
    QHash<QByteArray, QByteArray> m_names;
    quint64 m_count = 0;
};

PreparedNames* preparedNamesOf(QSqlDriver* driver) {
    // Only direct children are searched, so there is one table per driver, created on first call.
    if (auto* names = driver->findChild<PreparedNames*>(QString(), Qt::FindDirectChildrenOnly))
        return names;
    return new PreparedNames(driver);
}

// Notices libpq read from the server along with a statement's results, handed to the driver's signal as the
// driver hands those it reads: later, from the event loop, and only on the channels it listens to.
void deliverNotices(pg_conn* connection, QSqlDriver* driver) {
    const ClientLibrary::Functions* pq = ClientLibrary::functions();
    // notifies returns queued notices one at a time until none remain; each is freed whether
    // delivered or not.
    while (PGnotify* notice = pq->notifies(connection)) {
        const QString name = QString::fromUtf8(notice->relname);
        if (driver->subscribedToNotifications().contains(name)) {
            const QSqlDriver::NotificationSource source =
                notice->be_pid == pq->backendPID(connection) ? QSqlDriver::SelfSource : QSqlDriver::OtherSource;
            const QVariant payload(notice->extra ? QString::fromUtf8(notice->extra) : QString());
            // Emitted later on the driver's thread; the QPointer drops the signal if the driver is
            // gone by then.
            QMetaObject::invokeMethod(
                driver,
                [driver = QPointer<QSqlDriver>(driver), name, source, payload] {
                    if (driver)
                        emit driver->notification(name, source, payload);
                },
                Qt::QueuedConnection);
        }
        pq->freemem(notice);
    }
}

// A value as text the server reads for a parameter of any type, as Qt SQL's driver writes it into a
// statement; format 1 for bytes sent as they are.
QByteArray parameterText(const QVariant& value, int& format) {
    // Format 0 (text) unless the value is bytes; the caller's format slot is set through this
    // reference.
    format = 0;
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString().toUtf8();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        if (std::isnan(number))
            return QByteArrayLiteral("NaN");
        if (std::isinf(number))
            return number < 0 ? QByteArrayLiteral("-Infinity") : QByteArrayLiteral("Infinity");
        // Shortest round-trip digits, locale independent, so 0.1 is sent as "0.1".
        return QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::Char:
    case QMetaType::SChar:
        return QByteArray::number(value.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::UChar:
        return QByteArray::number(value.toULongLong());
    case QMetaType::Bool:
        return value.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    case QMetaType::QByteArray:
        format = 1;
        return value.toByteArray();
    case QMetaType::QDateTime: {
        const QDateTime time = value.toDateTime();
        // Sent in UTC with milliseconds, so the server sees the same instant whatever the local
        // zone.
        return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs).toLatin1() : QByteArray();
    }
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate).toLatin1();
    case QMetaType::QTime:
        return value.toTime().toString(Qt::ISODateWithMs).toLatin1();
    default:
        return value.toString().toUtf8();
    }
}

// A value Qt SQL binds as NULL: an empty variant, and a null text, null bytes or an invalid time.
bool isEmptyValue(const QVariant& value) {
    // A typed null variant counts too, as do a null (not merely empty) QString or QByteArray: an
    // empty "" is still sent as a value.
    if (value.isNull())
        return true;
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return static_cast<const QString*>(value.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(value.constData())->isNull();
    case QMetaType::QDateTime:
        return !value.toDateTime().isValid();
    case QMetaType::QDate:
        return !value.toDate().isValid();
    case QMetaType::QTime:
        return !value.toTime().isValid();
    default:
        return false;
    }
}

} // namespace

// Replaces each "?" outside single or double quotes with $1, $2, … in order and counts them: a = ?
// and b = '?' gives a = $1 and b = '?' with count 1.
QByteArray numberedMarkers(const QString& sql, int& count) {
    count = 0;
    QString numbered;
    numbered.reserve(sql.size() + 16);
    QChar closingQuote;
    for (const QChar c : sql) {
        if (!closingQuote.isNull()) {
            if (c == closingQuote)
                closingQuote = QChar(); // a doubled quote closes and opens again: the same in the end
            numbered += c;
        } else if (c == QLatin1Char('?')) {
            numbered += QLatin1Char('$') + QString::number(++count);
        } else {
            if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
                closingQuote = c;
            numbered += c;
        }
    }
    return numbered.toUtf8();
}

pg_conn* ServerStatement::handleOf(const QSqlDatabase& db) {
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // The driver names the type by the client library's struct behind its typedef. The driver loaded the
    // library to connect; the functions here are its own.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0) ||
        !ClientLibrary::functions())
        return nullptr;
    // The variant holds the connection pointer itself, which is read out of its storage.
    return *static_cast<PGconn* const*>(handle.constData());
}

ServerStatement::~ServerStatement() {
    // Only the held result is freed; nothing prepared on the server is dropped.
    clear();
}

bool ServerStatement::prepare(const QSqlDatabase& db, const QString& sql) {
    // Any earlier statement's text, name and result go first, so a failed prepare leaves no
    // earlier statement behind.
    release();
    if (!handleOf(db)) {
        m_error = QSqlError(QStringLiteral("The statement is not prepared"), QString(), QSqlError::StatementError);
        return false;
    }
    m_pq = ClientLibrary::functions();
    m_db = db;
    // Nothing is sent to the server here: the rewritten text and marker count are kept, and the
    // server-side prepare waits for the first run.
    m_sql = numberedMarkers(sql, m_parameters);
    return true;
}

void ServerStatement::release() {
    clear();
    // What was prepared on the server stays there for the next statement of the same text.
    m_sql.clear();
    m_name.clear();
    m_connection = nullptr;
    m_db = QSqlDatabase();
}

void ServerStatement::clear() {
    // Resets to no result; m_error is left alone, so a failure can still be read after the failed
    // result is freed.
    if (m_result)
        m_pq->clear(m_result);
    m_result = nullptr;
    m_rows = 0;
    m_columns = 0;
    m_kinds.clear();
}

bool ServerStatement::canRun() const {
    pg_conn* const connection = isPrepared() ? handleOf(m_db) : nullptr;
    // Runnable only when prepared, with a live connection and no command in progress on it; idle,
    // in a transaction or in a failed transaction all count.
    return connection && m_pq->status(connection) == CONNECTION_OK && m_pq->transactionStatus(connection) != PQTRANS_ACTIVE;
}

void ServerStatement::fail(const QString& what, pg_result* result) {
    // Worded as Qt SQL's driver words its failures, so that a failure reads the same whichever way the
    // statement ran.
    pg_conn* const connection = handleOf(m_db);
    // The connection's message is used first, and the result's only when that is empty; the
    // SQLSTATE is appended in parentheses, an empty "()" when the result has none.
    QString said = connection ? QString::fromUtf8(m_pq->errorMessage(connection)) : QString();
    QString state;
    if (result) {
        if (const char* field = m_pq->resultErrorField(result, PG_DIAG_SQLSTATE))
            state = QString::fromLatin1(field);
        if (said.isEmpty())
            said = QString::fromUtf8(m_pq->resultErrorMessage(result));
        said += QStringLiteral("(%1)").arg(state);
    }
    // what is looked up in QPSQLResult's translation context, as the driver's own messages are.
    m_error = QSqlError(QStringLiteral("QPSQL: ") + QCoreApplication::translate("QPSQLResult", qPrintable(what)), said,
                        QSqlError::StatementError, state);
}

bool ServerStatement::ensurePrepared() {
    // Looked up again at each run, since the connection may have been made again since prepare.
    pg_conn* const connection = handleOf(m_db);
    if (!connection) {
        fail(QStringLiteral("Unable to send query"), nullptr);
        return false;
    }
    PreparedNames* const names = preparedNamesOf(m_db.driver());
    // The fast path needs the same connection and the shared table still listing this text under
    // the kept name; nameOf empties the table when the connection or server process changed, so a
    // stale name fails here.
    if (connection == m_connection && !m_name.isEmpty() && names->nameOf(connection, m_sql) == m_name)
        return true;
    m_connection = connection;
    // Another statement of the same text may already have prepared it on this connection; its name
    // is reused.
    m_name = names->nameOf(connection, m_sql);
    if (!m_name.isEmpty())
        return true;
    const QByteArray name = names->newName();
    // A null types array leaves the parameter types to the server.
    PGresult* prepared = m_pq->prepare(connection, name.constData(), m_sql.constData(), m_parameters, nullptr);
    const bool done = prepared && m_pq->resultStatus(prepared) == PGRES_COMMAND_OK;
    if (!done)
        fail(QStringLiteral("Unable to prepare statement"), prepared);
    // The prepare result is freed whether or not it succeeded; fail has already copied its fields.
    m_pq->clear(prepared);
    deliverNotices(connection, m_db.driver());
    if (!done)
        return false;
    // Kept only after success, so a failed prepare is tried again under a new name on the next
    // run.
    names->keep(m_sql, name);
    m_name = name;
    return true;
}

bool ServerStatement::run(const QVariant* values, int count) {
    // The previous result and error are dropped, so status reflects this run alone.
    clear();
    m_error = QSqlError();
    if (!ensurePrepared())
        return false;
    // The buffers are members, so the pointers handed to execPrepared stay valid for the call;
    // every array is sized to the marker count.
    m_values.resize(size_t(m_parameters));
    m_valuePointers.assign(size_t(m_parameters), nullptr);
    m_lengths.assign(size_t(m_parameters), 0);
    m_formats.assign(size_t(m_parameters), 0);
    // Values beyond the marker count are ignored; markers with no value, like empty values, keep a
    // null pointer and are sent as NULL.
    for (int i = 0; i < m_parameters && i < count; ++i) {
        const auto at = size_t(i);
        if (isEmptyValue(values[i]))
            continue;
        m_values[at] = parameterText(values[i], m_formats[at]);
        m_valuePointers[at] = m_values[at].constData();
        m_lengths[at] = int(m_values[at].size());
    }
    // The final 0 asks for results in text form, which the readers below parse.
    m_result = m_pq->execPrepared(m_connection, m_name.constData(), m_parameters, m_valuePointers.data(),
                              m_lengths.data(), m_formats.data(), 0);
    // Notices are delivered whether or not the run succeeded.
    deliverNotices(m_connection, m_db.driver());
    // A null result counts as a fatal error.
    const ExecStatusType status = m_result ? m_pq->resultStatus(m_result) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        fail(QStringLiteral("Unable to create query"), m_result);
        // The failed result is freed only after fail has read its fields.
        clear();
        return false;
    }
    m_rows = m_pq->ntuples(m_result);
    m_columns = m_pq->nfields(m_result);
    // Column kinds are worked out once per result.
    m_kinds.resize(size_t(m_columns));
    for (int column = 0; column < m_columns; ++column)
        m_kinds[size_t(column)] = kindOf(m_pq->ftype(m_result, column));
    return true;
}

int ServerStatement::rowsChanged() const {
    if (!m_result)
        return 0;
    // cmdTuples gives the count as text, empty for a command without one, which toInt reads as 0.
    const char* tuples = m_pq->cmdTuples(m_result);
    return QByteArrayView(tuples, qsizetype(std::strlen(tuples))).toInt();
}

bool ServerStatement::isNull(int row, int column) const {
    // Like the other cell reads, this needs a held result, a row below its row count and a column
    // below its column count.
    return m_pq->getisnull(m_result, row, column) != 0;
}

QByteArrayView ServerStatement::bytes(int row, int column) const {
    // Points into the result's memory, so it stays valid only until clear or the next run.
    return QByteArrayView(m_pq->getvalue(m_result, row, column), m_pq->getlength(m_result, row, column));
}

qint64 ServerStatement::integer(int row, int column) const {
    return readInteger(m_pq->getvalue(m_result, row, column), m_pq->getlength(m_result, row, column));
}

double ServerStatement::real(int row, int column) const {
    return readReal(m_pq->getvalue(m_result, row, column), m_pq->getlength(m_result, row, column));
}

QMetaType ServerStatement::metaType(int column) const {
    return metaTypeOf(m_pq->ftype(m_result, column));
}

QVariant ServerStatement::value(int row, int column) const {
    const QMetaType type = metaType(column);
    // A NULL keeps the column's type: a null QVariant of that meta type.
    if (isNull(row, column))
        return QVariant(type, nullptr);
    const char* text = m_pq->getvalue(m_result, row, column);
    const int length = m_pq->getlength(m_result, row, column);
    switch (type.id()) {
    case QMetaType::Bool:
        return QVariant(text[0] == 't');
    case QMetaType::QString:
        return QString::fromUtf8(text, length);
    case QMetaType::LongLong:
        // A negative value goes through readInteger; any other is read unsigned.
        if (text[0] == '-')
            return QVariant(qlonglong(readInteger(text, length)));
        return QVariant(QByteArrayView(text, length).toULongLong());
    case QMetaType::Int:
        // atoi stops at the terminator the client library places after each value.
        return QVariant(int(std::atoi(text)));
    case QMetaType::Double:
        return QVariant(readReal(text, length));
    case QMetaType::QDate:
        return QVariant(QDate::fromString(QString::fromLatin1(text, length), Qt::ISODate));
    case QMetaType::QTime:
        return QVariant(QTime::fromString(QString::fromLatin1(text, length), Qt::ISODate));
    case QMetaType::QDateTime: {
        const QString stamp = QString::fromLatin1(text, length);
        // mid(11) skips the date and its separator, so the date's own "-" signs are not taken for
        // an offset; a stamp with no zone is read as UTC by appending Z.
        const QStringView time = QStringView(stamp).mid(11);
        if (time.contains(QLatin1Char('-')) || time.contains(QLatin1Char('+')) || time.endsWith(QLatin1Char('Z')))
            return QVariant(QDateTime::fromString(stamp, Qt::ISODate));
        return QVariant(QDateTime::fromString(stamp + QLatin1Char('Z'), Qt::ISODate));
    }
    case QMetaType::QByteArray: {
        size_t unescapedLength = 0;
        // Text-form bytes are unescaped by the library into a new buffer, which is copied and then
        // freed.
        unsigned char* unescaped = m_pq->unescapeBytea(reinterpret_cast<const unsigned char*>(text), &unescapedLength);
        const QByteArray bytes(reinterpret_cast<const char*>(unescaped), qsizetype(unescapedLength));
        m_pq->freemem(unescaped);
        return QVariant(bytes);
    }
    default:
        return QVariant();
    }
}

} // namespace Marrowick
