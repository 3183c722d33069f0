#include "db/DatabaseFiles.h"

#include "engine/Connections.h"
#include "engine/EngineErrors.h"
#include "db/Schema.h"
#include "db/StoresChanges.h"
#include "db/TableCursor.h"
#include "engine/Engine.h"
#include "engine/RecordIds.h"
#include "engine/ServerLocation.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace Marrowick {

namespace {

// Waiting this long for another program's lock before a statement gives up.
constexpr int BusyTimeoutMs = 3000;

QHash<QString, std::shared_ptr<DatabaseFiles::OpenFile>>& openFiles() {
    static QHash<QString, std::shared_ptr<DatabaseFiles::OpenFile>> files;
    return files;
}


QString keyOf(const QString& path) {
    if (ServerLocation::names(path))
        return QStringLiteral("server:") + ServerLocation::shown(path).trimmed();
    return QFileInfo(path).canonicalFilePath();
}

QString cannotOpen(const QString& path, StoresDatabase::Check check, const QString& problem) {
    const QString what = check == StoresDatabase::Check::StoresSchema ? QStringLiteral("the stores database")
                                                                        : QStringLiteral("the database");
    return QStringLiteral("Cannot open %1 %2: %3").arg(what, ServerLocation::displayName(path), problem);
}

QString uriFor(const QString& path, bool readOnly) {
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) +
           (readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw"));
}

QString connectionOptions(bool readOnly) {
    QString options = QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs);
    if (readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    return options;
}

// A file marked read-only for everybody counts as read-only even for a user (root) whom the system
// would let write it.
bool hasWriteBits(const QFileInfo& info) {
    return (info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther)) != 0;
}

// What is wrong with the tables of an open file, or an empty text.
QString schemaProblem(QSqlDatabase& db) {
    const Engine& engine = Engine::of(db);
    for (const Schema::TableSpec& table : Schema::storesTables()) {
        const Result<Engine::Layout> layout = engine.layout(db, table.name);
        if (!layout)
            return layout.error();
        QStringList columns;
        for (const Engine::Column& column : layout->columns)
            columns.append(column.name);
        if (columns.isEmpty())
            return QStringLiteral("it has no table %1").arg(table.name);
        for (const Schema::FieldSpec& field : table.fields) {
            if (!columns.contains(field.name, Qt::CaseInsensitive))
                return QStringLiteral("its table %1 has no field %2").arg(table.name, field.name);
        }
    }
    return QString();
}

QString journalPath(const QString& path) {
    return path + QStringLiteral("-journal");
}

// A writer that was killed or lost its power inside a transaction leaves some of its changes in the
// file and the old pages in a hot journal beside it. Only a connection that may write can put those
// pages back, and until that is done no connection may read the file; the first read does it.
// Whether the journal is hot (and not that of a live writer elsewhere) is the engine's decision.
void rollBackInterruptedWrite(const QString& path) {
    if (!QFileInfo::exists(journalPath(path)))
        return;
    const QFileInfo info(path);
    const QFileInfo folder(info.absolutePath());
    if (!info.isWritable() || !hasWriteBits(info) || !folder.isWritable() || !hasWriteBits(folder))
        return;
    // A live writer's locks are reported by the check that follows; no need to wait for them twice.
    const PrivateConnection recovering(uriFor(path, false), QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=0"));
    if (!recovering.isOpen())
        return;
    QSqlQuery query(recovering.db());
    query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    query.finish();
}

// Checks a file that is not open yet through a read-only connection, so nothing is written to it
// (but for rolling back a write that was interrupted, which any reader of the file must do first).
// Returns the problem, or an empty text.
QString checkClosedFile(const QString& path, StoresDatabase::Check check) {
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("the file does not exist");
    if (info.isDir())
        return QStringLiteral("it is a folder, not a file");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("the file cannot be read: %1").arg(file.errorString());
    const QByteArray header = file.read(100);
    file.close();
    if (StoresDatabase::isJetFile(path))
        return QStringLiteral("it is a Jet (Access) database file; this program keeps its stores in SQLite "
                              "database files and can only show the tables of a Jet file in the table viewer");
    if (header.isEmpty())
        return QStringLiteral("the file is empty, not a database file");
    if (!header.startsWith(QByteArray("SQLite format 3\0", 16)))
        return QStringLiteral("it is not a database file");

    rollBackInterruptedWrite(path);
    const PrivateConnection checking(uriFor(path, true), connectionOptions(true));
    if (!checking.isOpen())
        return QStringLiteral("it cannot be read as a database: %1").arg(checking.openError());
    QSqlDatabase db = checking.db();
    {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
            const EngineError refused = EngineErrors::meaning(query.lastError());
            if (refused == EngineError::Busy)
                return QStringLiteral("it is locked by another program");
            if (refused == EngineError::ReadOnly && QFileInfo::exists(journalPath(path)))
                return QStringLiteral("a write to it was interrupted (by a crash or a power cut) and left the "
                                      "journal %1, which must be rolled back before the file can be read, but "
                                      "the file or its folder is read-only")
                    .arg(ServerLocation::displayName(journalPath(path)));
            return QStringLiteral("it cannot be read as a database: %1").arg(query.lastError().text());
        }
    }
    return check == StoresDatabase::Check::StoresSchema ? schemaProblem(db) : QString();
}

