#include "db/CountTables.h"

#include "engine/Engine.h"
#include "engine/EngineErrors.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace Marrowick::StockCounts {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("StockCounts", text);
}

Status failed(const QString& step, const QSqlQuery& query) {
    return Status::failure(QStringLiteral("%1 failed: %2").arg(step, query.lastError().text()),
                           EngineErrors::code(query.lastError()));
}

} // namespace

Result<bool> exists(const QSqlDatabase& db) {
    for (const char* table : {BinsTable, Table, LinesTable}) {
        const Result<Engine::Layout> layout = Engine::of(db).layout(db, QString::fromLatin1(table));
        if (!layout)
            return Status::failure(tr("Looking for the stock count tables failed: %1").arg(layout.error()));
        if (layout->columns.isEmpty())
            return false;
    }
    return true;
}

Status createTables(const QSqlDatabase& db) {
    const Engine& engine = Engine::of(db);
    const QString text = engine.textType();
    const QString number = engine.numberType();
    const QStringList statements{
        QStringLiteral("CREATE TABLE IF NOT EXISTS ToolBins (PartRef %1 NOT NULL, Bin %1)").arg(text),
        // One bin per tool, its ID compared as the Tools index compares it.
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ToolBinsByTool ON ToolBins (%1)")
            .arg(engine.caseBlind(QStringLiteral("PartRef"))),
        QStringLiteral("CREATE TABLE IF NOT EXISTS StockCounts (CountId %1, StartedAt %2 NOT NULL, StartedBy %2, "
                       "Filter %2, State %2 NOT NULL, PostedAt %2, PostedBy %2)")
            .arg(engine.counterColumn(), text),
        // One count is open at most, whichever program starts one.
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS StockCountsOpen ON StockCounts (State) "
                       "WHERE State = 'open'"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS StockCountLines (CountId bigint NOT NULL, PartRef %1 NOT NULL, "
                       "Bin %1, Expected %2 NOT NULL, Counted %2, CountedAt %1, CountedBy %1, MoveId bigint, "
                       "PRIMARY KEY (CountId, PartRef))")
            .arg(text, number),
        QStringLiteral("CREATE INDEX IF NOT EXISTS StockCountLinesByTool ON StockCountLines (CountId, %1)")
            .arg(engine.caseBlind(QStringLiteral("PartRef"))),
    };
    QSqlQuery query(db);
    for (const QString& statement : statements) {
        if (!query.exec(statement))
            return failed(tr("Creating the stock count tables"), query);
    }
    return Status::success();
}

Status ensure(const QSqlDatabase& db) {
    const Result<bool> there = exists(db);
    if (!there)
        return there.status();
    if (*there)
        return Status::success();
    if (Engine::of(db).historyMadeWithStores())
        return Status::failure(
            tr("The stores database on the server has no stock count tables (%1, %2, %3); they "
               "are made with the stock history by the program's own copy")
                .arg(QString::fromLatin1(BinsTable), QString::fromLatin1(Table), QString::fromLatin1(LinesTable)));
    return createTables(db);
}

} // namespace Marrowick::StockCounts
