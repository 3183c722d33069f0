/*
 * Rebuilds a file's tables so that their record ids are counted, and reads or moves the counter
 * behind those ids, on a file or on a server. makeLasting looks each table up through fileTable,
 * then rebuilds those with no rowid column of their own through rebuildAll and rebuild, all inside
 * one write transaction. lasting tells whether a file table's definition already counts its ids
 * (it holds AUTOINCREMENT). highestGiven reads the highest id a table has ever used, and
 * giveNextAbove moves the counter so that the next id lies above a given value. On a server every
 * table counts as lasting, and the column's sequence does the counting.
 */
#include "engine/RecordIds.h"

#include "engine/Engine.h"
#include "engine/EngineErrors.h"
#include "engine/SqlText.h"

#include <QSqlError>
#include <QSqlQuery>

namespace Marrowick::RecordIds {

namespace {

Status failed(const QSqlQuery& query) {
    return Status::failure(query.lastError().text(), EngineErrors::code(query.lastError()));
}

// The table's own name from the name the SQL gives it.
QString plainName(const QString& sqlName) {
    // The size check keeps a lone quote from counting as both ends; inner doubled quotes are
    // undone, so the SQL name "A""B" gives A"B.
    if (sqlName.size() >= 2 && sqlName.startsWith(QLatin1Char('"')) && sqlName.endsWith(QLatin1Char('"')))
        return sqlName.mid(1, sqlName.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return sqlName;
}

// A file's table as its schema records it.
struct FileTable {
    QString name; // as the file spells it
    QString sql;
    bool hasIdColumn = false; // a column of its own named rowid: the lasting id, or one we cannot replace
};

// A table the file does not hold gives a FileTable with an empty name rather than a failure; both
// the table lookup and the test for a column named rowid ignore case.
Result<FileTable> fileTable(const QSqlDatabase& db, const QString& table) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral(
        "SELECT m.name, m.sql, EXISTS (SELECT 1 FROM pragma_table_info(m.name) WHERE name = 'rowid' COLLATE NOCASE) "
        "FROM sqlite_master m WHERE m.type = 'table' AND m.name = ? COLLATE NOCASE"));
    query.addBindValue(table);
    if (!query.exec())
        return failed(query);
    if (!query.next())
        return FileTable{};
    return FileTable{query.value(0).toString(), query.value(1).toString(), query.value(2).toBool()};
}

// Rebuilds one table with a lasting record id, by the steps the engine's documentation gives for changing a
// table's definition: a new table, the rows copied with their ids, the old one dropped, the new one renamed,
// the indexes and triggers made again as they were.
Status rebuild(QSqlQuery& query, const FileTable& table) {
    // The fields are the text between the first opening bracket and the last closing one; what
    // follows the last one holds the table options, such as WITHOUT ROWID, which are carried over
    // unchanged.
    const int open = int(table.sql.indexOf(QLatin1Char('(')));
    const int close = int(table.sql.lastIndexOf(QLatin1Char(')')));
    if (open < 0 || close < open)
        return Status::failure(QStringLiteral("the definition of the table %1 cannot be read").arg(table.name));
    const QString fields = table.sql.mid(open + 1, close - open - 1);
    const QString options = table.sql.mid(close + 1);
    if (options.contains(QLatin1String("WITHOUT"), Qt::CaseInsensitive))
        return Status::success(); // no rowid to keep

    QStringList columns;
    if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(SqlText::quotedName(table.name))))
        return failed(query);
    while (query.next())
        columns.append(SqlText::quotedName(query.value(1).toString()));
    QStringList others;
    // Automatic indexes have no sql and are left out; they come back with the constraints in the
    // field text. Indexes come before triggers, each kind in the order it was made.
    query.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type IN ('index', 'trigger') AND tbl_name = ? "
                                 "AND sql IS NOT NULL ORDER BY type, rowid"));
    query.addBindValue(table.name);
    if (!query.exec())
        return failed(query);
    while (query.next())
        others.append(query.value(0).toString());
    query.finish();

    // The new table's name is the old one with a prefix, so Tools is built as
    // marrowick_lasting_Tools.
    const QString building = SqlText::quotedName(QStringLiteral("marrowick_lasting_") + table.name);
    const QString quoted = SqlText::quotedName(table.name);
    const QString list = columns.join(QStringLiteral(", "));
    // The id column comes first, then the old fields. Rows are copied with their rowid, so every
    // record keeps its id. DROP TABLE takes the old indexes and triggers with it, so they are made
    // again only after the rename, when the table name in their statements points at the new
    // table.
    QStringList statements{
        QStringLiteral("CREATE TABLE %1 (%2, %3)%4").arg(building, Engine::file().recordIdColumn(), fields, options),
        QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT rowid, %2 FROM %3 ORDER BY rowid")
            .arg(building, list, quoted),
        QStringLiteral("DROP TABLE %1").arg(quoted),
        QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(building, quoted)};
    statements.append(others);
    for (const QString& statement : statements) {
        if (!query.exec(statement))
            return failed(query);
    }
    return Status::success();
}

// Stops at the first table that fails and returns that failure; the caller then rolls back the
// tables rebuilt before it.
Status rebuildAll(QSqlQuery& query, const QList<FileTable>& tables) {
    for (const FileTable& table : tables) {
        if (Status rebuilt = rebuild(query, table); !rebuilt)
            return rebuilt;
    }
    return Status::success();
}

} // namespace