// The rights the program needs on a server's stores database, table by table: the stores tables are
// read and changed, the stock history is read and added to. The record id counters of both need USAGE.
struct NeededRights {
    const char* table; // as the server spells it
    const char* shown; // as messages name it
    const char* rights;
    const char* counter; // the identity column, or nullptr
};
constexpr NeededRights kNeededRights[] = {
    {"\"Tools\"", "Tools", "SELECT, INSERT, UPDATE, DELETE", "rowid"},
    {"\"IDFormat\"", "IDFormat", "SELECT, INSERT, UPDATE, DELETE", "rowid"},
    {"\"Supplier\"", "Supplier", "SELECT, INSERT, UPDATE, DELETE", "rowid"},
    {"\"OrderItems\"", "OrderItems", "SELECT, INSERT, UPDATE, DELETE", "rowid"},
    {"stockmoves", "stockmoves", "SELECT, INSERT", "moveid"},
    {"stockmovelines", "stockmovelines", "SELECT, INSERT", nullptr},
};

// What the user of the connection may not do that the program needs, each with the GRANT that gives
// it, joined into one text; empty when every right is there. A table missing from the database is
// left to the schema check.
QString missingRights(QSqlDatabase& db) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT current_user, quote_ident(current_user)")) || !query.next())
        return query.lastError().text();
    const QString user = query.value(0).toString();
    const QString grantee = query.value(1).toString();
    QStringList missing;
    for (const NeededRights& needed : kNeededRights) {
        const QString table = QString::fromLatin1(needed.table);
        QStringList refused;
        for (const QString& right : QString::fromLatin1(needed.rights).split(QStringLiteral(", "))) {
            query.prepare(QStringLiteral("SELECT has_table_privilege(to_regclass(?), ?)"));
            query.addBindValue(table);
            query.addBindValue(right);
            if (!query.exec() || !query.next())
                return query.lastError().text();
            if (!query.value(0).isNull() && !query.value(0).toBool())
                refused.append(right);
        }
        if (!refused.isEmpty()) {
            const bool history = qstrcmp(needed.rights, "SELECT, INSERT") == 0;
            const QString verb = refused.contains(QStringLiteral("SELECT")) ? QStringLiteral("read")
                                 : history                                  ? QStringLiteral("add to")
                                                                            : QStringLiteral("change");
            missing.append(QStringLiteral("the user %1 may not %2 the table %3 (%4); an administrator grants it "
                                          "with: GRANT %4 ON %5 TO %6")
                               .arg(user, verb, QString::fromLatin1(needed.shown), refused.join(QStringLiteral(", ")),
                                    table, grantee));
        }
        if (!needed.counter)
            continue;
        query.prepare(QStringLiteral("SELECT s, has_sequence_privilege(s, 'USAGE') FROM "
                                     "(SELECT pg_get_serial_sequence(?, ?) AS s WHERE to_regclass(?) IS NOT NULL) c "
                                     "WHERE s IS NOT NULL"));
        query.addBindValue(table);
        query.addBindValue(QString::fromLatin1(needed.counter));
        query.addBindValue(table);
        if (!query.exec())
            return query.lastError().text();
        if (query.next() && !query.value(1).toBool())
            missing.append(QStringLiteral("the user %1 may not number new records of the table %2 (USAGE on its "
                                          "counter %3); an administrator grants it with: GRANT USAGE ON SEQUENCE "
                                          "%3 TO %4")
                               .arg(user, QString::fromLatin1(needed.shown), query.value(0).toString(), grantee));
    }
    return missing.join(QStringLiteral("; "));
}

