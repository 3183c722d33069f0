#pragma once

// The floor of a case: the same work done through the engine's own interface, SQLite's C interface on a
// file and libpq on a server, with statements prepared once, the same rows, and the program's page cache
// (8 MB) on the file. A case prints its ratio to the floor with floorRatio():
//
//     floor ratio <case>: <ratio> (...)
//
// On a file the ratio is of process CPU time (the median of three runs), which holds up on a busy machine;
// on a server it is of wall time (the median of five runs), the client's CPU time printed beside it.

#include "Bench.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;
struct pg_result;

namespace Marrowick::Bench {

// A connection of the floor's own to a stores database (a file path or a server location).
class FloorConnection {
public:
    explicit FloorConnection(const QString& location);
    ~FloorConnection();
    FloorConnection(const FloorConnection&) = delete;
    FloorConnection& operator=(const FloorConnection&) = delete;

    bool onServer() const { return m_server != nullptr; }
    // Runs a statement that returns no rows (BEGIN, COMMIT, ...); a failure ends the run.
    void exec(const char* sql);

private:
    friend class FloorStatement;
    sqlite3* m_file = nullptr;
    pg_conn* m_server = nullptr;
    int m_prepared = 0;
};

// A statement prepared once on a floor connection. Values are bound by position (from 0) to its "?"
// marks; next() runs it on its first call after binding and steps through its rows, read by column.
// On a server the whole result is fetched at once, in text form.
class FloorStatement {
public:
    FloorStatement(FloorConnection& connection, const QString& sql);
    ~FloorStatement();
    FloorStatement(const FloorStatement&) = delete;
    FloorStatement& operator=(const FloorStatement&) = delete;

    FloorStatement& bind(int index, QByteArrayView utf8);
    FloorStatement& bind(int index, double value);
    FloorStatement& bind(int index, qint64 value);
    FloorStatement& bindNull(int index);

    bool next();
    // Leaves the rows not read and makes the statement ready to be run again.
    void finish();

    QByteArrayView bytes(int column) const;
    QString text(int column) const { return QString::fromUtf8(bytes(column)); }
    double number(int column) const;
    qint64 integer(int column) const;
    bool isNull(int column) const;

private:
    FloorConnection& m_connection;
    sqlite3_stmt* m_statement = nullptr;
    std::string m_name;
    std::vector<std::string> m_values;
    std::vector<bool> m_nulls;
    pg_result* m_result = nullptr;
    int m_row = -1;
    int m_rows = 0;
    bool m_running = false;
};

// Many short texts kept as a competent hand keeps a list it only shows: their UTF-8 bytes end to end, with
// no string made for each.
class FloorTexts {
public:
    void append(QByteArrayView utf8);
    // A text made of parts, in one go.
    void append(std::initializer_list<QByteArrayView> parts);
    qsizetype size() const { return qsizetype(m_ends.size()); }
    std::string_view at(qsizetype i) const;
    // Sorted ignoring the letter case of ASCII letters, as a list a storekeeper reads is shown.
    void sortCaseBlind();
    void clear();

private:
    std::string m_bytes;
    std::vector<quint32> m_ends;
};

// The entries of the supplier list, read from rows of SupplierID, Group and company name (AddressLine1): a
// name entry for each supplier and, where the group does not begin the company's name, a group entry;
// sorted as the list shows them.
void readSupplierEntries(FloorStatement& rows, FloorTexts& entries);

// Runs program and floor, each several times (before, untimed, ahead of every run), and prints the floor
// ratio line of the case. The ratio of CPU time on a file, of wall time on a server.
void floorRatio(const QString& caseName, const std::function<void()>& program, const std::function<void()>& floor,
                const std::function<void()>& before = {});

// The timings of runs made by the caller (for work that changes what the next run finds): the median of
// each is taken as floorRatio() takes them.
void floorRatio(const QString& caseName, std::vector<Timing> program, std::vector<Timing> floor);

// The number of runs floorRatio() takes the median of: three on a file, five on a server.
int floorRuns();

// One timed run of work.
Timing timeOnce(const std::function<void()>& work);

// A cache hit (nothing changed since the last read) is printed apart, never as a ratio.
void cacheHit(const QString& caseName, const std::function<void()>& work);

} // namespace Marrowick::Bench
