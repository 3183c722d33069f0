#include "Floor.h"

#include <QElapsedTimer>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace Marrowick::Bench {

namespace {

// CPU time of the whole process, every thread, in milliseconds; timeOnce subtracts two readings.
double cpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The vector is taken by copy, so sorting leaves the caller's order alone; an empty one gives 0,
// and an even count averages the two middle values: {4, 1, 3, 2} sorts to {1, 2, 3, 4} and gives
// (2 + 3) / 2 = 2.5.
double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// "?" marks outside quotes numbered as libpq's "$1", "$2", ...
QByteArray numberedMarks(const QString& sql) {
    QByteArray numbered;
    const QByteArray utf8 = sql.toUtf8();
    char quote = 0;
    int mark = 0;
    // A quote byte opens a run that only the same byte closes, so a doubled quote closes and
    // reopens it and the text stays inside: "SELECT ? WHERE a = 'it''s ?' AND b = ?" becomes
    // "SELECT $1 WHERE a = 'it''s ?' AND b = $2".
    for (const char c : utf8) {
        if (quote) {
            quote = c == quote ? 0 : quote;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '?') {
            // The mark is replaced rather than kept: continue skips the append of the "?" itself.
            numbered += '$' + QByteArray::number(++mark);
            continue;
        }
        numbered += c;
    }
    return numbered;
}

} // namespace