// Opens the stores database on a server. Nothing is created there: the tables must be in place.
Result<std::shared_ptr<DatabaseFiles::OpenFile>> openServer(const QString& location, const QString& key,
                                                            StoresDatabase::Check check) {
    const Result<ServerLocation::Parts> parts = ServerLocation::parse(location);
    if (!parts)
        return Status::failure(cannotOpen(location, check, QStringLiteral("the server location cannot be read: %1")
                                                                .arg(parts.error())));
    auto file = std::make_shared<DatabaseFiles::OpenFile>();
    file->key = key;
    file->path = location;
    file->connectionName = QStringLiteral("marrowick:%1").arg(key);
    file->engine = &Engine::server();
    file->schemaChecked = check == StoresDatabase::Check::StoresSchema;
    QString problem;
    {
        QSqlDatabase db = Connections::openServer(file->connectionName, location);
        if (!db.isOpen()) {
            problem = QStringLiteral("the server (%1) cannot be reached or refused the connection: %2")
                          .arg(ServerLocation::describe(*parts), db.lastError().databaseText().trimmed());
        } else {
            QSqlQuery query(db);
            if (!query.exec(QStringLiteral("SELECT current_setting('transaction_read_only')")) || !query.next())
                problem = query.lastError().text();
            else
                file->readOnly = query.value(0).toString() == QLatin1String("on");
            query.finish();
            if (problem.isEmpty() && check == StoresDatabase::Check::StoresSchema) {
                problem = schemaProblem(db);
                if (problem.isEmpty() && file->readOnly)
                    problem = QStringLiteral("the server takes no changes (it is a standby or read-only)");
                // A right missing is said now, not half-way through the first booking that needs it.
                if (problem.isEmpty())
                    problem = missingRights(db);
            }
        }
    }
    if (!problem.isEmpty()) {
        Connections::remove(file->connectionName);
        return Status::failure(cannotOpen(location, check, problem));
    }
    return file;
}

} // namespace

QSqlDatabase DatabaseFiles::OpenFile::database() const {
    return QSqlDatabase::database(connectionName, false);
}

QSqlQuery* DatabaseFiles::OpenFile::prepared(const QString& sql, QSqlError& error) {
    if (m_statementsEpoch != connectionEpoch) {
        m_statements.clear();
        m_statementsEpoch = connectionEpoch;
    }
    auto found = m_statements.find(sql);
    if (found == m_statements.end()) {
        QSqlQuery query(database());
        query.setForwardOnly(true);
        if (!query.prepare(sql)) {
            error = query.lastError();
            return nullptr;
        }
        found = m_statements.insert(sql, query);
    }
    return &found.value();
}

std::shared_ptr<DatabaseFiles::OpenFile> DatabaseFiles::byConnection(const QString& connectionName) {
    for (const std::shared_ptr<OpenFile>& file : std::as_const(openFiles())) {
        if (file->connectionName == connectionName)
            return file;
    }
    return nullptr;
}

QString DatabaseFiles::OpenFile::shownPath() const {
    return ServerLocation::displayName(path);
}

bool DatabaseFiles::stillConnected(OpenFile& file, const QSqlError& error) {
    if (!file.engine->onServer())
        return true;
    const EngineError meaning = EngineErrors::meaning(error);
    if (meaning == EngineError::ConnectionLost)
        return false;
    if (meaning != EngineError::Other && meaning != EngineError::None)
        return true;
    QSqlDatabase db = file.database();
    QSqlQuery alive(db);
    return db.isOpen() && alive.exec(QStringLiteral("SELECT 1"));
}

QString DatabaseFiles::recoverConnection(OpenFile& file, const QSqlError& error) {
    return stillConnected(file, error) ? QString() : afterLostConnection(file);
}

QString DatabaseFiles::afterLostConnection(OpenFile& file) {
    QSqlDatabase db = file.database();
    // What was prepared on the lost connection is let go of now: once the connection is made again the
    // server would refuse to free it, and inside a transaction that refusal would end the transaction.
    file.dropStatements();
    for (TableCursor* cursor : file.cursors)
        cursor->dropStatements();
    db.close();
    ++file.connectionEpoch;
    ++file.generation;
    // A transaction open on the lost connection is gone with it, and nothing of it was stored. The
    // connection stays closed until the transaction has ended, so that no later step of it runs on
    // its own on a new connection; the one that took it ends it on failing and connects again.
    if (file.transactionDepth > 0) {
        file.rollbackOnly = true;
        return QStringLiteral("the connection to the server was lost, so nothing of this change was stored; "
                              "the next action connects again");
    }
    const QString problem = reconnect(file);
    if (!problem.isEmpty())
        return QStringLiteral("the connection to the server was lost and cannot be made again yet (%1); "
                              "the next action tries again")
            .arg(problem);
    return QStringLiteral("the connection to the server was lost; it has been made again, so the next action "
                          "goes ahead");
}

