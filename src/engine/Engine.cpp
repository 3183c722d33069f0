#include "engine/Engine.h"

#include "engine/ChangeNotices.h"
#include "engine/ClientLibrary.h"
#include "engine/Connections.h"
#include "engine/EngineErrors.h"
#include "engine/FileStatement.h"
#include "engine/Opening.h"
#include "engine/ServerLocation.h"
#include "engine/ServerStatement.h"
#include "engine/SqlText.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>

#include <algorithm>

namespace Marrowick {

namespace {

Status readFailed(const QSqlQuery& query) {
    return Status::failure(query.lastError().text(), EngineErrors::code(query.lastError()));
}

Result<QStringList> names(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(sql))
        return readFailed(query);
    QStringList found;
    while (query.next())
        found.append(query.value(0).toString());
    return found;
}

// The driver keeps the mark across the connection being made again, so that notices sent just before a
// connection was lost are still known as the program's own.
constexpr char kSenderProperty[] = "marrowickSender";

// The client library's connection behind an open Qt SQL connection to a server, or nullptr.
PGconn* serverConnectionOf(const QSqlDatabase& db) {
    return ServerStatement::handleOf(db);
}

// An SQLite file on this computer.
class FileEngine final : public Engine {
public:
    // The record id a stores table declares (recordIdColumn()): the row id under its own name.
    static bool isRecordId(const Column& column) {
        return column.primaryKey && column.type == QLatin1String("INTEGER") &&
               column.name.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0;
    }

    bool onServer() const override { return false; }

    // The lock wait is the busy timeout the connection was opened with; the file has no session to ready.
    QString connectionOpened(const QSqlDatabase&) const override { return QString(); }
    bool stillConnected(const QSqlDatabase&, const QSqlError&) const override { return true; }
    QString sharedConnectionProblem(const QSqlDatabase&, const QString&) const override { return QString(); }

    Opened openShared(const QString& name, const QString& location, bool storesDatabase,
                      const TablesCheck& tablesCheck) const override {
        return Opening::openFile(name, location, storesDatabase, tablesCheck);
    }
    QString openAgain(QSqlDatabase&, bool) const override { return QString(); }
    QString missingRights(const QSqlDatabase&) const override { return QString(); }
    QString unkeptText(const QString&) const override { return QString(); }

    std::optional<qint64> dataVersion(const QSqlDatabase& db) const override {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        // A writer holding the file makes this wait (briefly) or fail.
        if (!query.exec(QStringLiteral("PRAGMA data_version")) || !query.next())
            return std::nullopt;
        return query.value(0).toLongLong();
    }
    // Nobody announces anything on a file: the connection counts its own changes apart, so that a look at
    // the file's change counts tells which tables others changed (ChangeNotices). A connection that cannot
    // count apart leaves every change news.
    void listenForChanges(const QSqlDatabase& db, QObject*, ChangeHeard) const override {
        static_cast<void>(ChangeNotices::countOwnChanges(db));
    }

    QStringList newDatabaseSettings() const override {
        return {QStringLiteral("PRAGMA journal_mode = DELETE"), QStringLiteral("PRAGMA synchronous = FULL")};
    }

    QString caseBlind(const QString& column) const override { return column + QStringLiteral(" COLLATE NOCASE"); }
    QString caseBlindValue() const override { return QStringLiteral("?"); }
    QString keyOrder(const QString& column, bool descending) const override {
        return descending ? QStringLiteral("%1 COLLATE NOCASE DESC, rowid DESC").arg(column)
                          : QStringLiteral("%1 COLLATE NOCASE, rowid").arg(column);
    }
    QString sameAsValue() const override { return QStringLiteral(" IS ?"); }

    QStringList beginWrite() const override { return {QStringLiteral("BEGIN IMMEDIATE")}; }
    QString lockForWrite() const override { return QString(); }

