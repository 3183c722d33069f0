/*
 * Keeps an append-only stock history in two tables: StockMoves holds the moves, and StockMoveLines
 * holds the order lines each move changed. It works on a local file or on a server, using the
 * Engine's helpers for each dialect. ensure() makes sure the tables are there before a booking
 * changes any figure; on a file it creates them and seeds one "brought across" row per tool from
 * the current Tools and OrderItems figures. record() then appends a move and its lines, using the
 * shared connection's cached prepared statements when db is a shared connection. read(),
 * undoneBy(), condition() and list() read the history back; condition() turns a time range into
 * MoveId bounds that list() pages through, newest first.
 */
#include "db/StockMoves.h"

#include "db/CountTables.h"
#include "db/NumberText.h"
#include "db/OpenDatabases.h"
#include "db/TableCursorRows.h"
#include "engine/Engine.h"
#include "engine/EngineErrors.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <iterator>
#include <vector>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace Marrowick {

bool StockMove::changesNothing() const {
    // Kind and note do not count, so a move that carries only a note is dropped by record(). Two
    // empty costs compare equal, so an empty cost left empty counts as unchanged.
    return quantityChange == 0 && allocatedChange == 0 && outstandingChange == 0 && costBefore == costAfter &&
           lines.isEmpty() && undoesMoveId == 0;
}

