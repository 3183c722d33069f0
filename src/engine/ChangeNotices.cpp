/*
 * Builds the SQL by which programs sharing a stores database learn of each other's changes, and
 * reads back what it yields. On a server, announceChanges gives a statement-level trigger that
 * calls pg_notify, and read() splits each payload "table sender" back apart. On a file,
 * countChanges installs lasting triggers that bump one row per table in TableChanges, and
 * countOwnChanges adds temporary triggers on one connection that bump a temp copy.
 * changesElsewhere subtracts the temp copy from the file's counts, so it gives a difference only
 * on a connection that ran countOwnChanges after the file began counting.
 */
#include "engine/ChangeNotices.h"

#include "engine/Engine.h"
#include "engine/EngineErrors.h"
#include "engine/SqlText.h"

#include <QSet>
#include <algorithm>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace Marrowick {

QString ChangeNotices::channel() {
    return QStringLiteral("marrowick_stores");
}

QStringList ChangeNotices::announceChanges(const Engine& engine, const QString& table) {
    if (!engine.onServer())
        return {};
    // One announcement per statement, not per row: a listener only needs to know that the table changed.
    // The server sends it when the transaction commits, and not at all when it rolls back.
    return {QStringLiteral("CREATE OR REPLACE FUNCTION marrowick_announce_change() RETURNS trigger "
                           "LANGUAGE plpgsql AS $body$ BEGIN PERFORM pg_notify(%1, TG_ARGV[0] || ' ' || "
                           "coalesce(current_setting('marrowick.sender', true), '')); RETURN NULL; END $body$")
                .arg(SqlText::textLiteral(channel())),
            QStringLiteral("CREATE TRIGGER %1 AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON %2 FOR EACH STATEMENT "
                           "EXECUTE FUNCTION marrowick_announce_change(%3)")
                .arg(SqlText::quotedName(table + QStringLiteral("Announced")), SqlText::quotedName(table), SqlText::textLiteral(table))};
}

// Examples: "Tools" with no space gives own = fromThisConnection. "Tools abc" with ownMark "abc"
// gives own = true. "Tools " with an empty sender gives own = false, even when fromThisConnection
// is true.
ChangeNotices::Notice ChangeNotices::read(const QString& payload, bool fromThisConnection, const QString& ownMark) {
    const qsizetype space = payload.indexOf(QLatin1Char(' '));
    if (space < 0)
        return {payload, fromThisConnection};
    const QString sender = payload.mid(space + 1);
    return {payload.left(space), !sender.isEmpty() && sender == ownMark};
}

namespace {

// Where a file keeps its counts, and where a connection keeps its own.
constexpr const char* Counts = "TableChanges";
constexpr const char* OwnCounts = "OwnTableChanges";

// Each name serves twice: upper-cased as the SQL event, and as the suffix of the trigger's name.
const char* const Events[] = {"Insert", "Update", "Delete"};

Status failed(const QSqlQuery& query) {
    return Status::failure(query.lastError().text(), EngineErrors::code(query.lastError()));
}

// The triggers that count every row changed in table into counts, named after the table with mark.
QStringList countingTriggers(const QString& table, const QString& counts, const QString& mark, bool temporary) {
    QStringList statements;
    for (const char* event : Events) {
        statements.append(QStringLiteral("CREATE %1TRIGGER IF NOT EXISTS %2 AFTER %3 ON %4 BEGIN UPDATE %5 "
                                         "SET Changes = Changes + 1 WHERE TableName = %6; END")
                              .arg(temporary ? QStringLiteral("TEMP ") : QString(),
                                   SqlText::quotedName(table + mark + QLatin1String(event)),
                                   QString::fromLatin1(event).toUpper(), SqlText::quotedName(table),
                                   counts, SqlText::textLiteral(table)));
    }
    return statements;
}

// COLLATE NOCASE on the key makes "tools" and "Tools" one row.
QString makeCountsTable(const char* name, const char* schema) {
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1.%2 (TableName TEXT PRIMARY KEY COLLATE NOCASE, "
                          "Changes INTEGER NOT NULL DEFAULT 0) WITHOUT ROWID")
        .arg(QLatin1String(schema), QLatin1String(name));
}

// Collects the first column of every row; a failed query returns its error instead.
Result<QStringList> names(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(sql))
        return failed(query);
    QStringList found;
    while (query.next())
        found.append(query.value(0).toString());
    return found;
}

Status runAll(QSqlQuery& query, const QStringList& statements) {
    for (const QString& statement : statements) {
        if (!query.exec(statement))
            return failed(query);
    }
    return Status::success();
}

} // namespace

QString ChangeNotices::countsTable() {
    return QString::fromLatin1(Counts);
}