Status makeLasting(const QSqlDatabase& db, const QStringList& tables) {
    if (Engine::of(db).onServer())
        return Status::success();
    QList<FileTable> toRebuild;
    for (const QString& name : tables) {
        const Result<FileTable> table = fileTable(db, name);
        if (!table)
            return table.status();
        // A name the file does not hold ends the call with success before anything is rebuilt,
        // even when other names were found.
        if (table->name.isEmpty())
            return Status::success();
        // A table with a column of its own named rowid is left as it is.
        if (!table->hasIdColumn)
            toRebuild.append(*table);
    }
    if (toRebuild.isEmpty())
        return Status::success();

    QSqlQuery query(db);
    // The renamed table takes the old one's place in the triggers and views that name it, as they stand.
    if (!query.exec(QStringLiteral("PRAGMA legacy_alter_table = ON")))
        return failed(query);
    Status done = query.exec(QStringLiteral("BEGIN IMMEDIATE")) ? rebuildAll(query, toRebuild) : failed(query);
    if (done && !query.exec(QStringLiteral("COMMIT")))
        done = failed(query);
    if (!done)
        query.exec(QStringLiteral("ROLLBACK"));
    query.exec(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
    if (!done)
        return Status::failure(QStringLiteral("its records cannot be given lasting ids: %1").arg(done.error()),
                               done.code());
    return Status::success();
}

Result<bool> lasting(const QSqlDatabase& db, const QString& table) {
    if (Engine::of(db).onServer())
        return true;
    const Result<FileTable> found = fileTable(db, table);
    if (!found)
        return found.status();
    // A table that is not found has empty sql, so it reads as not lasting.
    return found->sql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
}

Result<qint64> highestGiven(const QSqlDatabase& db, const QString& sqlName, const QString& idColumn) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (Engine::of(db).onServer()) {
        // pg_sequence_last_value is null for a sequence not used yet, and that counts as 0. For
        // example, a sequence at 57 over rows up to 40 gives 57.
        query.prepare(
            QStringLiteral("SELECT GREATEST(COALESCE(pg_sequence_last_value(pg_get_serial_sequence(?, ?)), 0), "
                           "COALESCE((SELECT MAX(%1) FROM %2), 0))")
                .arg(idColumn, sqlName));
        query.addBindValue(sqlName);
        query.addBindValue(idColumn.toLower()); // an unquoted name, as the server spells it
    } else {
        // The counters' table exists once a table with a lasting id was made.
        if (!query.exec(QStringLiteral("SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence')")) ||
            !query.next())
            return failed(query);
        const bool counters = query.value(0).toBool();
        query.finish();
        // The counter outlives deleted rows: a seq of 57 over rows up to 40 gives 57. Without the
        // counters' table, only the rows count.
        query.prepare(counters ? QStringLiteral("SELECT MAX(COALESCE((SELECT MAX(%1) FROM %2), 0), COALESCE((SELECT "
                                                "seq FROM sqlite_sequence WHERE name = ? COLLATE NOCASE), 0))")
                                     .arg(idColumn, sqlName)
                               : QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2").arg(idColumn, sqlName));
        if (counters)
            query.addBindValue(plainName(sqlName));
    }
    if (!query.exec() || !query.next())
        return failed(query);
    return query.value(0).toLongLong();
}

Status giveNextAbove(const QSqlDatabase& db, const QString& sqlName, const QString& idColumn, qint64 highest) {
    QSqlQuery query(db);
    if (Engine::of(db).onServer()) {
        // With false, setval makes the next id the value itself: a highest of 100 over rows up to
        // 120 makes 121 the next id.
        query.prepare(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), "
                                     "GREATEST(?, COALESCE((SELECT MAX(%1) FROM %2), 0)) + 1, false)")
                          .arg(idColumn, sqlName));
        query.addBindValue(sqlName);
        query.addBindValue(idColumn.toLower()); // an unquoted name, as the server spells it
        query.addBindValue(highest);
        return query.exec() ? Status::success() : failed(query);
    }
    const Result<bool> counted = lasting(db, plainName(sqlName));
    if (!counted)
        return counted.status();
    if (!*counted)
        return Status::success(); // its ids are not counted: nothing to move
    // The engine gives a counted table the next id above both seq and the highest rowid, and seq
    // only rises here. For example, a highest of 100, rows up to 120 and a seq of 90 set seq to
    // 120.
    const QString highestHeld = QStringLiteral("MAX(?, COALESCE((SELECT MAX(%1) FROM %2), 0))").arg(idColumn, sqlName);
    query.prepare(
        QStringLiteral("UPDATE sqlite_sequence SET seq = MAX(seq, %1) WHERE name = ? COLLATE NOCASE").arg(highestHeld));
    query.addBindValue(highest);
    query.addBindValue(plainName(sqlName));
    if (!query.exec())
        return failed(query);
    // No row is changed when the table has no counter entry yet, as before its first insert; then
    // one is added. The insert binds name before highest, matching where its placeholders stand.
    if (query.numRowsAffected() > 0)
        return Status::success();
    query.prepare(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, %1)").arg(highestHeld));
    query.addBindValue(plainName(sqlName));
    query.addBindValue(highest);
    return query.exec() ? Status::success() : failed(query);
}

} // namespace Marrowick::RecordIds
