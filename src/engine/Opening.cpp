#include "engine/Opening.h"

#include "engine/Connections.h"
#include "engine/EngineErrors.h"
#include "engine/ServerLocation.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace Marrowick::Opening {

namespace {

// --- an SQLite file --------------------------------------------------------------------------------------

QString uriFor(const QString& path, bool readOnly) {
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) +
           (readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw"));
}

QString connectionOptions(bool readOnly) {
    QString options = QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(Engine::LockWaitMs);
    if (readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    return options;
}

// A file marked read-only for everybody counts as read-only even for a user (root) whom the system
// would let write it.
bool hasWriteBits(const QFileInfo& info) {
    return (info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther)) != 0;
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
QString checkClosedFile(const QString& path, const Engine::TablesCheck& tablesCheck) {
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
    // The Jet and ACE file header ("Standard Jet DB" / "Standard ACE DB" at byte 4).
    if (header.mid(4, 15) == "Standard Jet DB" || header.mid(4, 15) == "Standard ACE DB")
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
    return tablesCheck ? tablesCheck(db) : QString();
}

// --- a PostgreSQL server --------------------------------------------------------------------------------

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

} // namespace

QString missingRights(const QSqlDatabase& db) {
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

Engine::Opened openFile(const QString& name, const QString& path, bool storesDatabase,
                        const Engine::TablesCheck& tablesCheck) {
    if (QString problem = Connections::driverProblem(path); !problem.isEmpty())
        return {problem, false};
    if (QString problem = checkClosedFile(path, tablesCheck); !problem.isEmpty())
        return {problem, false};
    const QFileInfo info(path);
    const bool writable = info.isWritable() && hasWriteBits(info);
    const QFileInfo folder(info.absolutePath());
    const bool folderWritable = folder.isWritable() && hasWriteBits(folder);
    if (storesDatabase && !writable)
        return {QStringLiteral("the file is read-only"), false};
    if (storesDatabase && !folderWritable)
        return {QStringLiteral("its folder is read-only, and storing a change needs a journal file there"), false};

    const bool readOnly = !writable || !folderWritable;
    QString problem;
    {
        QSqlDatabase db =
            Connections::open(name, uriFor(info.canonicalFilePath(), readOnly), connectionOptions(readOnly));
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
            if (problem.isEmpty() && !readOnly) {
                if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
                    problem = EngineErrors::meaning(query.lastError()) == EngineError::Busy
                                  ? QStringLiteral("it is locked by another program")
                                  : query.lastError().text();
                else
                    query.exec(QStringLiteral("ROLLBACK"));
            }
            query.finish();
        }
    }
    if (!problem.isEmpty())
        Connections::remove(name);
    return {problem, readOnly};
}

Engine::Opened openServer(const QString& name, const QString& location, bool storesDatabase,
                          const Engine::TablesCheck& tablesCheck) {
    const Result<ServerLocation::Parts> parts = ServerLocation::parse(location);
    if (!parts)
        return {QStringLiteral("the server location cannot be read: %1").arg(parts.error()), false};
    bool readOnly = false;
    QString problem;
    {
        QSqlDatabase db = Connections::openServer(name, location);
        if (!db.isOpen() && !Connections::driverProblem(location).isEmpty()) {
            problem = Connections::driverProblem(location);
        } else if (!db.isOpen()) {
            problem = QStringLiteral("the server (%1) cannot be reached or refused the connection: %2")
                          .arg(ServerLocation::describe(*parts), EngineErrors::oneLine(db.lastError().databaseText()));
        } else if (problem = Engine::server().sharedConnectionProblem(db, location); problem.isEmpty()) {
            QSqlQuery query(db);
            if (!query.exec(QStringLiteral("SELECT current_setting('transaction_read_only')")) || !query.next())
                problem = query.lastError().text();
            else
                readOnly = query.value(0).toString() == QLatin1String("on");
            query.finish();
            if (problem.isEmpty() && storesDatabase) {
                problem = tablesCheck ? tablesCheck(db) : QString();
                if (problem.isEmpty() && readOnly)
                    problem = QStringLiteral("the server takes no changes (it is a standby or read-only)");
                // A right missing is said now, not half-way through the first booking that needs it.
                if (problem.isEmpty())
                    problem = missingRights(db);
            }
        }
    }
    if (!problem.isEmpty())
        Connections::remove(name);
    return {problem, readOnly};
}

QString openServerAgain(QSqlDatabase& db, bool readOnly) {
    // The client library tries the location's hosts again in order: with several, the next that
    // answers (and takes writes, when the location asks for that) serves from now on.
    if (const QString problem = Connections::reopen(db); !problem.isEmpty())
        return problem;
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("SELECT current_setting('transaction_read_only')")) && query.next() &&
        query.value(0).toString() == QLatin1String("on") && !readOnly) {
        query.finish();
        db.close();
        return QStringLiteral("the server that answered takes no changes (it is a standby or read-only)");
    }
    return QString();
}

} // namespace Marrowick::Opening