FloorConnection::FloorConnection(const QString& location) {
    if (location.startsWith(QLatin1String("postgresql://")) || location.startsWith(QLatin1String("postgres://"))) {
        m_server = PQconnectdb(location.toUtf8().constData());
        if (PQstatus(m_server) != CONNECTION_OK)
            qFatal("floor connection: %s", PQerrorMessage(m_server));
        // A lock held elsewhere makes a statement fail after 3 s, which exec() and next() turn
        // into a fatal error, instead of the run waiting on it.
        exec("SET lock_timeout = 3000");
        return;
    }
    // Opened without SQLITE_OPEN_CREATE, so a missing file fails here instead of being made empty.
    if (sqlite3_open_v2(location.toUtf8().constData(), &m_file, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        qFatal("floor connection: %s", sqlite3_errmsg(m_file));
    // The same 3 s limit as the server's lock_timeout, for a database locked by another
    // connection.
    sqlite3_busy_timeout(m_file, 3000);
    // The program's page cache and syncing.
    exec("PRAGMA cache_size = -8192");
    exec("PRAGMA synchronous = FULL");
}

// Only one of the two handles is opened by the constructor, so each is closed only when it is set.
FloorConnection::~FloorConnection() {
    if (m_server)
        PQfinish(m_server);
    if (m_file)
        sqlite3_close_v2(m_file);
}

// On a server a result with rows is accepted as well as a bare command, so a statement such as
// SHOW passes; sqlite3_exec with no callback drops any rows. Any failure ends the run with the
// engine's message.
void FloorConnection::exec(const char* sql) {
    if (m_server) {
        PGresult* result = PQexec(m_server, sql);
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            qFatal("%s: %s", sql, PQerrorMessage(m_server));
        PQclear(result);
        return;
    }
    char* error = nullptr;
    if (sqlite3_exec(m_file, sql, nullptr, nullptr, &error) != SQLITE_OK)
        qFatal("%s: %s", sql, error);
}

// On a server the "?" marks are renumbered and the statement is prepared under a name unique to
// this connection (floor_1, floor_2, ...); its parameter count, read back from the server, sizes
// the text values and null flags, which start as empty text and not null.
FloorStatement::FloorStatement(FloorConnection& connection, const QString& sql) : m_connection(connection) {
    if (connection.m_server) {
        const QByteArray numbered = numberedMarks(sql);
        m_name = "floor_" + std::to_string(++connection.m_prepared);
        PGresult* prepared = PQprepare(connection.m_server, m_name.c_str(), numbered.constData(), 0, nullptr);
        if (PQresultStatus(prepared) != PGRES_COMMAND_OK)
            qFatal("%s: %s", numbered.constData(), PQerrorMessage(connection.m_server));
        PQclear(prepared);
        PGresult* described = PQdescribePrepared(connection.m_server, m_name.c_str());
        const int parameters = PQnparams(described);
        PQclear(described);
        m_values.resize(size_t(parameters));
        m_nulls.assign(size_t(parameters), false);
        return;
    }
    const QByteArray utf8 = sql.toUtf8();
    // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be run many times.
    if (sqlite3_prepare_v3(connection.m_file, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                           &m_statement, nullptr) != SQLITE_OK)
        qFatal("%s: %s", utf8.constData(), sqlite3_errmsg(connection.m_file));
}

FloorStatement::~FloorStatement() {
    if (m_result)
        PQclear(m_result);
    if (m_statement)
        sqlite3_finalize(m_statement);
}

// Indexes count from 0 here and from 1 in SQLite, hence index + 1. SQLITE_TRANSIENT makes SQLite
// copy the bytes, so the view need not outlive the call; on a server they are copied into
// m_values.
FloorStatement& FloorStatement::bind(int index, QByteArrayView utf8) {
    if (m_statement) {
        sqlite3_bind_text(m_statement, index + 1, utf8.data(), int(utf8.size()), SQLITE_TRANSIENT);
    } else {
        m_values[size_t(index)].assign(utf8.data(), size_t(utf8.size()));
        m_nulls[size_t(index)] = false;
    }
    return *this;
}

FloorStatement& FloorStatement::bind(int index, double value) {
    if (m_statement) {
        sqlite3_bind_double(m_statement, index + 1, value);
    } else {
        char text[32];
        // to_chars writes the shortest text that reads back to the same double, such as "2.5"; 32
        // bytes hold any double.
        const auto end = std::to_chars(text, text + sizeof text, value).ptr;
        m_values[size_t(index)].assign(text, end);
        m_nulls[size_t(index)] = false;
    }
    return *this;
}

FloorStatement& FloorStatement::bind(int index, qint64 value) {
    if (m_statement) {
        sqlite3_bind_int64(m_statement, index + 1, value);
    } else {
        m_values[size_t(index)] = std::to_string(value);
        m_nulls[size_t(index)] = false;
    }
    return *this;
}

// On a server only the flag is set; the text already held stays and is not sent, and the next bind
// of that index clears the flag.
FloorStatement& FloorStatement::bindNull(int index) {
    if (m_statement)
        sqlite3_bind_null(m_statement, index + 1);
    else
        m_nulls[size_t(index)] = true;
    return *this;
}

// SQLite steps once per call, and any outcome but a row or the end is fatal. On a server the first
// call after construction or finish() sends the bound texts (null pointers for null flags) and
// fetches every row; later calls only move m_row. With two rows the calls return true, true, then
// false, and keep returning false until finish().
bool FloorStatement::next() {
    if (m_statement) {
        const int stepped = sqlite3_step(m_statement);
        if (stepped == SQLITE_ROW)
            return true;
        if (stepped != SQLITE_DONE)
            qFatal("%s: %s", sqlite3_sql(m_statement), sqlite3_errmsg(m_connection.m_file));
        return false;
    }
    if (!m_running) {
        std::vector<const char*> values(m_values.size());
        for (size_t i = 0; i < m_values.size(); ++i)
            values[i] = m_nulls[i] ? nullptr : m_values[i].c_str();
        if (m_result)
            PQclear(m_result);
        m_result = PQexecPrepared(m_connection.m_server, m_name.c_str(), int(values.size()), values.data(), nullptr,
                                  nullptr, 0);
        const ExecStatusType status = PQresultStatus(m_result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            qFatal("%s: %s", m_name.c_str(), PQerrorMessage(m_connection.m_server));
        m_rows = PQntuples(m_result);
        m_row = -1;
        m_running = true;
    }
    return ++m_row < m_rows;
}

// Bound values survive on both sides: sqlite3_reset keeps bindings, and m_values is untouched, so
// a caller rebinds only what changes.
void FloorStatement::finish() {
    if (m_statement) {
        sqlite3_reset(m_statement);
        return;
    }
    m_running = false;
    if (m_result) {
        PQclear(m_result);
        m_result = nullptr;
    }
}

// sqlite3_column_text is called before sqlite3_column_bytes so the length is that of the UTF-8
// text. The view points into the statement's or the result's own storage and lasts only until the
// next next() or finish().
QByteArrayView FloorStatement::bytes(int column) const {
    if (m_statement) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return {text, sqlite3_column_bytes(m_statement, column)};
    }
    return {PQgetvalue(m_result, m_row, column), PQgetlength(m_result, m_row, column)};
}

double FloorStatement::number(int column) const {
    if (m_statement)
        return sqlite3_column_double(m_statement, column);
    // A server sends every value as text, so it is parsed here; a NULL arrives as an empty string
    // and reads as 0.
    return std::strtod(PQgetvalue(m_result, m_row, column), nullptr);
}

qint64 FloorStatement::integer(int column) const {
    if (m_statement)
        return sqlite3_column_int64(m_statement, column);
    return std::strtoll(PQgetvalue(m_result, m_row, column), nullptr, 10);
}

bool FloorStatement::isNull(int column) const {
    if (m_statement)
        return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
    return PQgetisnull(m_result, m_row, column);
}

// The run's onServer(), not that of any connection: wall time on a server varies more, so more
// runs go into the median.
int floorRuns() {
    return onServer() ? 5 : 3;
}

Timing timeOnce(const std::function<void()>& work) {
    QElapsedTimer timer;
    const double cpuStart = cpuMs();
    timer.start();
    work();
    return {double(timer.nsecsElapsed()) / 1e6, cpuMs() - cpuStart};
}

// medianOf picks wallMs or cpuMs through a pointer to member. On a server the ratio is of wall
// time, on a file of CPU time; program medians of 12 ms over floor medians of 8 ms print 1.50, and
// a floor median of 0 prints 0.
void floorRatio(const QString& caseName, std::vector<Timing> program, std::vector<Timing> floor) {
    const auto medianOf = [](const std::vector<Timing>& runs, double Timing::*figure) {
        std::vector<double> values;
        for (const Timing& run : runs)
            values.push_back(run.*figure);
        return median(values);
    };
    const double programWall = medianOf(program, &Timing::wallMs);
    const double floorWall = medianOf(floor, &Timing::wallMs);
    const double programCpu = medianOf(program, &Timing::cpuMs);
    const double floorCpu = medianOf(floor, &Timing::cpuMs);
    if (onServer()) {
        std::printf("floor ratio [server] %s: %.2f (wall, median of %d: program %.2f ms, floor %.2f ms; client cpu: "
                    "program %.2f ms, floor %.2f ms)\n",
                    qPrintable(caseName), floorWall > 0 ? programWall / floorWall : 0.0, int(program.size()),
                    programWall, floorWall, programCpu, floorCpu);
    } else {
        std::printf("floor ratio %s: %.2f (cpu, median of %d: program %.2f ms, floor %.2f ms; wall: program %.2f ms, "
                    "floor %.2f ms)\n",
                    qPrintable(caseName), floorCpu > 0 ? programCpu / floorCpu : 0.0, int(program.size()), programCpu,
                    floorCpu, programWall, floorWall);
    }
    std::fflush(stdout);
}

// Each untimed first run warms the cache for its side; then every round times the floor and the
// program, each after before(), so both meet the state before() sets. Bench::floorRuns is
// qualified because the local vector floorRuns hides the function.
void floorRatio(const QString& caseName, const std::function<void()>& program, const std::function<void()>& floor,
                const std::function<void()>& before) {
    // A run of each first, untimed: both start from a warm page cache.
    if (before)
        before();
    floor();
    if (before)
        before();
    program();
    std::vector<Timing> programRuns;
    std::vector<Timing> floorRuns;
    for (int i = 0; i < Bench::floorRuns(); ++i) {
        if (before)
            before();
        floorRuns.push_back(timeOnce(floor));
        if (before)
            before();
        programRuns.push_back(timeOnce(program));
    }
    floorRatio(caseName, std::move(programRuns), std::move(floorRuns));
}

// No floor is timed for a cache hit: only the medians of the work's own wall and CPU time are
// printed.
void cacheHit(const QString& caseName, const std::function<void()>& work) {
    std::vector<Timing> runs;
    for (int i = 0; i < floorRuns(); ++i)
        runs.push_back(timeOnce(work));
    std::vector<double> wall;
    std::vector<double> cpu;
    for (const Timing& run : runs) {
        wall.push_back(run.wallMs);
        cpu.push_back(run.cpuMs);
    }
    std::printf("%scache hit, %s: %.2f ms (cpu %.2f ms), median of %d; no ratio: nothing is read\n",
                qPrintable(label()), qPrintable(caseName), median(wall), median(cpu), int(runs.size()));
    std::fflush(stdout);
}

// Each text's end offset is kept and its start is the previous end, so no per-text string is made;
// offsets are quint32.
void FloorTexts::append(QByteArrayView utf8) {
    m_bytes.append(utf8.data(), size_t(utf8.size()));
    m_ends.push_back(quint32(m_bytes.size()));
}

void FloorTexts::append(std::initializer_list<QByteArrayView> parts) {
    for (const QByteArrayView part : parts)
        m_bytes.append(part.data(), size_t(part.size()));
    m_ends.push_back(quint32(m_bytes.size()));
}

// Texts "ab" and "cde" are held as "abcde" with ends {2, 5}; at(1) starts at 2 and takes 5 - 2 = 3
// bytes, "cde". The view lasts until the next append, sort or clear.
std::string_view FloorTexts::at(qsizetype i) const {
    const quint32 begin = i == 0 ? 0 : m_ends[size_t(i - 1)];
    return std::string_view(m_bytes).substr(begin, m_ends[size_t(i)] - begin);
}

// Indexes are sorted and the texts copied in that order into a new buffer, since at() reads the
// old one throughout. Only A to Z are folded to lower case; std::sort is not stable, so texts
// equal but for case may come in either order.
void FloorTexts::sortCaseBlind() {
    std::vector<qsizetype> order(m_ends.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = qsizetype(i);
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const std::string_view left = at(a);
        const std::string_view right = at(b);
        return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                            [&](char x, char y) { return lower(x) < lower(y); });
    });
    FloorTexts sorted;
    sorted.m_bytes.reserve(m_bytes.size());
    sorted.m_ends.reserve(m_ends.size());
    for (const qsizetype i : order) {
        const std::string_view text = at(i);
        sorted.append(QByteArrayView(text.data(), qsizetype(text.size())));
    }
    *this = std::move(sorted);
}

void FloorTexts::clear() {
    m_bytes.clear();
    m_ends.clear();
}

// Each row gives "company | id" and, when the group is not empty and the company does not begin
// with it (case counts), also the group and company joined with no space, then " | id": group
// "Acme", company "Bolts Ltd", id "17" give "Bolts Ltd | 17" and "AcmeBolts Ltd | 17". append
// copies the bytes before the next next() replaces them.
void readSupplierEntries(FloorStatement& rows, FloorTexts& entries) {
    entries.clear();
    while (rows.next()) {
        const QByteArrayView id = rows.bytes(0);
        const QByteArrayView group = rows.bytes(1);
        const QByteArrayView company = rows.bytes(2);
        const QByteArrayView bar(" | ");
        if (!group.isEmpty() && !company.startsWith(group))
            entries.append({group, company, bar, id});
        entries.append({company, bar, id});
    }
    rows.finish();
    entries.sortCaseBlind();
}

} // namespace Marrowick::Bench