Status ChangeNotices::countChanges(const QSqlDatabase& db, const QStringList& tables) {
    if (Engine::of(db).onServer())
        return Status::success();
    const Result<QStringList> present =
        names(db, QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'table'"));
    if (!present)
        return present.status();
    const Result<QStringList> triggers =
        names(db, QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'trigger'"));
    if (!triggers)
        return triggers.status();
    // Lower-cased so that the lookup below, which lower-cases as well, ignores case as SQLite's
    // names do.
    QSet<QString> made;
    for (const QString& trigger : *triggers)
        made.insert(trigger.toLower());

    QStringList statements;
    for (const QString& table : tables) {
        // The counts are kept under the table's name as the program spells it; the file's own spelling
        // is what the triggers are made on.
        const auto found = std::find_if(present->begin(), present->end(), [&](const QString& name) {
            return name.compare(table, Qt::CaseInsensitive) == 0;
        });
        // Returns before anything is run, so even tables already gathered in statements get no
        // triggers.
        if (found == present->end())
            return Status::success();
        // A table is done only when all three of its triggers exist. If any one is missing, its
        // statements are queued again, and IF NOT EXISTS skips the triggers already there.
        bool counted = true;
        for (const char* event : Events)
            counted = counted && made.contains((table + QLatin1String("ChangedBy") + QLatin1String(event)).toLower());
        if (counted)
            continue;
        statements.append(QStringLiteral("INSERT OR IGNORE INTO main.%1 (TableName) VALUES (%2)")
                              .arg(QLatin1String(Counts), SqlText::textLiteral(table)));
        statements += countingTriggers(table, QLatin1String(Counts), QStringLiteral("ChangedBy"), false);
    }
    if (statements.isEmpty())
        return Status::success();
    // The counts table must exist before the INSERT OR IGNORE statements that follow it in the
    // same transaction.
    statements.prepend(makeCountsTable(Counts, "main"));

    QSqlQuery query(db);
    // BEGIN IMMEDIATE takes the write lock before any statement runs, so a second program doing
    // the same waits on the busy timeout or fails here without having changed anything.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return failed(query);
    Status done = runAll(query, statements);
    if (done && !query.exec(QStringLiteral("COMMIT")))
        done = failed(query);
    // The result of ROLLBACK is ignored; the earlier failure is what is reported.
    if (!done)
        query.exec(QStringLiteral("ROLLBACK"));
    return done;
}

Status ChangeNotices::countOwnChanges(const QSqlDatabase& db) {
    if (Engine::of(db).onServer())
        return Status::success();
    const Result<QStringList> counted = names(
        db, QStringLiteral("SELECT TableName FROM main.%1 WHERE EXISTS (SELECT 1 FROM main.sqlite_master "
                           "WHERE type = 'table' AND name = %2)")
                .arg(QLatin1String(Counts), SqlText::textLiteral(QLatin1String(Counts))));
    // A file that counts nothing: nothing to count apart.
    if (!counted)
        return Status::success();
    // The temp schema belongs to this connection alone: its counts start at zero here and vanish
    // when the connection closes, and TEMP triggers count only this connection's writes.
    QStringList statements{makeCountsTable(OwnCounts, "temp")};
    for (const QString& table : *counted) {
        statements.append(QStringLiteral("INSERT OR IGNORE INTO temp.%1 (TableName) VALUES (%2)")
                              .arg(QLatin1String(OwnCounts), SqlText::textLiteral(table)));
        statements += countingTriggers(table, QLatin1String(OwnCounts), QStringLiteral("ChangedHereBy"), true);
    }
    QSqlQuery query(db);
    return runAll(query, statements);
}

// Example: TableChanges has Tools = 12 and OwnTableChanges has Tools = 5, giving Tools: 7. Own
// counts move only with this connection's writes, so the difference grows only when others store
// changes.
Result<QHash<QString, qint64>> ChangeNotices::changesElsewhere(const QSqlDatabase& db) {
    QHash<QString, qint64> changes;
    if (Engine::of(db).onServer())
        return changes;
    const Result<QStringList> kept = names(
        db, QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'table' AND name = %1 "
                           "UNION ALL SELECT name FROM temp.sqlite_master WHERE type = 'table' AND name = %2")
                .arg(SqlText::textLiteral(QLatin1String(Counts)), SqlText::textLiteral(QLatin1String(OwnCounts))));
    if (!kept)
        return kept.status();
    // Each name can match at most once in its own schema, so fewer than two rows means one of the
    // two tables is missing.
    if (kept->size() < 2)
        return changes;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT c.TableName, c.Changes - COALESCE(o.Changes, 0), o.TableName IS NULL "
                                   "FROM main.%1 c LEFT JOIN temp.%2 o ON o.TableName = c.TableName")
                        .arg(QLatin1String(Counts), QLatin1String(OwnCounts))))
        return failed(query);
    while (query.next()) {
        // A table counted since this connection began counting its own: others' changes cannot be told.
        if (query.value(2).toBool())
            return QHash<QString, qint64>();
        changes.insert(query.value(0).toString(), query.value(1).toLongLong());
    }
    return changes;
}

} // namespace Marrowick
