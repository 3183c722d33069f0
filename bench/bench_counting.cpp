// Stock count benchmark: starting a count over the 100,000 tools of the shared stores database, and posting a
// count of which 10,000 lines were counted (two in three of them differing), each against the same work
// written as plain SQL on a connection of its own to the same database, in the same run. Prints the figures
// and a "floor ratio <case>: <ratio>" line per case: the program's time over the plain SQL's, best of three.

#include "Bench.h"

#include "counting/StockCounts.h"
#include "db/StockMoves.h"
#include "db/StoresDatabase.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>

using namespace Marrowick;
using namespace Marrowick::Bench;

namespace {

// Counted lines per posting run: countedCount marks the tools whose number is a multiple of ten
// below CountedLines * 10 = 100,000, one in ten of them.
constexpr int CountedLines = 10000;
// Each side of a case is timed this many times and the fastest time kept.
constexpr int Repeats = 3;

// Values are bound in order to the "?" marks. Failure ends the run; a query that returns rows is
// left before its first row, for the caller's next().
void run(QSqlQuery& query, const QString& sql, const QVariantList& values = {}) {
    // Statements without values (BEGIN, COMMIT) are run as they are: a server prepares no transaction control.
    if (values.isEmpty()) {
        if (!query.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        return;
    }
    if (!query.prepare(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
}

// UTC in one fixed ISO format with milliseconds, so these texts sort in time order when compared
// as text, as MovedAt is in plainPost.
QString now() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// Every count and line gone, as before the first count.
void noCounts(const QSqlDatabase& db) {
    QSqlQuery query(db);
    // Lines go first: they refer to their counts by CountId.
    run(query, QStringLiteral("DELETE FROM StockCountLines"));
    run(query, QStringLiteral("DELETE FROM StockCounts"));
}

void beginWrite(QSqlQuery& query) {
    // The engine's statements that open a write transaction, run without values.
    for (const QString& statement : engine().beginWrite())
        run(query, statement);
}

// The plain SQL of starting a count over every tool.
void plainStart(const QSqlDatabase& db) {
    QSqlQuery query(db);
    beginWrite(query);
    // On a server SHARE ROW EXCLUSIVE conflicts with the lock that writes to a table take, so the
    // tools stay unchanged while their quantities are copied into the lines.
    if (onServer())
        run(query, QStringLiteral("LOCK TABLE \"Tools\" IN SHARE ROW EXCLUSIVE MODE"));
    run(query,
        QStringLiteral("INSERT INTO StockCounts (StartedAt, StartedBy, State) VALUES (?, 'keeper', 'open') "
                       "RETURNING CountId"),
        {now()});
    // RETURNING makes the insert yield one row, which holds the new CountId.
    query.next();
    const qint64 countId = query.value(0).toLongLong();
    query.finish();
    // One INSERT ... SELECT makes a line per tool with a PartRef, its Expected from numberOrZero
    // of Quantity, bins joined ignoring case; the LEFT JOIN keeps tools with no bin, and a tool
    // with several bins gets a line for each.
    run(query,
        QStringLiteral("INSERT INTO StockCountLines (CountId, PartRef, Bin, Expected) SELECT ?, t.\"PartRef\", b.Bin, "
                       "%1 FROM \"Tools\" t LEFT JOIN ToolBins b ON %2 = %3 WHERE t.\"PartRef\" IS NOT NULL")
            .arg(engine().numberOrZero(QStringLiteral("t.\"Quantity\"")),
                 engine().caseBlind(QStringLiteral("b.PartRef")), engine().caseBlind(QStringLiteral("t.\"PartRef\""))),
        {countId});
    // StartedAt is stamped again once the lines exist, and posting sums only moves after it.
    run(query, QStringLiteral("UPDATE StockCounts SET StartedAt = ? WHERE CountId = ?"), {now(), countId});
    run(query, QStringLiteral("COMMIT"));
}

// The plain SQL of posting: the plan read with the tools held, each tool's Quantity and its move written,
// the lines given their moves and the count closed.
void plainPost(const QSqlDatabase& db, qint64 countId) {
    QSqlQuery query(db);
    beginWrite(query);
    // The count's row is read with the engine's write lock, so nothing else changes it while it is
    // posted.
    run(query, QStringLiteral("SELECT StartedAt FROM StockCounts WHERE CountId = ?%1").arg(engine().lockForWrite()),
        {countId});
    query.next();
    const QString startedAt = query.value(0).toString();
    query.finish();
    const QString caseBlindTool = engine().caseBlind(QStringLiteral("t.\"PartRef\""));
    const QString caseBlindLine = engine().caseBlind(QStringLiteral("l.PartRef"));
    // Adjustment is Counted minus Expected plus the part's moves after StartedAt up to CountedAt:
    // Expected 5, a move of -2 in between and Counted 4 give 4 - (5 - 2) = 1. Rows come in the
    // tools' rowid order, and lockForWrite holds them.
    run(query,
        QStringLiteral("SELECT l.PartRef, l.Counted - (l.Expected + COALESCE((SELECT SUM(m.QuantityChange) FROM "
                       "StockMoves m WHERE %1 = %2 AND m.MovedAt > ? AND m.MovedAt <= l.CountedAt), 0)), t.rowid, "
                       "t.\"Quantity\" FROM StockCountLines l JOIN \"Tools\" t ON %3 = %2 WHERE l.CountId = ? AND "
                       "l.Counted IS NOT NULL ORDER BY t.rowid%4")
            .arg(engine().caseBlind(QStringLiteral("m.PartRef")), caseBlindLine, caseBlindTool,
                 engine().lockForWrite()),
        {startedAt, countId});
    struct Planned {
        QString partRef;
        double adjustment;
        qint64 rowId;
        double quantity;
    };
    std::vector<Planned> planned;
    while (query.next()) {
        const double adjustment = query.value(1).toDouble();
        // A line whose count matches gets no update and no move.
        if (adjustment != 0)
            planned.push_back(
                {query.value(0).toString(), adjustment, query.value(2).toLongLong(), query.value(3).toDouble()});
    }
    query.finish();
    QSqlQuery update(db);
    // Both statements are prepared once, outside the loop, and only rebound for each line.
    update.prepare(QStringLiteral("UPDATE \"Tools\" SET \"Quantity\" = ? WHERE rowid = ?"));
    QSqlQuery move(db);
    move.prepare(QStringLiteral("INSERT INTO StockMoves (MovedAt, MovedBy, Kind, PartRef, QuantityChange, Note) "
                                "VALUES (?, 'keeper', 'count', ?, ?, ?) RETURNING MoveId"));
    const QString note = StockCounts::moveNote(countId);
    for (const Planned& line : planned) {
        // The Quantity read under the lock plus the adjustment, 3 + 1 = 4.
        update.bindValue(0, line.quantity + line.adjustment);
        update.bindValue(1, line.rowId);
        if (!update.exec())
            qFatal("%s", qPrintable(update.lastError().text()));
        move.bindValue(0, now());
        move.bindValue(1, line.partRef);
        move.bindValue(2, line.adjustment);
        move.bindValue(3, note);
        // next() reads the row RETURNING gives, and finish() lets it go before the next line.
        if (!move.exec() || !move.next())
            qFatal("%s", qPrintable(move.lastError().text()));
        move.finish();
    }
    // Each counted line takes the highest MoveId among the 'count' moves with this count's note
    // for its part, compared ignoring case: the move just written for it.
    run(query,
        QStringLiteral("UPDATE StockCountLines SET MoveId = (SELECT MAX(m.MoveId) FROM StockMoves m WHERE %1 = %2 AND "
                       "m.Kind = 'count' AND m.Note = ?) WHERE CountId = ? AND Counted IS NOT NULL")
            .arg(engine().caseBlind(QStringLiteral("m.PartRef")),
                 engine().caseBlind(QStringLiteral("StockCountLines.PartRef"))),
        {note, countId});
    run(query, QStringLiteral("UPDATE StockCounts SET State = 'posted', PostedAt = ? WHERE CountId = ?"),
        {now(), countId});
    run(query, QStringLiteral("COMMIT"));
}

// A count over every tool, started by the program, with CountedLines of its lines counted: every tenth, two in
// three of them found one more than expected.
qint64 countedCount(const QString& location, const QSqlDatabase& db) {
    // A count the program starts, with no other count in the tables; a refusal ends the run.
    noCounts(db);
    const Result<StockCounts::Started> started = StockCounts::start(location, QString(), StockCounts::FilterBy::ToolId);
    mustSucceed(started.status());
    if (!started->refusal.isEmpty())
        qFatal("%s", qPrintable(started->refusal));
    QSqlQuery query(db);
    beginWrite(query);
    // The tool's number is read from the seventh character of PartRef on. Number 120 is counted
    // (120 % 10 = 0) and 120 / 10 = 12, 12 % 3 = 0, so Counted = Expected; 130 gives 13 % 3 = 1
    // and Counted = Expected + 1, so two in three counted lines differ.
    run(query,
        QStringLiteral(
            "UPDATE StockCountLines SET Counted = CASE WHEN CAST(substr(PartRef, 7) AS integer) / 10 % 3 = 0 "
            "THEN Expected ELSE Expected + 1 END, CountedAt = ? WHERE CountId = ? AND CAST(substr(PartRef, 7) AS "
            "integer) % 10 = 0 AND "
            "CAST(substr(PartRef, 7) AS integer) < ?"),
        {now(), started->countId, CountedLines * 10});
    run(query, QStringLiteral("COMMIT"));
    return started->countId;
}

// The fastest time of each side, not a median; a plain time of 0 prints a ratio of 0.
void printFloor(const QString& caseName, const std::vector<double>& program, const std::vector<double>& plain) {
    const double best = *std::min_element(program.begin(), program.end());
    const double floor = *std::min_element(plain.begin(), plain.end());
    std::printf("%s%s: program %.1f ms, plain SQL %.1f ms\n", qPrintable(label()), qPrintable(caseName), best, floor);
    std::printf("%sfloor ratio %s: %.2f\n", qPrintable(label()), qPrintable(caseName), floor > 0 ? best / floor : 0.0);
    std::fflush(stdout);
}

} // namespace

MARROWICK_BENCH_SERVER_CASE(stock_count) {
    const QString location = writableStoresDatabase(QStringLiteral("Counting.mdb"));
    // The history and count tables are made, when missing, in one transaction before any timing.
    mustSucceed(StoresDatabase::inTransaction(location, QStringLiteral("Starting the history"), [&] {
        if (Status history = StockMoves::ensure(location); !history)
            return history;
        return StockCounts::ensure(*StoresDatabase::connection(location));
    }));
    {
        // The plain SQL's own connection, apart from the program's.
        const QSqlDatabase baseline = baselineConnection(location);

        std::vector<double> program;
        std::vector<double> plain;
        QElapsedTimer timer;
        // Both sides start from no counts, cleared before each timing, the program first and the
        // plain SQL second in each round.
        for (int i = 0; i < Repeats; ++i) {
            noCounts(baseline);
            timer.start();
            const Result<StockCounts::Started> started =
                StockCounts::start(location, QString(), StockCounts::FilterBy::ToolId);
            program.push_back(timer.nsecsElapsed() / 1e6);
            mustSucceed(started.status());
            // A line count unlike the tool count is only printed; the run goes on.
            if (started->lines != ToolCount)
                std::printf("  count lines %lld, tools %d\n", static_cast<long long>(started->lines), ToolCount);
            noCounts(baseline);
            timer.start();
            plainStart(baseline);
            plain.push_back(timer.nsecsElapsed() / 1e6);
        }
        printFloor(QStringLiteral("count start over %1 tools").arg(ToolCount), program, plain);

        program.clear();
        plain.clear();
        for (int i = 0; i < Repeats; ++i) {
            // Posting closes a count and changes quantities, so each side posts a count freshly
            // started and counted by countedCount.
            qint64 countId = countedCount(location, baseline);
            timer.start();
            const Result<StockCounts::Posted> posted = StockCounts::post(location, countId, false);
            program.push_back(timer.nsecsElapsed() / 1e6);
            mustSucceed(posted.status());
            if (!posted->refusal.isEmpty())
                qFatal("%s", qPrintable(posted->refusal));
            countId = countedCount(location, baseline);
            timer.start();
            plainPost(baseline, countId);
            plain.push_back(timer.nsecsElapsed() / 1e6);
        }
        printFloor(QStringLiteral("count post of %1 lines").arg(CountedLines), program, plain);
    }
    // The baseline's connection is let go of with the block above.
    discardDatabase(location);
}
