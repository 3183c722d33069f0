/*
 * Creates stores databases, either as a local file or inside a server database, and manages the
 * shared connections that OpenDatabases keeps for each file. A local file is built under a
 * temporary name: the engine's new-file settings run, then BEGIN, the tables and COMMIT, and only
 * then is the file given its real name. On a server, the code first checks that no stores table
 * exists, then builds the tables and the stock history in one transaction and rolls it back on any
 * problem. buildStoresTables serves both paths and buildTables, and it expects its caller to have
 * begun the transaction.
 */
#include "db/StoresDatabase.h"

#include "db/Transaction.h"

#include "engine/ChangeNotices.h"
#include "engine/Connections.h"
#include "db/OpenDatabases.h"
#include "db/FileClosing.h"
#include "db/Schema.h"
#include "db/StockMoves.h"
#include "engine/Engine.h"
#include "engine/ServerLocation.h"
#include "engine/SqlText.h"
#include "settings/FileReplace.h"
#include "settings/ProgramFolder.h"
#include "settings/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>

#include <vector>

namespace Marrowick {

namespace {


// Builds the stores tables and their named indexes through db, inside the transaction begun there; on a
// server, each table announces its changes to the other programs (ChangeNotices). Returns the problem, or
// an empty text.
QString buildStoresTables(const QSqlDatabase& db) {
    // When the engine names a record-id column, it leads every table's column list; an empty name
    // adds no column.
    const Engine& engine = Engine::of(db);
    QStringList statements;
    for (const Schema::TableSpec& table : Schema::storesTables()) {
        QStringList columns;
        if (!engine.recordIdColumn().isEmpty())
            columns.append(engine.recordIdColumn());
        for (const Schema::FieldSpec& field : table.fields) {
            columns.append(quoteIdentifier(field.name) + QLatin1Char(' ') +
                           (field.kind == Schema::FieldKind::Number ? engine.numberType() : engine.textType()));
        }
        statements.append(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(table.name), columns.join(", ")));
        statements.append(engine.createIndex(table.index.name, table.name, table.index.field, table.index.unique));
        statements.append(ChangeNotices::announceChanges(engine, table.name));
    }
    QSqlQuery query(db);
    // Statements run in order and stop at the first one refused; nothing is rolled back here,
    // because ending the transaction is left to the caller.
    for (const QString& statement : statements) {
        if (!query.exec(statement))
            return query.lastError().text();
    }
    return QString();
}

// Builds the stores tables in the new file at path. Returns the problem, or an empty text.
QString buildStoresFile(const QString& path) {
    const PrivateConnection building(path);
    if (!building.isOpen())
        return building.openError();
    QSqlDatabase db = building.db();
    {
        QSqlQuery query(db);
        // The engine's new-file settings run first, and BEGIN is appended last, so the settings
        // apply outside the transaction that builds the tables.
        for (const QString& statement : Engine::of(db).newDatabaseSettings() + QStringList{QStringLiteral("BEGIN")}) {
            if (!query.exec(statement))
                return query.lastError().text();
        }
    }
    QString problem = buildStoresTables(db);
    QSqlQuery end(db);
    // COMMIT runs only when every table was built; on a problem the transaction stays open until
    // the connection closes, and create() removes the file and its journal.
    if (problem.isEmpty() && !end.exec(QStringLiteral("COMMIT")))
        problem = end.lastError().text();
    return problem;
}

// Builds the stores tables and the stock history in the database a server location names, which must
// hold no stores tables yet; all of it, or nothing.
Status createOnServer(const QString& location) {
    const auto failure = [&location](const QString& problem) {
        return Status::failure(QStringLiteral("Cannot create the stores database %1: %2")
                                   .arg(ServerLocation::shown(location), problem));
    };
    const std::unique_ptr<PrivateConnection> building = PrivateConnection::toLocation(location);
    if (!building->isOpen())
        return failure(building->openError());
    QSqlDatabase db = building->db();
    // Every stores table is checked before anything is written, so a database holding any one of
    // them gets nothing; a table counts as present when its layout lists columns.
    for (const Schema::TableSpec& table : Schema::storesTables()) {
        const Result<Engine::Layout> layout = Engine::of(db).layout(db, table.name);
        if (!layout)
            return failure(layout.error());
        if (!layout->columns.isEmpty())
            return failure(QStringLiteral("the database holds a table %1 already").arg(table.name));
    }
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("BEGIN")))
        return failure(query.lastError().text());
    QString problem = buildStoresTables(db);
    // The stock history is built only after the tables succeed, inside the same transaction.
    if (problem.isEmpty()) {
        if (Status history = StockMoves::create(db); !history)
            problem = history.error();
    }
    if (problem.isEmpty() && !query.exec(QStringLiteral("COMMIT")))
        problem = query.lastError().text();
    // The result of ROLLBACK is not checked; the failure reported is always the first problem met.
    if (!problem.isEmpty()) {
        query.exec(QStringLiteral("ROLLBACK"));
        return failure(problem);
    }
    return Status::success();
}

} // namespace