namespace StockMoves {

namespace {

// The message is "step failed: engine text", and it carries the code that EngineErrors gives for
// the error, so a caller can tell kinds of failure apart without reading the text.
Status failed(const QString& step, const QSqlError& error) {
    return Status::failure(QStringLiteral("%1 failed: %2").arg(step, error.text()), EngineErrors::code(error));
}

Status failed(const QString& step, const QSqlQuery& query) {
    return failed(step, query.lastError());
}

// The time is UTC text in one fixed ISO form with milliseconds, so condition() can compare MovedAt
// as text and get time order.
QString now() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

} // namespace

// Only the engine's text is kept on failure; no error code travels with it.
Result<bool> exists(const QSqlDatabase& db) {
    const Result<bool> there = Engine::of(db).hasTable(db, QString::fromLatin1(Table));
    if (!there)
        return Status::failure(QStringLiteral("Looking for the stock history failed: %1").arg(there.error()));
    return *there;
}

Status ensure(const QSqlDatabase& db) {
    // This is null when db is not one of the shared connections, and then the table lookup runs on
    // every call.
    const std::shared_ptr<OpenDatabases::OpenDatabase> shared = OpenDatabases::byConnection(db.connectionName());
    if (shared && shared->historyKnown)
        return Status::success();
    const Result<bool> there = exists(db);
    if (!there)
        return there.status();
    // On a file historyKnown stays unset: a booking's rollback can drop tables made inside it, so
    // the lookup has to be repeated.
    if (*there) {
        // A server's history is made with its stores tables and never by a booking, so no rollback can take
        // it away again; on a file a rolled-back first booking takes the new tables with it.
        if (shared && shared->engine->historyMadeWithStores())
            shared->historyKnown = true;
        return Status::success();
    }
    // Nothing is created on a server unasked: its stores database gets its history when it is made.
    if (Engine::of(db).historyMadeWithStores())
        return Status::failure(QStringLiteral("The stores database on the server has no stock history (table %1); "
                                              "it is made with the stores tables by the program's own copy")
                                   .arg(QString::fromLatin1(Table)));
    // Only reached on a file, inside the caller's write transaction, so the tables and the seed
    // rows come and go with that booking.
    return create(db);
}

Status create(const QSqlDatabase& db) {
    if (Status tables = createTables(db); !tables)
        return tables;
    return bringAcross(db);
}

// Builds every statement first, then runs them in order: the tables come before the indexes and
// append-only rules that name them. The first statement that fails ends the run, and the rest are
// left unrun.
Status createTables(const QSqlDatabase& db) {
    const Engine& engine = Engine::of(db);
    const QString number = engine.numberType();
    const QString kept = QStringLiteral("the stock history is only ever added to");
    QStringList statements{
        QStringLiteral("CREATE TABLE StockMoves (MoveId %1, MovedAt %2 NOT NULL, "
                       "MovedBy %2, Kind %2 NOT NULL, PartRef %2, OrderItemsId %2, OrderLineId bigint, "
                       "QuantityChange %3 NOT NULL DEFAULT 0, AllocatedChange %3 NOT NULL DEFAULT 0, "
                       "OutstandingChange %3 NOT NULL DEFAULT 0, CostBefore %3, CostAfter %3, "
                       "UndoesMoveId bigint, Note %2)")
            .arg(engine.counterColumn(), engine.textType(), number),
        QStringLiteral("CREATE INDEX StockMovesByTool ON StockMoves (%1, MoveId)")
            .arg(engine.caseBlind(QStringLiteral("PartRef"))),
        QStringLiteral("CREATE INDEX StockMovesByOrder ON StockMoves (%1, MoveId)")
            .arg(engine.caseBlind(QStringLiteral("OrderItemsId"))),
        QStringLiteral("CREATE INDEX StockMovesByTime ON StockMoves (MovedAt)"),
        // A move is undone once at most, whoever tries at the same time.
        QStringLiteral("CREATE UNIQUE INDEX StockMovesUndone ON StockMoves (UndoesMoveId) "
                       "WHERE UndoesMoveId IS NOT NULL"),
        QStringLiteral("CREATE TABLE StockMoveLines (MoveId bigint NOT NULL, OrderLineId bigint NOT NULL, "
                       "OutstandingChange %1 NOT NULL DEFAULT 0, UnitValueBefore %1, UnitValueAfter %1, "
                       "PRIMARY KEY (MoveId, OrderLineId))")
            .arg(number),
    };
    // The engine's append-only statements are given the table name and the reason text; they must
    // come after both CREATE TABLEs.
    statements += engine.appendOnly(QString::fromLatin1(Table), kept);
    statements += engine.appendOnly(QString::fromLatin1(LinesTable), kept);
    QSqlQuery query(db);
    // One QSqlQuery is reused for every statement; each exec replaces the previous result.
    for (const QString& statement : statements) {
        if (!query.exec(statement))
            return failed(QStringLiteral("Creating the stock history"), query);
    }
    // The stock counts, which read the history, come with it.
    return StockCounts::createTables(db);
}

// Seeds the history with one INSERT…SELECT, one row per tool. For example, a tool with Quantity 5
// and two order lines still outstanding 2 and 3 gets QuantityChange 5 and OutstandingChange 5.
// Cost before and after are both the current CostEach, so the seed shows no cost change. The LEFT
// JOIN gives 0 outstanding to tools with no order lines. Rows go in Tools' rowid order, so MoveIds
// follow that order.
Status bringAcross(const QSqlDatabase& db) {
    const Engine& engine = Engine::of(db);
    QSqlQuery query(db);
    // Every tool's figures as they stand, and what its order lines still wait for.
    if (!query.prepare(
            QStringLiteral("INSERT INTO StockMoves (MovedAt, MovedBy, Kind, PartRef, QuantityChange, AllocatedChange, "
                           "OutstandingChange, CostBefore, CostAfter) "
                           "SELECT ?, ?, ?, t.\"PartRef\", %1, %2, COALESCE(o.Outstanding, 0), %3, %3 FROM \"Tools\" t "
                           "LEFT JOIN (SELECT \"PartRef\", SUM(%4) AS Outstanding FROM \"OrderItems\" "
                           "GROUP BY \"PartRef\") o ON o.\"PartRef\" = t.\"PartRef\" ORDER BY t.rowid")
                .arg(engine.numberOrZero(QStringLiteral("t.\"Quantity\"")),
                     engine.numberOrZero(QStringLiteral("t.\"AllocatedQty\"")),
                     engine.numberOrNull(QStringLiteral("t.\"CostEach\"")),
                     engine.numberOrZero(QStringLiteral("\"OutstandingQuantity\"")))))
        return failed(QStringLiteral("Bringing the tools across into the stock history"), query);
    // The three placeholders sit in the SELECT list, so they are bound in this order: time, login,
    // kind.
    query.addBindValue(now());
    query.addBindValue(movedBy());
    query.addBindValue(QString::fromLatin1(Kind::BroughtAcross));
    if (!query.exec())
        return failed(QStringLiteral("Bringing the tools across into the stock history"), query);
    return Status::success();
}

Result<qint64> record(const QSqlDatabase& db, StockMove move) {
    // Returns 0 without touching the database; callers read 0 as "nothing recorded".
    if (move.changesNothing())
        return qint64(0);
    // On the shared connection the inserts are prepared once for every move.
    const std::shared_ptr<OpenDatabases::OpenDatabase> shared = OpenDatabases::byConnection(db.connectionName());
    // Used only when db is not a shared connection; it lives for this call alone and is reused for
    // every statement prepared in it.
    RowStatement own;
    QSqlError error;
    // On failure the lambda returns null and leaves the engine's error in error for the caller to
    // report.
    const auto prepare = [&](const QString& sql) -> RowStatement* {
        if (shared)
            return shared->prepared(sql, error);
        return own.prepare(db, sql, error) ? &own : nullptr;
    };
    // Engine::returning wraps the insert so that write() hands back the new MoveId in returned,
    // whatever the dialect.
    RowStatement* moveInsert = prepare(Engine::returning(
        QStringLiteral("INSERT INTO StockMoves (MovedAt, MovedBy, Kind, PartRef, OrderItemsId, OrderLineId, "
                       "QuantityChange, AllocatedChange, OutstandingChange, CostBefore, CostAfter, UndoesMoveId, Note) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        QStringLiteral("MoveId")));
    if (!moveInsert)
        return failed(QStringLiteral("Recording the stock move"), error);
    // Empty text is stored as NULL, not as an empty string.
    const auto orNull = [](const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); };
    // The order must match the thirteen columns above. Zero ids become NULL, which keeps the
    // partial unique index on UndoesMoveId from treating 0 as one value shared by every move that
    // undoes nothing.
    const QVariant values[]{now(),
                            movedBy(),
                            move.kind,
                            orNull(move.partRef),
                            orNull(move.orderItemsId),
                            move.orderLineId ? QVariant(move.orderLineId) : QVariant(),
                            NumberText::asWritten(move.quantityChange),
                            NumberText::asWritten(move.allocatedChange),
                            NumberText::asWritten(move.outstandingChange),
                            move.costBefore,
                            move.costAfter,
                            move.undoesMoveId ? QVariant(move.undoesMoveId) : QVariant(),
                            orNull(move.note)};
    int affected = 0;
    QVariant returned;
    if (!moveInsert->write(values, int(std::size(values)), affected, &returned, error))
        return failed(QStringLiteral("Recording the stock move"), error);
    const qint64 moveId = returned.toLongLong();
    // The lines go in multi-row inserts of 64, 32, ... 1 rows: a receipt over 500 lines takes ten statements
    // (on a server, ten round trips) of at most seven kinds, each prepared once.
    constexpr int MostRowsPerInsert = 64;
    std::vector<QVariant> lineValues;
    // Each pass writes the largest power of two of rows that is at most 64 and no more than what
    // is left. For 500 lines that is seven inserts of 64 (448 rows), then one each of 32, 16 and
    // 4. Because only powers of two occur, at most seven distinct SQL texts are ever prepared.
    for (qsizetype done = 0; done < move.lines.size();) {
        int rows = MostRowsPerInsert;
        while (rows > move.lines.size() - done)
            rows /= 2;
        QStringList marks;
        for (int row = 0; row < rows; ++row)
            marks.append(QStringLiteral("(?, ?, ?, ?, ?)"));
        RowStatement* lineInsert = prepare(QStringLiteral("INSERT INTO StockMoveLines (MoveId, OrderLineId, "
                                                          "OutstandingChange, UnitValueBefore, UnitValueAfter) VALUES ") +
                                           marks.join(QStringLiteral(", ")));
        if (!lineInsert)
            return failed(QStringLiteral("Recording the order lines of the stock move"), error);
        // The buffer is reused across passes; clearing it keeps values from the previous pass from
        // being bound again.
        lineValues.clear();
        for (int row = 0; row < rows; ++row) {
            const StockMove::Line& line = move.lines.at(done + row);
            lineValues.push_back(moveId);
            lineValues.push_back(line.orderLineId);
            lineValues.push_back(NumberText::asWritten(line.outstandingChange));
            lineValues.push_back(line.unitValueBefore);
            lineValues.push_back(line.unitValueAfter);
        }
        // Five values per row, in the order of the column list above.
        if (!lineInsert->write(lineValues.data(), int(lineValues.size()), affected, nullptr, error))
            return failed(QStringLiteral("Recording the order lines of the stock move"), error);
        done += rows;
    }
    return moveId;
}

Result<std::optional<StockMove>> read(const QSqlDatabase& db, qint64 moveId) {
    const auto failed = [](const QSqlQuery& query) {
        return Status::failure(query.lastError().text(), EngineErrors::code(query.lastError()));
    };
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // A NULL OrderLineId or UndoesMoveId reads back as 0, the same "none" value record() turns
    // into NULL.
    query.prepare(QStringLiteral("SELECT Kind, PartRef, OrderItemsId, OrderLineId, QuantityChange, AllocatedChange, "
                                 "OutstandingChange, CostBefore, CostAfter, UndoesMoveId, Note FROM StockMoves "
                                 "WHERE MoveId = ?"));
    query.addBindValue(moveId);
    if (!query.exec())
        return failed(query);
    // Having no such move is a success with an empty optional, not a failure.
    if (!query.next())
        return std::optional<StockMove>();
    StockMove move;
    move.kind = query.value(0).toString();
    move.partRef = query.value(1).toString();
    move.orderItemsId = query.value(2).toString();
    move.orderLineId = query.value(3).toLongLong();
    move.quantityChange = query.value(4).toDouble();
    move.allocatedChange = query.value(5).toDouble();
    move.outstandingChange = query.value(6).toDouble();
    // A cost stays empty when the column is NULL, so an empty cost is not mistaken for a cost of
    // 0.
    move.costBefore = query.value(7).isNull() ? QVariant() : QVariant(query.value(7).toDouble());
    move.costAfter = query.value(8).isNull() ? QVariant() : QVariant(query.value(8).toDouble());
    move.undoesMoveId = query.value(9).toLongLong();
    move.note = query.value(10).toString();
    // Releases the first result set before the same query object is prepared again.
    query.finish();

    // Lines come back in OrderLineId order, not in the order record() wrote them.
    query.prepare(QStringLiteral("SELECT OrderLineId, OutstandingChange, UnitValueBefore, UnitValueAfter "
                                 "FROM StockMoveLines WHERE MoveId = ? ORDER BY OrderLineId"));
    query.addBindValue(moveId);
    if (!query.exec())
        return failed(query);
    const auto figure = [](const QVariant& value) { return value.isNull() ? QVariant() : QVariant(value.toDouble()); };
    while (query.next())
        move.lines.append({query.value(0).toLongLong(), query.value(1).toDouble(), figure(query.value(2)),
                           figure(query.value(3))});
    // A fetch that fails partway also ends next(), so the error is checked here to tell a failure
    // from the end of the rows.
    if (query.lastError().isValid())
        return failed(query);
    return std::optional<StockMove>(std::move(move));
}

Result<qint64> undoneBy(const QSqlDatabase& db, qint64 moveId) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT MoveId FROM StockMoves WHERE UndoesMoveId = ?"));
    query.addBindValue(moveId);
    if (!query.exec())
        return Status::failure(query.lastError().text(), EngineErrors::code(query.lastError()));
    // The unique index on UndoesMoveId allows at most one undoing move, so the first row is the
    // only one.
    return query.next() ? query.value(0).toLongLong() : qint64(0);
}

// Terms and values are appended in step, because the placeholders are positional and the values
// are bound in list order.
Result<Condition> condition(const QSqlDatabase& db, const Selection& selection) {
    const Engine& engine = Engine::of(db);
    Condition made;
    QStringList terms;
    if (!selection.partRef.isEmpty()) {
        // This uses the same case-blind expression as the StockMovesByTool index, so the lookup
        // can use that index.
        terms.append(QStringLiteral("%1 = %2").arg(engine.caseBlind(QStringLiteral("PartRef")), engine.caseBlindValue()));
        made.values.append(selection.partRef);
    }
    if (!selection.orderItemsId.isEmpty()) {
        terms.append(
            QStringLiteral("%1 = %2").arg(engine.caseBlind(QStringLiteral("OrderItemsId")), engine.caseBlindValue()));
        made.values.append(selection.orderItemsId);
    }
    if (!selection.movedFrom.isEmpty()) {
        terms.append(QStringLiteral("MovedAt >= ?"));
        made.values.append(selection.movedFrom);
    }
    if (!selection.movedBefore.isEmpty()) {
        terms.append(QStringLiteral("MovedAt < ?"));
        made.values.append(selection.movedBefore);
    }
    // Text comparison of the ISO stamps: when the start is at or after the end, the range is empty
    // and no query is run.
    if (!selection.movedFrom.isEmpty() && !selection.movedBefore.isEmpty() &&
        selection.movedFrom >= selection.movedBefore)
        made.matchesNothing = true;

    // The bounds query applies every term gathered so far, tool and order list included, so MIN
    // and MAX are taken over matching moves only.
    if ((!selection.movedFrom.isEmpty() || !selection.movedBefore.isEmpty()) && !made.matchesNothing) {
        // The moves of a range of times lie between two MoveIds; clocks of several computers may disagree a
        // little, so the bounds are read, not guessed from the times.
        QSqlQuery bounds(db);
        bounds.setForwardOnly(true);
        bool ready = bounds.prepare(QStringLiteral("SELECT MIN(MoveId), MAX(MoveId) FROM StockMoves WHERE %1")
                                        .arg(terms.join(QStringLiteral(" AND "))));
        for (const QVariant& value : std::as_const(made.values))
            bounds.addBindValue(value);
        if (!ready || !bounds.exec())
            return Status::failure(bounds.lastError().text(), EngineErrors::code(bounds.lastError()));
        // MIN is NULL when no row matches, and then the condition matches nothing.
        if (!bounds.next() || bounds.value(0).isNull()) {
            made.matchesNothing = true;
        } else {
            // The time terms stay in place next to the bounds: a move whose clock was off can fall
            // inside the MoveId range but outside the times, and it is still filtered out.
            terms.append(QStringLiteral("MoveId >= ?"));
            terms.append(QStringLiteral("MoveId <= ?"));
            made.values.append(bounds.value(0).toLongLong());
            made.values.append(bounds.value(1).toLongLong());
        }
    }
    // The where text is never empty, so list() can always append " AND …".
    made.where = terms.isEmpty() ? QStringLiteral("1 = 1") : terms.join(QStringLiteral(" AND "));
    return made;
}

Status list(const QSqlDatabase& db, const Condition& condition, qint64 below, int limit, bool withNotes,
            const std::function<bool(const Listed&)>& take) {
    QString where = condition.where;
    // Keyset paging: the caller passes the lowest MoveId of the previous page, and the next page
    // starts just below it.
    if (below > 0)
        where += QStringLiteral(" AND MoveId < ?");
    QString sql = QStringLiteral("SELECT MoveId, MovedAt, MovedBy, Kind, PartRef, OrderItemsId, QuantityChange, "
                                 "AllocatedChange, OutstandingChange, CostBefore, CostAfter%1 FROM StockMoves "
                                 "WHERE %2 ORDER BY MoveId DESC")
                      .arg(withNotes ? QStringLiteral(", UndoesMoveId, Note") : QString(), where);
    // A limit of 0 or less adds no LIMIT and reads every selected move.
    if (limit > 0)
        sql += QStringLiteral(" LIMIT %1").arg(limit);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const auto failed = [&query] {
        return Status::failure(query.lastError().text(), EngineErrors::code(query.lastError()));
    };
    if (!query.prepare(sql))
        return failed();
    // The condition's values are bound first and then below, matching the order of the
    // placeholders in the where text.
    for (const QVariant& value : condition.values)
        query.addBindValue(value);
    if (below > 0)
        query.addBindValue(below);
    if (!query.exec())
        return failed();
    const auto figure = [](const QVariant& value) { return value.isNull() ? QVariant() : QVariant(value.toDouble()); };
    // One Listed is reused for every row; without notes, undoesMoveId and note keep their
    // defaults.
    Listed move;
    while (query.next()) {
        move.moveId = query.value(0).toLongLong();
        move.movedAt = query.value(1).toString();
        move.movedBy = query.value(2).toString();
        move.kind = query.value(3).toString();
        move.partRef = query.value(4).toString();
        move.orderItemsId = query.value(5).toString();
        move.quantityChange = query.value(6).toDouble();
        move.allocatedChange = query.value(7).toDouble();
        move.outstandingChange = query.value(8).toDouble();
        move.costBefore = figure(query.value(9));
        move.costAfter = figure(query.value(10));
        if (withNotes) {
            // A server gives an empty number field as a typed empty value, which would read as 0.
            move.undoesMoveId = query.value(11).isNull() ? QVariant() : QVariant(query.value(11).toLongLong());
            move.note = query.value(12).toString();
        }
        // An early stop ends with success and skips the error check after the loop.
        if (!take(move))
            return Status::success();
    }
    if (query.lastError().isValid())
        return failed();
    return Status::success();
}

// Goes through the shared connection, so the historyKnown cache that ensure(db) keeps on it
// applies across calls.
Status ensure(const QString& path) {
    const Result<std::shared_ptr<OpenDatabases::OpenDatabase>> opened =
        OpenDatabases::open(path, DatabaseCheck::StoresSchema);
    if (!opened)
        return opened.status();
    return ensure((*opened)->database());
}

// Records on the shared connection, whose prepared inserts are then reused from one move to the
// next.
Result<qint64> record(const QString& path, StockMove move) {
    const Result<std::shared_ptr<OpenDatabases::OpenDatabase>> opened =
        OpenDatabases::open(path, DatabaseCheck::StoresSchema);
    if (!opened)
        return opened.status();
    return record((*opened)->database(), std::move(move));
}

QString movedBy() {
    // The first non-empty of USER, LOGNAME and USERNAME wins.
    for (const char* name : {"USER", "LOGNAME", "USERNAME"}) {
        const QString login = qEnvironmentVariable(name);
        if (!login.isEmpty())
            return login;
    }
#ifdef Q_OS_UNIX
    // Started without a login's environment (a service, a desktop file run by a bare session).
    if (const passwd* account = getpwuid(getuid()))
        return QString::fromLocal8Bit(account->pw_name);
#endif
    return QString();
}

double change(const QString& before, const QString& after) {
    const auto value = [](const QString& text) {
        // Blank text and text NumberText cannot read both count as 0.
        return text.trimmed().isEmpty() ? 0.0 : NumberText::toNumber(text).value_or(0.0);
    };
    // For example, before "0.1" and after "0.3" subtract to 0.19999999999999998, and asWritten
    // keeps the 15 significant digits the fields are written with, giving 0.2.
    return NumberText::asWritten(value(after) - value(before));
}

QVariant figureValue(const QString& text) {
    // Anything NumberText::toNumber cannot read gives an empty QVariant, the form used for an
    // empty cost.
    if (const std::optional<double> number = NumberText::toNumber(text))
        return *number;
    return QVariant();
}

} // namespace StockMoves
} // namespace Marrowick