QString DatabaseFiles::reconnect(OpenFile& file) {
    QSqlDatabase db = file.database();
    if (!file.engine->onServer() || db.isOpen())
        return QString();
    // The client library tries the location's hosts again in order: with several, the next that
    // answers (and takes writes, when the location asks for that) serves from now on.
    if (!db.open())
        return db.lastError().databaseText().trimmed();
    ++file.connectionEpoch;
    ++file.generation;
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("SELECT current_setting('transaction_read_only')")) && query.next() &&
        query.value(0).toString() == QLatin1String("on") && !file.readOnly) {
        query.finish();
        db.close();
        return QStringLiteral("the server that answered takes no changes (it is a standby or read-only)");
    }
    query.finish();
    // The new connection listens for other storekeepers' changes again.
    StoresChanges::connectionMade(file);
    return QString();
}

Result<std::shared_ptr<DatabaseFiles::OpenFile>> DatabaseFiles::open(const QString& path, StoresDatabase::Check check) {
    using Check = StoresDatabase::Check;
    if (path.isEmpty())
        return Status::failure(cannotOpen(path, check, QStringLiteral("no file name is given")));
    const QFileInfo info(path);
    const QString key = keyOf(path);
    if (!key.isEmpty()) {
        if (auto found = openFiles().find(key); found != openFiles().end()) {
            std::shared_ptr<OpenFile> file = found.value();
            if (check == Check::StoresSchema && !file->schemaChecked) {
                QSqlDatabase db = file->database();
                if (QString problem = schemaProblem(db); !problem.isEmpty())
                    return Status::failure(cannotOpen(path, check, problem));
                if (file->readOnly)
                    return Status::failure(cannotOpen(path, check, QStringLiteral("the file is read-only")));
                file->schemaChecked = true;
            }
            return file;
        }
    }

    if (ServerLocation::names(path)) {
        Result<std::shared_ptr<OpenFile>> opened = openServer(path, key, check);
        if (opened) {
            openFiles().insert(key, *opened);
            StoresChanges::connectionMade(**opened);
        }
        return opened;
    }
    if (QString problem = checkClosedFile(path, check); !problem.isEmpty())
        return Status::failure(cannotOpen(path, check, problem));
    const bool writable = info.isWritable() && hasWriteBits(info);
    const QFileInfo folder(info.absolutePath());
    const bool folderWritable = folder.isWritable() && hasWriteBits(folder);
    if (check == Check::StoresSchema && !writable)
        return Status::failure(cannotOpen(path, check, QStringLiteral("the file is read-only")));
    if (check == Check::StoresSchema && !folderWritable)
        return Status::failure(cannotOpen(
            path, check, QStringLiteral("its folder is read-only, and storing a change needs a journal file there")));

    auto file = std::make_shared<OpenFile>();
    file->key = key;
    file->path = path;
    file->connectionName = QStringLiteral("marrowick:%1").arg(key);
    file->engine = &Engine::file();
    file->readOnly = !writable || !folderWritable;
    file->schemaChecked = check == Check::StoresSchema;
    QString problem;
    {
        QSqlDatabase db =
            Connections::open(file->connectionName, uriFor(key, file->readOnly), connectionOptions(file->readOnly));
        if (!db.isOpen()) {
            problem = db.lastError().text();
        } else {
            QSqlQuery query(db);
            // Every stored change reaches the disk before the statement returns.
            if (!query.exec(QStringLiteral("PRAGMA synchronous = FULL")))
                problem = query.lastError().text();
            // Room for the pages a booking reads and then writes: an order list's lines lie scattered over
            // the table, and a cache smaller than them reads each page from the file twice.
            if (problem.isEmpty() && !query.exec(QStringLiteral("PRAGMA cache_size = -8192")))
                problem = query.lastError().text();
            // A writer elsewhere holding the file would make every store fail later: say so now.
            // Taking and giving back the write lock writes nothing to the file.
            if (problem.isEmpty() && !file->readOnly) {
                if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
                    problem = EngineErrors::meaning(query.lastError()) == EngineError::Busy
                                  ? QStringLiteral("it is locked by another program")
                                  : query.lastError().text();
                else
                    query.exec(QStringLiteral("ROLLBACK"));
            }
            query.finish();
        }
        // A file written by an earlier version gets its lasting record ids now, once.
        if (problem.isEmpty() && !file->readOnly)
            problem = RecordIds::makeLasting(db, Schema::storesTableNames()).error();
    }
    if (!problem.isEmpty()) {
        Connections::remove(file->connectionName);
        return Status::failure(cannotOpen(path, check, problem));
    }
    openFiles().insert(key, file);
    return file;
}

std::shared_ptr<DatabaseFiles::OpenFile> DatabaseFiles::find(const QString& path) {
    const QString key = keyOf(path);
    if (key.isEmpty())
        return nullptr;
    return openFiles().value(key);
}

void DatabaseFiles::forget(const std::shared_ptr<OpenFile>& file) {
    file->m_statements.clear();
    openFiles().remove(file->key);
    Connections::remove(file->connectionName);
}

} // namespace Marrowick
