// Stock history benchmark: opening the Stock History window's list on a history of 1,000,000 moves, whole
// and narrowed to a tool, an order list and a month, against a plain keyset query of the same first page
// on a connection of its own, in the same run.

#include "Bench.h"

#include "db/StockMoves.h"
#include "db/StoresDatabase.h"
#include "history/StockMovesModel.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <cstdio>

using namespace Marrowick;
using namespace Marrowick::Bench;

namespace {

constexpr int MoveCount = 1000000;
constexpr int HistoryTools = 100000;
constexpr int HistoryOrderLists = 20000;

// A stores database whose history holds MoveCount moves, one a minute from the start of 2025 (about two
// years), of HistoryTools tools and HistoryOrderLists order lists (none for every fifth move).
QString historyDatabase() {
    // The static local builds the file on the first call only; later calls in the process return
    // the same path without rebuilding.
    static const QString path = [] {
        const QString built = newStoresDatabase(QStringLiteral("History.mdb"));
        QElapsedTimer timer;
        timer.start();
        // StockMoves::ensure runs in its own transaction before the bulk insert, so the StockMoves
        // table exists when the insert runs.
        mustSucceed(StoresDatabase::inTransaction(built, QStringLiteral("Starting the history"),
                                                  [&] { return StockMoves::ensure(built); }));
        QSqlDatabase db = baselineConnection(built);
        QSqlQuery query(db);
        // Worked row, i = 7: MovedAt is 420 seconds after the base time, MovedBy is 'keeper3', and
        // Kind is 'line added' since 7 % 3 = 1. OrderItemsId is 100000 + 1 = 100001, as 7 % 5 is
        // not 0. QuantityChange is 1, AllocatedChange and OutstandingChange are -1, and CostAfter
        // is 3.5.
        const QStringList statements{
            QStringLiteral("BEGIN"),
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "INSERT INTO StockMoves (MovedAt, MovedBy, Kind, PartRef, OrderItemsId, QuantityChange, "
                "AllocatedChange, OutstandingChange, CostBefore, CostAfter) "
                "SELECT strftime('%Y-%m-%dT%H:%M:%fZ', 1735689600 + i * 60, 'unixepoch'), 'keeper' || (i % 4), "
                "CASE i % 3 WHEN 0 THEN 'receipt' WHEN 1 THEN 'line added' ELSE 'line removed' END, "
                "printf('F%04d %06d', (i * 7919) % %2 % 2000, (i * 7919) % %2), "
                "CASE WHEN i % 5 = 0 THEN NULL ELSE 100000 + (i / 7) % %3 END, i % 3, -(i % 3), -(i % 3), 2.5, "
                "2.5 + (i % 3) FROM n")
                .arg(MoveCount)
                .arg(HistoryTools)
                .arg(HistoryOrderLists),
            QStringLiteral("COMMIT")};
        // A statement that fails ends the run, printing the statement and its error text.
        for (const QString& statement : statements) {
            if (!query.exec(statement))
                qFatal("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
        }
        // The elapsed time includes the ensure step as well as the bulk insert.
        std::printf("(built %s with %d moves in %lld ms)\n", qPrintable(built), MoveCount,
                    static_cast<long long>(timer.elapsed()));
        std::fflush(stdout);
        return built;
    }();
    return path;
}

// The first page as the plain query gives it: every field of the page's rows read.
int plainFirstPage(const QSqlDatabase& db, const QString& where, const QVariantList& values) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The where text is pasted into the SQL and its ? markers are bound in order from values.
    // LIMIT is the model's page size, and ORDER BY MoveId DESC gives the newest moves first.
    if (!query.prepare(QStringLiteral("SELECT MoveId, MovedAt, MovedBy, Kind, PartRef, OrderItemsId, QuantityChange, "
                                      "AllocatedChange, OutstandingChange, CostBefore, CostAfter FROM StockMoves "
                                      "WHERE %1 ORDER BY MoveId DESC LIMIT %2")
                           .arg(where)
                           .arg(StockMovesModel::DefaultPageSize)))
        qFatal("%s", qPrintable(query.lastError().text()));
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        qFatal("%s", qPrintable(query.lastError().text()));
    int rows = 0;
    while (query.next()) {
        // Each of the 11 selected fields is fetched so that reading the row is counted. The return
        // value counts rows only.
        for (int field = 0; field < 11; ++field)
            query.value(field);
        ++rows;
    }
    return rows;
}

// The start of a local day as MovedAt holds times.
QString dayStart(const QDate& day) {
    // Local midnight is converted to UTC and written with milliseconds, so string comparison with
    // MovedAt works. In a zone one hour ahead of UTC, 1 September 2025 gives
    // "2025-08-31T23:00:00.000Z".
    return QDateTime(day, QTime(0, 0)).toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

MARROWICK_BENCH_CASE(history_open) {
    const QString path = historyDatabase();
    const QSqlDatabase baseline = baselineConnection(path);
    // Each case gives the model its filter and the plain query its own SQL. The tool case passes a
    // lower-case key that matches the stored "F" keys only through COLLATE NOCASE. The model's
    // month ends on the 30th, while the plain query stops before the start of the next month.
    const struct {
        const char* name;
        StockMovesFilter filter;
        QString where;
        QVariantList values;
    } cases[] = {
        {"history open: first page", {}, QStringLiteral("1 = 1"), {}},
        {"history open: a tool",
         {QStringLiteral("f0123 004123"), {}, {}, {}},
         QStringLiteral("PartRef = ? COLLATE NOCASE"),
         {QStringLiteral("f0123 004123")}},
        {"history open: an order list",
         {{}, QStringLiteral("104321"), {}, {}},
         QStringLiteral("OrderItemsId = ? COLLATE NOCASE"),
         {QStringLiteral("104321")}},
        {"history open: a month",
         {{}, {}, QDate(2025, 9, 1), QDate(2025, 9, 30)},
         QStringLiteral("MovedAt >= ? AND MovedAt < ?"),
         {dayStart(QDate(2025, 9, 1)), dayStart(QDate(2025, 10, 1))}},
        {"history open: a year",
         {{}, {}, QDate(2025, 1, 1), QDate(2025, 12, 31)},
         QStringLiteral("MovedAt >= ? AND MovedAt < ?"),
         {dayStart(QDate(2025, 1, 1)), dayStart(QDate(2026, 1, 1))}},
        {"history open: a tool in a month",
         {QStringLiteral("F0123 004123"), {}, QDate(2025, 9, 1), QDate(2025, 9, 30)},
         QStringLiteral("PartRef = ? COLLATE NOCASE AND MovedAt >= ? AND MovedAt < ?"),
         {QStringLiteral("F0123 004123"), dayStart(QDate(2025, 9, 1)), dayStart(QDate(2025, 10, 1))}},
    };
    for (const auto& measured : cases) {
        // A fresh model per case keeps one case's loaded page from carrying over into the next.
        StockMovesModel model;
        int shown = 0;
        int plain = 0;
        compare(
            QString::fromLatin1(measured.name),
            [&] {
                mustSucceed(model.load(path, measured.filter));
                shown = model.rowCount();
            },
            [&] { plain = plainFirstPage(baseline, measured.where, measured.values); });
        // A different row count is printed but does not end the run.
        if (shown != plain)
            std::printf("  rows differ: model %d, plain query %d\n", shown, plain);
    }
}
