#include "db/StockMoves.h"

#include "engine/EngineErrors.h"
#include "db/DatabaseFiles.h"
#include "db/NumberText.h"
#include "db/StoresDatabase.h"
#include "engine/Engine.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace Marrowick {

bool StockMove::changesNothing() const {
    return quantityChange == 0 && allocatedChange == 0 && outstandingChange == 0 && costBefore == costAfter &&
           lines.isEmpty() && undoesMoveId == 0;
}

namespace StockMoves {

namespace {

Status failed(const QString& step, const QSqlQuery& query) {
    return Status::failure(QStringLiteral("%1 failed: %2").arg(step, query.lastError().text()),
                           EngineErrors::code(query.lastError()));
}

QString now() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

} // namespace

Result<bool> exists(const QSqlDatabase& db) {
    const Result<Engine::Layout> layout = Engine::of(db).layout(db, QString::fromLatin1(Table));
    if (!layout)
        return Status::failure(QStringLiteral("Looking for the stock history failed: %1").arg(layout.error()));
    return !layout->columns.isEmpty();
}

Status ensure(const QSqlDatabase& db) {
    const std::shared_ptr<DatabaseFiles::OpenFile> shared = DatabaseFiles::byConnection(db.connectionName());
    if (shared && shared->historyKnown)
        return Status::success();
    const Result<bool> there = exists(db);
    if (!there)
        return there.status();
    if (*there) {
        // A server's history is made with its stores tables and never by a booking, so no rollback can take
        // it away again; on a file a rolled-back first booking takes the new tables with it.
        if (shared && shared->engine->onServer())
            shared->historyKnown = true;
        return Status::success();
    }
    // Nothing is created on a server unasked: its stores database gets its history when it is made.
    if (Engine::of(db).onServer())
        return Status::failure(QStringLiteral("The stores database on the server has no stock history (table %1); "
                                              "it is made with the stores tables by the program's own copy")
                                   .arg(QString::fromLatin1(Table)));
    return create(db);
}

Status create(const QSqlDatabase& db) {
    if (Status tables = createTables(db); !tables)
        return tables;
    return bringAcross(db);
}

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
    statements += engine.appendOnly(QString::fromLatin1(Table), kept);
    statements += engine.appendOnly(QString::fromLatin1(LinesTable), kept);
    QSqlQuery query(db);
    for (const QString& statement : statements) {
        if (!query.exec(statement))
            return failed(QStringLiteral("Creating the stock history"), query);
    }
    return Status::success();
}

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
    query.addBindValue(now());
    query.addBindValue(movedBy());
    query.addBindValue(QString::fromLatin1(Kind::BroughtAcross));
    if (!query.exec())
        return failed(QStringLiteral("Bringing the tools across into the stock history"), query);
    return Status::success();
}

Result<qint64> record(const QSqlDatabase& db, StockMove move) {
    if (move.changesNothing())
        return qint64(0);
    // On the shared connection the two inserts are prepared once for every move.
    const std::shared_ptr<DatabaseFiles::OpenFile> shared = DatabaseFiles::byConnection(db.connectionName());
    QSqlQuery own(db);
    const auto prepare = [&](const QString& sql) -> QSqlQuery* {
        if (shared) {
            QSqlError error;
            QSqlQuery* kept = shared->prepared(sql, error);
            if (!kept)
                own.prepare(sql); // gives own the engine's refusal to report
            return kept;
        }
        return own.prepare(sql) ? &own : nullptr;
    };
    QSqlQuery* moveInsert = prepare(QStringLiteral(
        "INSERT INTO StockMoves (MovedAt, MovedBy, Kind, PartRef, OrderItemsId, OrderLineId, QuantityChange, "
        "AllocatedChange, OutstandingChange, CostBefore, CostAfter, UndoesMoveId, Note) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING MoveId"));
    if (!moveInsert)
        return failed(QStringLiteral("Recording the stock move"), own);
    QSqlQuery& query = *moveInsert;
    const auto orNull = [](const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); };
    const QVariantList values{now(),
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
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec() || !query.next()) {
        const Status refused = failed(QStringLiteral("Recording the stock move"), query);
        query.finish();
        return refused;
    }
    const qint64 moveId = query.value(0).toLongLong();
    query.finish();
    if (!move.lines.isEmpty()) {
        QSqlQuery* lineInsert = prepare(QStringLiteral("INSERT INTO StockMoveLines (MoveId, OrderLineId, "
                                                       "OutstandingChange, UnitValueBefore, UnitValueAfter) "
                                                       "VALUES (?, ?, ?, ?, ?)"));
        if (!lineInsert)
            return failed(QStringLiteral("Recording the order lines of the stock move"), own);
        QSqlQuery& lines = *lineInsert;
        for (const StockMove::Line& line : move.lines) {
            lines.bindValue(0, moveId);
            lines.bindValue(1, line.orderLineId);
            lines.bindValue(2, NumberText::asWritten(line.outstandingChange));
            lines.bindValue(3, line.unitValueBefore);
            lines.bindValue(4, line.unitValueAfter);
            if (!lines.exec()) {
                const Status refused = failed(QStringLiteral("Recording the order lines of the stock move"), lines);
                lines.finish();
                return refused;
            }
        }
        lines.finish();
    }
    return moveId;
}

Status ensure(const QString& path) {
    const Result<QSqlDatabase> db = StoresDatabase::connection(path);
    if (!db)
        return db.status();
    return ensure(*db);
}

Result<qint64> record(const QString& path, StockMove move) {
    const Result<QSqlDatabase> db = StoresDatabase::connection(path);
    if (!db)
        return db.status();
    return record(*db, std::move(move));
}

QString movedBy() {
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
        return text.trimmed().isEmpty() ? 0.0 : NumberText::toNumber(text).value_or(0.0);
    };
    return NumberText::asWritten(value(after) - value(before));
}

QVariant figureValue(const QString& text) {
    if (const std::optional<double> number = NumberText::toNumber(text))
        return *number;
    return QVariant();
}

} // namespace StockMoves
} // namespace Marrowick