    // Declared, so that an id once used is never handed out again (RecordIds); still named rowid.
    QString recordIdColumn() const override { return QStringLiteral("rowid INTEGER PRIMARY KEY AUTOINCREMENT"); }
    bool historyMadeWithStores() const override { return false; }
    QString numberType() const override { return QStringLiteral("REAL"); }
    QString textType() const override { return QStringLiteral("TEXT"); }
    QString createIndex(const QString& name, const QString& table, const QString& field, bool unique) const override {
        return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4 COLLATE NOCASE)")
            .arg(unique ? QStringLiteral("UNIQUE ") : QString(), SqlText::quotedName(name), SqlText::quotedName(table), SqlText::quotedName(field));
    }
    QString counterColumn() const override { return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"); }
    QStringList appendOnly(const QString& table, const QString& message) const override {
        return {QStringLiteral("CREATE TRIGGER %1Kept BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, %2); END")
                    .arg(table, SqlText::textLiteral(message)),
                QStringLiteral("CREATE TRIGGER %1NotDeleted BEFORE DELETE ON %1 BEGIN SELECT RAISE(ABORT, %2); END")
                    .arg(table, SqlText::textLiteral(message))};
    }
    QString numberOrZero(const QString& expression) const override {
        return QStringLiteral("CASE WHEN typeof(%1) IN ('integer', 'real') THEN %1 ELSE 0 END").arg(expression);
    }
    QString numberOrNull(const QString& expression) const override {
        return QStringLiteral("CASE WHEN typeof(%1) IN ('integer', 'real') THEN %1 END").arg(expression);
    }

    std::optional<QString> storedMark(const QSqlDatabase& db) const override {
        sqlite3* handle = FileStatement::handleOf(db);
        if (!handle || FileStatement::inTransaction(handle))
            return std::nullopt;
        QString mark;
        for (const char* pragma : {"PRAGMA data_version", "PRAGMA schema_version"}) {
            FileStatement read;
            if (!read.prepare(handle, QString::fromLatin1(pragma)) || read.step() != FileStatement::Step::Row)
                return std::nullopt;
            mark += QString::number(read.integer(0)) + QLatin1Char(' ');
            read.reset();
        }
        return mark + QString::number(FileStatement::changesMade(handle));
    }

    Result<Layout> layout(const QSqlDatabase& db, const QString& table) const override {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(SqlText::quotedName(table))))
            return readFailed(query);
        Layout layout{table, {}};
        while (query.next()) {
            Column column{query.value(1).toString(), query.value(2).toString().toUpper(), query.value(5).toInt() > 0};
            // The record id a stores table declares is no field of it, as on the server.
            if (!isRecordId(column))
                layout.columns.append(column);
        }
        return layout;
    }
    Result<bool> hasTable(const QSqlDatabase& db, const QString& table) const override {
        sqlite3* handle = FileStatement::handleOf(db);
        if (!handle)
            return Engine::hasTable(db, table);
        // The schema the engine holds may be older than the file's (another program made the table since): only
        // a "there" is taken from it, a "not there" is asked of the file. A view or a temporary table of that
        // name is no stores table.
        if (FileStatement::holdsTable(handle, table))
            return true;
        return Engine::hasTable(db, table);
    }
    Result<ViewedLayout> viewedLayout(const QSqlDatabase& db, const QString& table) const override {
        const QString quoted = SqlText::quotedName(table);
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT type FROM sqlite_master WHERE name = ?"));
        query.addBindValue(table);
        if (!query.exec())
            return readFailed(query);
        if (!query.next())
            return Status::failure(QStringLiteral("the file holds no table of that name"));
        ViewedLayout layout;
        layout.table = table;
        layout.isTable = query.value(0).toString() == QLatin1String("table");
        query.finish();

        if (!query.exec(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(quoted)))
            return readFailed(query);
        const QSqlRecord record = query.record();
        query.finish();

        // Declared types, primary key and hidden or generated columns, by column name (names of a table's
        // columns differ without regard to case).
        struct ColumnInfo {
            QString type;
            int keyPosition = 0;
            int hidden = 0;
        };
        QHash<QString, ColumnInfo> info;
        if (!query.exec(QStringLiteral("PRAGMA table_xinfo(%1)").arg(quoted)))
            return readFailed(query);
        while (query.next()) {
            info.insert(query.value(1).toString().toLower(),
                        ColumnInfo{query.value(2).toString(), query.value(5).toInt(), query.value(6).toInt()});
        }
        query.finish();

        int keys = 0;
        for (int c = 0; c < record.count(); ++c) {
            const ColumnInfo column = info.value(record.fieldName(c).toLower());
            layout.columns.append(ViewedColumn{record.fieldName(c), column.type, column.keyPosition, column.hidden != 0});
            if (column.keyPosition > 0)
                ++keys;
        }
        if (!layout.isTable)
            return layout;

        // A single INTEGER PRIMARY KEY column is the row id itself.
        const auto soleRowIdKey = [&](const ViewedColumn& column) {
            return keys == 1 && column.keyPosition > 0 &&
                   column.type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        };
        for (qsizetype c = 0; c < layout.columns.size(); ++c) {
            const ViewedColumn& column = layout.columns.at(c);
            if (soleRowIdKey(column) && isRecordId({column.name, column.type.toUpper(), true})) {
                layout.columns.removeAt(c);
                layout.namedColumns = true;
                layout.rowIdName = QStringLiteral("rowid");
                return layout;
            }
        }
        // The row id goes by three names; a column may have taken one of them.
        for (const char* name : {"rowid", "oid", "_rowid_"}) {
            const QString candidate = QString::fromLatin1(name);
            const bool taken = std::any_of(layout.columns.cbegin(), layout.columns.cend(), [&](const ViewedColumn& column) {
                return column.name.compare(candidate, Qt::CaseInsensitive) == 0;
            });
            if (taken)
                continue;
            // A table declared WITHOUT ROWID has none.
            if (query.exec(QStringLiteral("SELECT %1 FROM %2 LIMIT 0").arg(candidate, quoted)))
                layout.rowIdName = candidate;
            query.finish();
            break;
        }
        if (!layout.rowIdName.isEmpty()) {
            for (ViewedColumn& column : layout.columns)
                column.isRowId = soleRowIdKey(column);
        }
        return layout;
    }
    QString shownName(const QSqlDatabase& db) const override {
        // Shared connections are opened by a file: URI.
        const QString name = db.databaseName();
        return name.startsWith(QLatin1String("file:")) ? QUrl(name).toLocalFile() : name;
    }
    Result<QStringList> tables(const QSqlDatabase& db) const override {
        // Neither the engine's own tables nor the change counts are records anybody browses.
        return names(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') "
                                        "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND name <> %1 ORDER BY name")
                             .arg(SqlText::textLiteral(ChangeNotices::countsTable())));
    }
    Result<QStringList> views(const QSqlDatabase& db) const override {
        return names(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'view' ORDER BY name"));
    }
    QString indexField(const QSqlDatabase& db, const QString& index) const override {
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("PRAGMA index_info(%1)").arg(SqlText::quotedName(index))) && query.next())
            return query.value(2).toString();
        return QString();
    }
};

