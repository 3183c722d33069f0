/*
 * Makes, finds and reads the three stock-count tables. exists asks the engine for each table's
 * layout. withCountTables gives a connection only when all three are there, so binOf and bins give
 * empty results on a database without them instead of failing. ensure creates the tables only
 * where the engine does not make the history with the stores; there a missing table is an error.
 * setBin replaces a tool's bin inside a transaction and carries it over to the open count's lines.
 * shownKind turns a count move's note into the kind the history shows.
 */
#include "db/CountTables.h"

#include "db/StoresDatabase.h"
#include "engine/Engine.h"
#include "engine/EngineErrors.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace Marrowick::StockCounts {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("StockCounts", text);
}

// The error joins the step's name with the driver's text and keeps the engine's error code for
// callers that check it.
Status failed(const QString& step, const QSqlQuery& query) {
    return Status::failure(QStringLiteral("%1 failed: %2").arg(step, query.lastError().text()),
                           EngineErrors::code(query.lastError()));
}

Result<QSqlDatabase> connectionTo(const QString& location) {
    return StoresDatabase::connection(location);
}

} // namespace

Result<bool> exists(const QSqlDatabase& db) {
    // A table with no columns counts as missing, and one missing table makes the whole set
    // missing. ensure then reruns every CREATE, whose IF NOT EXISTS leaves the tables already
    // there untouched.
    for (const char* table : {BinsTable, Table, LinesTable}) {
        const Result<Engine::Layout> layout = Engine::of(db).layout(db, QString::fromLatin1(table));
        if (!layout)
            return Status::failure(tr("Looking for the stock count tables failed: %1").arg(layout.error()));
        if (layout->columns.isEmpty())
            return false;
    }
    return true;
}

Result<std::optional<QSqlDatabase>> withCountTables(const QString& location) {
    const Result<QSqlDatabase> db = connectionTo(location);
    if (!db)
        return db.status();
    const Result<bool> there = exists(*db);
    if (!there)
        return there.status();
    return *there ? std::optional<QSqlDatabase>(*db) : std::nullopt;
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
        // Stops at the first failing statement. Tables made before it stay unless the caller's
        // transaction rolls back, as setBin's does.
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
    // Where the engine makes the history with the stores, this program does not create the tables
    // itself and reports which ones are expected.
    if (Engine::of(db).historyMadeWithStores())
        return Status::failure(
            tr("The stores database on the server has no stock count tables (%1, %2, %3); they "
               "are made with the stock history by the program's own copy")
                .arg(QString::fromLatin1(BinsTable), QString::fromLatin1(Table), QString::fromLatin1(LinesTable)));
    return createTables(db);
}

Result<QString> binOf(const QString& location, const QString& partRef) {
    const Result<std::optional<QSqlDatabase>> db = withCountTables(location);
    if (!db)
        return db.status();
    // Without the tables every tool reads as having no bin, the same as a tool without a row.
    if (!*db)
        return QString();
    const Engine& engine = Engine::of(**db);
    QSqlQuery query(**db);
    query.setForwardOnly(true);
    // Both sides are compared case-blind, as the unique index compares them, so "t1" finds the row
    // stored for "T1".
    query.prepare(QStringLiteral("SELECT Bin FROM ToolBins WHERE %1 = %2")
                      .arg(engine.caseBlind(QStringLiteral("PartRef")), engine.caseBlindValue()));
    query.addBindValue(partRef);
    if (!query.exec())
        return failed(tr("Reading the bin of the tool \"%1\"").arg(partRef), query);
    return query.next() ? query.value(0).toString() : QString();
}

Result<QHash<QString, QString>> bins(const QString& location) {
    const Result<std::optional<QSqlDatabase>> db = withCountTables(location);
    if (!db)
        return db.status();
    QHash<QString, QString> found;
    if (!*db)
        return found;
    QSqlQuery query(**db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT PartRef, Bin FROM ToolBins")))
        return failed(tr("Reading the tools' bins"), query);
    while (query.next())
        found.insert(query.value(0).toString().toCaseFolded(), query.value(1).toString());
    return found;
}

Status setBin(const QString& location, const QString& partRef, const QString& bin) {
    const Result<QSqlDatabase> db = connectionTo(location);
    if (!db)
        return db.status();
    return StoresDatabase::inTransaction(location, tr("Storing the bin of the tool \"%1\"").arg(partRef), [&]() {
        // ensure runs inside the transaction, so tables made here are rolled back with a failed
        // store.
        if (Status made = ensure(*db); !made)
            return made;
        const Engine& engine = Engine::of(*db);
        const QString same =
            QStringLiteral("%1 = %2").arg(engine.caseBlind(QStringLiteral("PartRef")), engine.caseBlindValue());
        QSqlQuery query(*db);
        // The old row is deleted and a new one inserted rather than updated. This way a tool
        // without a row gets one, and an empty bin leaves no row at all.
        query.prepare(QStringLiteral("DELETE FROM ToolBins WHERE ") + same);
        query.addBindValue(partRef);
        if (!query.exec())
            return failed(tr("Storing the bin"), query);
        // Blanks are trimmed, so a bin of "  " clears the tool's bin.
        const QString kept = bin.trimmed();
        if (!kept.isEmpty()) {
            query.prepare(QStringLiteral("INSERT INTO ToolBins (PartRef, Bin) VALUES (?, ?)"));
            query.addBindValue(partRef);
            query.addBindValue(kept);
            if (!query.exec())
                return failed(tr("Storing the bin"), query);
        }
        // The open count sorts and prints its lines by the bin the tool has now.
        query.prepare(QStringLiteral("UPDATE StockCountLines SET Bin = ? WHERE %1 AND CountId IN "
                                     "(SELECT CountId FROM StockCounts WHERE State = 'open')")
                          .arg(QStringLiteral("%1 = %2").arg(engine.caseBlind(QStringLiteral("PartRef")),
                                                             engine.caseBlindValue())));
        // Values bind in placeholder order, the Bin first and then the tool ID. An empty bin is
        // stored as NULL. Only lines of the open count change; posted and cancelled counts keep
        // the bin they had.
        query.addBindValue(kept.isEmpty() ? QVariant() : QVariant(kept));
        query.addBindValue(partRef);
        if (!query.exec())
            return failed(tr("Storing the bin"), query);
        return Status::success();
    });
}

// "stock count 12" gives MoveKind followed by " 12". A note without the prefix, or with text that
// is not a whole number after it ("stock count x", "stock count "), leaves numbered false and
// gives MoveKind alone.
QString shownKind(const QString& note) {
    const QString prefix = QStringLiteral("stock count ");
    bool numbered = false;
    const qint64 countId = note.startsWith(prefix) ? note.mid(prefix.size()).toLongLong(&numbered) : 0;
    return numbered ? QStringLiteral("%1 %2").arg(QString::fromLatin1(MoveKind)).arg(countId)
                    : QString::fromLatin1(MoveKind);
}

} // namespace Marrowick::StockCounts