// The check is passed through, so connection() returns the database of the shared entry only when
// that check passes.
Result<QSqlDatabase> StoresDatabase::connection(const QString& path, Check check) {
    Result<std::shared_ptr<OpenDatabases::OpenDatabase>> file = OpenDatabases::open(path, check);
    if (!file)
        return file.status();
    return (*file)->database();
}

Status StoresDatabase::create(const QString& path) {
    if (ServerLocation::names(path))
        return createOnServer(path);
    const auto failure = [&path](const QString& problem) {
        return Status::failure(
            QStringLiteral("Cannot create the stores database %1: %2").arg(ServerLocation::displayName(path), problem));
    };
    const QFileInfo info(path);
    // A dangling symbolic link makes exists() false, yet it still names a file, so it is refused
    // too.
    if (info.exists() || info.isSymLink())
        return failure(QStringLiteral("a file of that name exists"));
    if (!QFileInfo(info.absolutePath()).isDir())
        return failure(QStringLiteral("the folder %1 does not exist").arg(ServerLocation::displayName(info.absolutePath())));

    // The tables are built in a file of another name and that file is renamed when complete, so a
    // failure never leaves a half-built database under the stores database's name.
    QString building;
    {
        // QTemporaryFile replaces the XXXXXX with a unique part beside the target, for example
        // "Stores.mdb.new-a1B2c3"; with auto-remove off, the file outlives this block, which
        // closes it so that buildStoresFile can open it by name.
        QTemporaryFile temporary(info.absoluteFilePath() + QStringLiteral(".new-XXXXXX"));
        temporary.setAutoRemove(false);
        if (!temporary.open())
            return failure(temporary.errorString());
        building = temporary.fileName();
    }
    QString problem = buildStoresFile(building);
    if (problem.isEmpty() && !FileReplace::placeNew(building, path))
        problem = QStringLiteral("the new file could not be given its name");
    if (!problem.isEmpty()) {
        // The temporary file and any rollback journal beside it are removed, so a failed create
        // leaves nothing behind.
        QFile::remove(building);
        QFile::remove(building + QStringLiteral("-journal"));
        return failure(problem);
    }
    // The owner gets read and write access; the group and others get read only.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                                    QFile::ReadGroup | QFile::ReadOther);
    return Status::success();
}

Status StoresDatabase::buildTables(const QSqlDatabase& db) {
    const QString problem = buildStoresTables(db);
    return problem.isEmpty() ? Status::success() : Status::failure(problem);
}

// The default file is created only when the folder's database path is the default one after
// cleaning; for example, "dir/./Stores.mdb" matches "dir/Stores.mdb".
Status StoresDatabase::createDefaultIfMissing(const ProgramFolder& folder) {
    const Result<QString> location = folder.databasePath();
    if (!location)
        return location.status();
    const QString defaultPath = folder.filePath(QString::fromLatin1(FileNames::DefaultDatabase));
    if (QDir::cleanPath(*location) != QDir::cleanPath(defaultPath))
        return Status::success();
    const QFileInfo info(defaultPath);
    if (info.exists() || info.isSymLink())
        return Status::success();
    return create(defaultPath);
}

Status StoresDatabase::closeFile(const QString& path) {
    const std::shared_ptr<OpenDatabases::OpenDatabase> file = OpenDatabases::find(path);
    if (!file)
        return Status::success();
    // Closing a cursor takes it off the file's list.
    const std::vector<DatabaseCursor*> cursors(file->cursors.begin(), file->cursors.end());
    // A cursor that cannot store its edits ends the loop: the cursors before it stay closed, while
    // the rest and the shared connection stay open.
    for (DatabaseCursor* cursor : cursors) {
        if (Status closed = cursor->close(); !closed)
            return closed;
    }
    // The notice goes out only after every cursor has closed and before the file is forgotten.
    Q_EMIT FileClosing::notices().aboutToClose(file->key);
    OpenDatabases::forget(file);
    return Status::success();
}

Status StoresDatabase::inTransaction(const QString& path, const QString& operation,
                                     const std::function<Status()>& work) {
    Transaction change(path, operation);
    if (!change.started())
        return change.started();
    Status result = work();
    if (!result) {
        // The rollback comes before the result is returned, so no change made by the work stays.
        change.rollback();
        // A failure that names an operation already (this one, or one run inside it) is not named twice.
        if (result.namesOperation() || result.error().contains(operation))
            return result;
        // Otherwise the error is wrapped with the operation's name, and its code is kept.
        return Status::operationFailure(operation, result.error(), result.code());
    }
    // A failing commit is returned as the call's failure.
    return change.commit();
}

bool StoresDatabase::isJetFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The read covers 19 bytes: 4 leading bytes, then the 15 letters of "Standard Jet DB"; a
    // shorter file gives a shorter text that never compares equal.
    const QByteArray header = file.read(4 + 15);
    return header.mid(4) == "Standard Jet DB" || header.mid(4) == "Standard ACE DB";
}

} // namespace Marrowick
