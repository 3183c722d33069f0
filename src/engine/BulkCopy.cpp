/*
 * Issues the statements of a bulk copy that differ between a server and a file: each function asks
 * Engine::of whether the connection is on a server and picks that engine's SQL, running it through
 * run(). beginFastWrite and endFastWrite are a pair on the same target connection: on a file, the
 * first turns the journal and syncing off before the transaction begins, and the second commits
 * and then restores the journal.
 */
#include "engine/BulkCopy.h"

#include "engine/Engine.h"
#include "engine/EngineErrors.h"

#include <QSqlError>
#include <QSqlQuery>

namespace Marrowick::BulkCopy {

namespace {

Status run(const QSqlDatabase& db, const QStringList& statements) {
    QSqlQuery query(db);
    for (const QString& statement : statements) {
        if (!query.exec(statement))
            return Status::failure(query.lastError().text(), EngineErrors::code(query.lastError()));
    }
    return Status::success();
}

} // namespace

Status beginReading(const QSqlDatabase& source) {
    return run(source,
               {Engine::of(source).onServer() ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY")
                                              : QStringLiteral("BEGIN")});
}

Status beginFastWrite(const QSqlDatabase& target) {
    if (Engine::of(target).onServer())
        return run(target, {QStringLiteral("BEGIN")});
    return run(target, {QStringLiteral("PRAGMA synchronous = OFF"), QStringLiteral("PRAGMA journal_mode = OFF"),
                        QStringLiteral("BEGIN")});
}

Status endFastWrite(const QSqlDatabase& target) {
    if (Engine::of(target).onServer())
        return run(target, {QStringLiteral("COMMIT")});
    // The journal mode goes back to DELETE only after COMMIT, outside the transaction.
    return run(target, {QStringLiteral("COMMIT"), QStringLiteral("PRAGMA journal_mode = DELETE")});
}

QString insertHead(const QSqlDatabase& target, const QString& table, const QStringList& columns, bool withIds) {
    // The server's history numbers its moves always itself, unless told to take the ids given.
    const bool overriding = withIds && Engine::of(target).onServer();
    // Example: table Moves, columns Id and Tool, withIds on a server gives "INSERT INTO Moves (Id,
    // Tool) OVERRIDING SYSTEM VALUE VALUES "; on a file, "INSERT INTO Moves (Id, Tool) VALUES ".
    return QStringLiteral("INSERT INTO %1 (%2)%3 VALUES ")
        .arg(table, columns.join(QStringLiteral(", ")),
             overriding ? QStringLiteral(" OVERRIDING SYSTEM VALUE") : QString());
}

bool numbersOnly(const QSqlDatabase& target) {
    return Engine::of(target).onServer();
}

Status holdAgainstAdding(const QSqlDatabase& target, const QStringList& tables) {
    // A file's write lock, taken when the write began, keeps every other connection out already.
    if (tables.isEmpty() || !Engine::of(target).onServer())
        return Status::success();
    // In PostgreSQL this mode conflicts with the lock an INSERT takes but not with plain reads.
    // Tables A and B give "LOCK TABLE A, B IN SHARE ROW EXCLUSIVE MODE"; the names go in as given,
    // unquoted.
    return run(target,
               {QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(tables.join(QStringLiteral(", ")))});
}

} // namespace Marrowick::BulkCopy