// A PostgreSQL server. Keys compare as the file's case-blind indexes do: lower() in the "C" collation folds
// only ASCII letters and orders by bytes, and an expression index on it serves every seek and walk.
class ServerEngine final : public Engine {
public:
    bool onServer() const override { return true; }

    // Set after connecting rather than sent as startup options, which a connection pooler refuses.
    QString connectionOpened(const QSqlDatabase& db) const override {
        QSqlDriver* driver = db.driver();
        if (!driver)
            return QStringLiteral("no driver");
        QString mark = driver->property(kSenderProperty).toString();
        if (mark.isEmpty()) {
            mark = QString::number(QRandomGenerator::system()->generate64(), 36);
            driver->setProperty(kSenderProperty, mark);
        }
        // The mark is letters and digits only; plain text keeps this one round trip with nothing prepared.
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT set_config('lock_timeout', '%1', false), "
                                       "set_config('marrowick.sender', '%2', false)")
                            .arg(LockWaitMs)
                            .arg(mark)))
            return query.lastError().text();
        return QString();
    }

    bool stillConnected(const QSqlDatabase& db, const QSqlError& error) const override {
        const EngineError meaning = EngineErrors::meaning(error);
        if (meaning == EngineError::ConnectionLost)
            return false;
        if (meaning != EngineError::Other && meaning != EngineError::None)
            return true; // the server answered with a reason of its own
        PGconn* connection = serverConnectionOf(db);
        const ClientLibrary::Functions* pq = ClientLibrary::functions();
        if (!connection || pq->status(connection) != CONNECTION_OK)
            return false;
        switch (pq->transactionStatus(connection)) {
        case PQTRANS_INERROR:
            // Only the server's answer to a statement ends a transaction so: it answered over this connection,
            // and in such a transaction every probe would fail however well the connection stands.
        case PQTRANS_ACTIVE: // rows of a statement still coming
            return true;
        case PQTRANS_IDLE:
        case PQTRANS_INTRANS: {
            // A failure the server did not answer (the connection broke while the statement was sent) leaves
            // the state as it was: only the server itself tells.
            QSqlQuery alive(db);
            return alive.exec(QStringLiteral("SELECT 1"));
        }
        case PQTRANS_UNKNOWN:
            break;
        }
        return false;
    }

    QString sharedConnectionProblem(const QSqlDatabase& db, const QString& location) const override {
        // Two connections of one program open at once never share a server process, unless a pooler hands
        // out server connections a transaction at a time: then the one the first left is given to the
        // second straight away.
        const auto processOf = [](const QSqlDatabase& connection) {
            QSqlQuery query(connection);
            return query.exec(QStringLiteral("SELECT pg_backend_pid()")) && query.next() ? query.value(0).toLongLong()
                                                                                         : qint64(-1);
        };
        const qint64 first = processOf(db);
        const std::unique_ptr<PrivateConnection> second = PrivateConnection::toLocation(location);
        if (first < 0 || !second->isOpen() || processOf(second->db()) != first)
            return QString();
        return QStringLiteral(
            "a connection pooler between this computer and the server shares one server connection among several "
            "programs a transaction at a time (transaction pooling), so the settings this program keeps for its "
            "connection and the notices of other storekeepers' changes would be lost between its actions; "
            "set pool_mode = session for this database in the pooler's settings (pgbouncer.ini), or name the "
            "server itself in the location");
    }

    Opened openShared(const QString& name, const QString& location, bool storesDatabase,
                      const TablesCheck& tablesCheck) const override {
        return Opening::openServer(name, location, storesDatabase, tablesCheck);
    }
    QString openAgain(QSqlDatabase& db, bool readOnly) const override { return Opening::openServerAgain(db, readOnly); }
    QString missingRights(const QSqlDatabase& db) const override { return Opening::missingRights(db); }
    QString unkeptText(const QString& text) const override {
        return text.contains(QChar(0)) ? QStringLiteral("the NUL character (code 0), which the server cannot keep in a text")
                                       : QString();
    }

    std::optional<qint64> dataVersion(const QSqlDatabase&) const override { return std::nullopt; }
    void listenForChanges(const QSqlDatabase& db, QObject* receiver, ChangeHeard heard) const override {
        QSqlDriver* driver = db.driver();
        if (!driver || !driver->hasFeature(QSqlDriver::EventNotifications))
            return;
        // The driver outlives a connection made again; it is tied to the receiver once.
        QObject::disconnect(driver, &QSqlDriver::notification, receiver, nullptr);
        const QString mark = senderMark(db);
        QObject::connect(driver, &QSqlDriver::notification, receiver,
                         [mark, heard = std::move(heard)](const QString& name, QSqlDriver::NotificationSource source,
                                                          const QVariant& payload) {
                             if (name != ChangeNotices::channel())
                                 return;
                             const ChangeNotices::Notice notice =
                                 ChangeNotices::read(payload.toString(), source == QSqlDriver::SelfSource, mark);
                             if (!notice.own)
                                 heard(notice.table);
                         });
        // A server database built before the announcements just never announces anything.
        if (!driver->subscribedToNotifications().contains(ChangeNotices::channel()))
            driver->subscribeToNotification(ChangeNotices::channel());
    }

    QStringList newDatabaseSettings() const override { return {}; }

    QString caseBlind(const QString& column) const override {
        return QStringLiteral("lower(%1 COLLATE \"C\")").arg(column);
    }
    QString caseBlindValue() const override { return QStringLiteral("lower(CAST(? AS text) COLLATE \"C\")"); }
    QString keyOrder(const QString& column, bool descending) const override {
        return descending ? QStringLiteral("%1 DESC NULLS LAST, rowid DESC").arg(caseBlind(column))
                          : QStringLiteral("%1 NULLS FIRST, rowid").arg(caseBlind(column));
    }
    QString sameAsValue() const override { return QStringLiteral(" IS NOT DISTINCT FROM ?"); }

    // The connection's lock timeout (connectionOpened) mirrors the file's busy timeout.
    QStringList beginWrite() const override { return {QStringLiteral("BEGIN")}; }
    QString lockForWrite() const override { return QStringLiteral(" FOR UPDATE"); }

    QString recordIdColumn() const override {
        return QStringLiteral("rowid bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    }
    bool historyMadeWithStores() const override { return true; }
    QString numberType() const override { return QStringLiteral("double precision"); }
    QString textType() const override { return QStringLiteral("text"); }
    QString createIndex(const QString& name, const QString& table, const QString& field, bool unique) const override {
        // A group of equal keys (the lines of one order list) is walked in record id order.
        return unique ? QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3 NULLS FIRST)")
                            .arg(SqlText::quotedName(name), SqlText::quotedName(table), caseBlind(SqlText::quotedName(field)))
                      : QStringLiteral("CREATE INDEX %1 ON %2 (%3 NULLS FIRST, rowid)")
                            .arg(SqlText::quotedName(name), SqlText::quotedName(table), caseBlind(SqlText::quotedName(field)));
    }
    QString counterColumn() const override { return QStringLiteral("bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY"); }
    QStringList appendOnly(const QString& table, const QString& message) const override {
        return {QStringLiteral("CREATE OR REPLACE FUNCTION marrowick_refuse_change() RETURNS trigger "
                               "LANGUAGE plpgsql AS $body$ BEGIN RAISE EXCEPTION '%', TG_ARGV[0]; END $body$"),
                QStringLiteral("CREATE TRIGGER %1Kept BEFORE UPDATE OR DELETE ON %1 FOR EACH ROW "
                               "EXECUTE FUNCTION marrowick_refuse_change(%2)")
                    .arg(table, SqlText::textLiteral(message))};
    }
    QString numberOrZero(const QString& expression) const override {
        return QStringLiteral("COALESCE(%1, 0)").arg(expression);
    }
    QString numberOrNull(const QString& expression) const override { return expression; }

    // The name of table as the server spells it: the same name, or the only one differing in case.
    Result<QString> spelling(const QSqlDatabase& db, const QString& table) const {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                     "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'v', 'm', 'p', 'f') "
                                     "AND lower(c.relname) = lower(?) ORDER BY c.relname = ? DESC, c.relname"));
        query.addBindValue(table);
        query.addBindValue(table);
        if (!query.exec())
            return readFailed(query);
        return query.next() ? query.value(0).toString() : QString();
    }

    std::optional<QString> storedMark(const QSqlDatabase& db) const override {
        // The position the server inserts its log records at moves before any change can be seen by
        // another session, whatever its commit settings. A transaction of this session that changed
        // something has an id of its own.
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT pg_current_wal_insert_lsn()::text, txid_current_if_assigned() IS NULL")) ||
            !query.next() || !query.value(1).toBool())
            return std::nullopt;
        return query.value(0).toString();
    }

    Result<Layout> layout(const QSqlDatabase& db, const QString& table) const override {
        const Result<QString> name = spelling(db, table);
        if (!name)
            return name.status();
        Layout layout{name->isEmpty() ? table : *name, {}};
        if (name->isEmpty())
            return layout;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(QStringLiteral(
            "SELECT a.attname, upper(format_type(a.atttypid, a.atttypmod)), "
            "EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = a.attrelid AND i.indisprimary "
            "AND a.attnum = ANY (i.indkey)) "
            "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
            "JOIN pg_namespace n ON n.oid = c.relnamespace "
            "WHERE n.nspname = current_schema() AND c.relname = ? AND a.attnum > 0 AND NOT a.attisdropped "
            "ORDER BY a.attnum"));
        query.addBindValue(*name);
        if (!query.exec())
            return readFailed(query);
        while (query.next()) {
            const QString column = query.value(0).toString();
            // The record id every table made here begins with.
            if (column == QLatin1String("rowid"))
                continue;
            layout.columns.append({column, query.value(1).toString(), query.value(2).toBool()});
        }
        return layout;
    }
    Result<ViewedLayout> viewedLayout(const QSqlDatabase& db, const QString& table) const override {
        const Result<Layout> found = layout(db, table);
        if (!found)
            return found.status();
        if (found->columns.isEmpty())
            return Status::failure(QStringLiteral("the database holds no table of that name"));
        ViewedLayout viewed;
        viewed.table = found->table;
        const Result<QStringList> viewNames = views(db);
        if (!viewNames)
            return viewNames.status();
        viewed.isTable = !viewNames->contains(viewed.table);
        // By name: the record id of the stores tables is not one of their fields.
        viewed.namedColumns = true;
        int keys = 0;
        for (const Column& column : found->columns)
            viewed.columns.append(ViewedColumn{column.name, column.type, column.primaryKey ? ++keys : 0, false});
        if (!viewed.isTable)
            return viewed;
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("SELECT rowid FROM %1 LIMIT 0").arg(SqlText::quotedName(viewed.table))))
            viewed.rowIdName = QStringLiteral("rowid");
        return viewed;
    }
    QString shownName(const QSqlDatabase&) const override { return QStringLiteral("the stores database on the server"); }
    Result<QStringList> tables(const QSqlDatabase& db) const override {
        return names(db, QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                        "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'v', 'm', 'p', 'f') "
                                        "ORDER BY c.relname"));
    }
    Result<QStringList> views(const QSqlDatabase& db) const override {
        return names(db, QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                        "WHERE n.nspname = current_schema() AND c.relkind IN ('v', 'm') "
                                        "ORDER BY c.relname"));
    }
    QString indexField(const QSqlDatabase& db, const QString& index) const override {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT a.attname FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
                                     "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                     "JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = i.indkey[0] "
                                     "WHERE n.nspname = current_schema() AND lower(c.relname) = lower(?)"));
        query.addBindValue(index);
        if (query.exec() && query.next())
            return query.value(0).toString();
        return QString();
    }
};

} // namespace

const Engine& Engine::file() {
    static const FileEngine engine;
    return engine;
}

const Engine& Engine::server() {
    static const ServerEngine engine;
    return engine;
}

const Engine& Engine::of(const QString& location) {
    return ServerLocation::names(location) ? server() : file();
}

QString Engine::senderMark(const QSqlDatabase& db) {
    return db.driver() ? db.driver()->property(kSenderProperty).toString() : QString();
}

const Engine& Engine::of(const QSqlDatabase& db) {
    return db.driverName() == QLatin1String("QPSQL") ? server() : file();
}

} // namespace Marrowick
