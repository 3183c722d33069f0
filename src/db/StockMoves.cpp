#include "db/StockMoves.h"

#include "db/EngineErrors.h"
#include "db/NumberText.h"
#include "db/StoresDatabase.h"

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

// A stock figure as a number; text that is no number (left by an old file) counts as 0.
const QString numberOf = QStringLiteral("CASE WHEN typeof(%1) IN ('integer', 'real') THEN %1 ELSE 0 END");

QString now() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

} // namespace

Result<bool> exists(const QSqlDatabase& db) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'StockMoves'")))
        return failed(QStringLiteral("Looking for the stock history"), query);
    return query.next();
}

Status ensure(const QSqlDatabase& db) {
    const Result<bool> there = exists(db);
    if (!there)
        return there.status();
    if (*there)
        return Status::success();
    const QStringList statements{
        QStringLiteral("CREATE TABLE StockMoves (MoveId INTEGER PRIMARY KEY AUTOINCREMENT, MovedAt TEXT NOT NULL, "
                       "MovedBy TEXT, Kind TEXT NOT NULL, PartRef TEXT, OrderItemsId TEXT, OrderLineId INTEGER, "
                       "QuantityChange REAL NOT NULL DEFAULT 0, AllocatedChange REAL NOT NULL DEFAULT 0, "
                       "OutstandingChange REAL NOT NULL DEFAULT 0, CostBefore REAL, CostAfter REAL, "
                       "UndoesMoveId INTEGER, Note TEXT)"),
        QStringLiteral("CREATE INDEX StockMovesByTool ON StockMoves (PartRef COLLATE NOCASE, MoveId)"),
        QStringLiteral("CREATE INDEX StockMovesByOrder ON StockMoves (OrderItemsId COLLATE NOCASE, MoveId)"),
        QStringLiteral("CREATE INDEX StockMovesByTime ON StockMoves (MovedAt)"),
        // A move is undone once at most, whoever tries at the same time.
        QStringLiteral("CREATE UNIQUE INDEX StockMovesUndone ON StockMoves (UndoesMoveId) "
                       "WHERE UndoesMoveId IS NOT NULL"),
        QStringLiteral("CREATE TABLE StockMoveLines (MoveId INTEGER NOT NULL, OrderLineId INTEGER NOT NULL, "
                       "OutstandingChange REAL NOT NULL DEFAULT 0, UnitValueBefore REAL, UnitValueAfter REAL, "
                       "PRIMARY KEY (MoveId, OrderLineId))"),
        QStringLiteral("CREATE TRIGGER StockMovesKept BEFORE UPDATE ON StockMoves "
                       "BEGIN SELECT RAISE(ABORT, 'the stock history is only ever added to'); END"),
        QStringLiteral("CREATE TRIGGER StockMovesNotDeleted BEFORE DELETE ON StockMoves "
                       "BEGIN SELECT RAISE(ABORT, 'the stock history is only ever added to'); END"),
        QStringLiteral("CREATE TRIGGER StockMoveLinesKept BEFORE UPDATE ON StockMoveLines "
                       "BEGIN SELECT RAISE(ABORT, 'the stock history is only ever added to'); END"),
        QStringLiteral("CREATE TRIGGER StockMoveLinesNotDeleted BEFORE DELETE ON StockMoveLines "
                       "BEGIN SELECT RAISE(ABORT, 'the stock history is only ever added to'); END"),
    };
    QSqlQuery query(db);
    for (const QString& statement : statements) {
        if (!query.exec(statement))
            return failed(QStringLiteral("Creating the stock history"), query);
    }
    // Every tool's figures as they stand, and what its order lines still wait for.
    if (!query.prepare(
            QStringLiteral("INSERT INTO StockMoves (MovedAt, MovedBy, Kind, PartRef, QuantityChange, AllocatedChange, "
                           "OutstandingChange, CostBefore, CostAfter) "
                           "SELECT ?, ?, ?, t.PartRef, %1, %2, IFNULL(o.Outstanding, 0), %3, %3 FROM Tools t "
                           "LEFT JOIN (SELECT PartRef, SUM(%4) AS Outstanding FROM OrderItems GROUP BY PartRef) o "
                           "ON o.PartRef = t.PartRef ORDER BY t.rowid")
                .arg(numberOf.arg(QStringLiteral("t.Quantity")), numberOf.arg(QStringLiteral("t.AllocatedQty")),
                     QStringLiteral("CASE WHEN typeof(t.CostEach) IN ('integer', 'real') THEN t.CostEach END"),
                     numberOf.arg(QStringLiteral("OutstandingQuantity")))))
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
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral(
            "INSERT INTO StockMoves (MovedAt, MovedBy, Kind, PartRef, OrderItemsId, OrderLineId, QuantityChange, "
            "AllocatedChange, OutstandingChange, CostBefore, CostAfter, UndoesMoveId, Note) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
        return failed(QStringLiteral("Recording the stock move"), query);
    const auto orNull = [](const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); };
    query.addBindValue(now());
    query.addBindValue(movedBy());
    query.addBindValue(move.kind);
    query.addBindValue(orNull(move.partRef));
    query.addBindValue(orNull(move.orderItemsId));
    query.addBindValue(move.orderLineId ? QVariant(move.orderLineId) : QVariant());
    query.addBindValue(NumberText::asWritten(move.quantityChange));
    query.addBindValue(NumberText::asWritten(move.allocatedChange));
    query.addBindValue(NumberText::asWritten(move.outstandingChange));
    query.addBindValue(move.costBefore);
    query.addBindValue(move.costAfter);
    query.addBindValue(move.undoesMoveId ? QVariant(move.undoesMoveId) : QVariant());
    query.addBindValue(orNull(move.note));
    if (!query.exec())
        return failed(QStringLiteral("Recording the stock move"), query);
    const qint64 moveId = query.lastInsertId().toLongLong();
    if (!move.lines.isEmpty()) {
        if (!query.prepare(QStringLiteral("INSERT INTO StockMoveLines (MoveId, OrderLineId, OutstandingChange, "
                                          "UnitValueBefore, UnitValueAfter) VALUES (?, ?, ?, ?, ?)")))
            return failed(QStringLiteral("Recording the order lines of the stock move"), query);
        for (const StockMove::Line& line : move.lines) {
            query.bindValue(0, moveId);
            query.bindValue(1, line.orderLineId);
            query.bindValue(2, NumberText::asWritten(line.outstandingChange));
            query.bindValue(3, line.unitValueBefore);
            query.bindValue(4, line.unitValueAfter);
            if (!query.exec())
                return failed(QStringLiteral("Recording the order lines of the stock move"), query);
        }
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
