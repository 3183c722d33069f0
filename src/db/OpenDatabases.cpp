#include "db/OpenDatabases.h"

#include "db/TableCursorRows.h"

#include "engine/ChangeNotices.h"
#include "engine/Connections.h"
#include "db/Schema.h"
#include "engine/Engine.h"
#include "engine/RecordIds.h"
#include "engine/ServerLocation.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace Marrowick {

namespace {

QHash<QString, std::shared_ptr<OpenDatabases::OpenDatabase>>& openFiles() {
    static QHash<QString, std::shared_ptr<OpenDatabases::OpenDatabase>> files;
    return files;
}

QString keyOf(const QString& path) {
    if (ServerLocation::names(path))
        return QStringLiteral("server:") + ServerLocation::shown(path).trimmed();
    return QFileInfo(path).canonicalFilePath();
}

QString cannotOpen(const QString& path, DatabaseCheck check, const QString& problem) {
    const QString what = check == DatabaseCheck::StoresSchema ? QStringLiteral("the stores database")
                                                                        : QStringLiteral("the database");
    return QStringLiteral("Cannot open %1 %2: %3").arg(what, ServerLocation::displayName(path), problem);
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

OpenDatabases::ConnectionMade& connectionMadeHook() {
    static OpenDatabases::ConnectionMade made = nullptr;
    return made;
}

void tellConnectionMade(OpenDatabases::OpenDatabase& database) {
    if (const OpenDatabases::ConnectionMade made = connectionMadeHook())
        made(database);
}

} // namespace

void OpenDatabases::setConnectionMade(ConnectionMade made) {
    connectionMadeHook() = made;
}

void OpenDatabases::forEachOpen(const std::function<void(OpenDatabase&)>& work) {
    const QList<std::shared_ptr<OpenDatabase>> open = openFiles().values();
    for (const std::shared_ptr<OpenDatabase>& database : open) {
        if (database->database().isOpen())
            work(*database);
    }
}

QSqlDatabase OpenDatabases::OpenDatabase::database() const {
    return QSqlDatabase::database(connectionName, false);
}

RowStatement* OpenDatabases::OpenDatabase::prepared(const QString& sql, QSqlError& error) {
    if (m_statementsEpoch != connectionEpoch) {
        m_statements.clear();
        m_statementsEpoch = connectionEpoch;
    }
    auto found = m_statements.find(sql);
    if (found == m_statements.end()) {
        auto statement = std::make_shared<RowStatement>();
        if (!statement->prepare(database(), sql, error))
            return nullptr;
        found = m_statements.insert(sql, std::move(statement));
    }
    return found.value().get();
}

std::shared_ptr<OpenDatabases::OpenDatabase> OpenDatabases::byConnection(const QString& connectionName) {
    for (const std::shared_ptr<OpenDatabase>& file : std::as_const(openFiles())) {
        if (file->connectionName == connectionName)
            return file;
    }
    return nullptr;
}

QString OpenDatabases::OpenDatabase::shownLocation() const {
    return ServerLocation::displayName(location);
}

bool OpenDatabases::stillConnected(OpenDatabase& file, const QSqlError& error) {
    return file.engine->stillConnected(file.database(), error);
}

QString OpenDatabases::recoverConnection(OpenDatabase& file, const QSqlError& error) {
    return stillConnected(file, error) ? QString() : afterLostConnection(file);
}

QString OpenDatabases::afterLostConnection(OpenDatabase& file) {
    QSqlDatabase db = file.database();
    // What was prepared on the lost connection is let go of now: once the connection is made again the
    // server would refuse to free it, and inside a transaction that refusal would end the transaction.
    file.dropStatements();
    for (DatabaseCursor* cursor : file.cursors)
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

QString OpenDatabases::reconnect(OpenDatabase& file) {
    QSqlDatabase db = file.database();
    if (db.isOpen())
        return QString();
    if (const QString problem = file.engine->openAgain(db, file.readOnly); !problem.isEmpty())
        return problem;
    ++file.connectionEpoch;
    ++file.generation;
    // The new connection listens for other storekeepers' changes again.
    tellConnectionMade(file);
    return QString();
}

Result<std::shared_ptr<OpenDatabases::OpenDatabase>> OpenDatabases::open(const QString& path, DatabaseCheck check) {
    using Check = DatabaseCheck;
    if (path.isEmpty())
        return Status::failure(cannotOpen(path, check, QStringLiteral("no file name is given")));
    const QString key = keyOf(path);
    if (!key.isEmpty()) {
        if (auto found = openFiles().find(key); found != openFiles().end()) {
            std::shared_ptr<OpenDatabase> file = found.value();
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

    const bool storesDatabase = check == Check::StoresSchema;
    auto file = std::make_shared<OpenDatabase>();
    file->key = key;
    file->location = path;
    file->connectionName = QStringLiteral("marrowick:%1").arg(key);
    file->engine = &Engine::of(path);
    file->schemaChecked = storesDatabase;
    const Engine::Opened opened = file->engine->openShared(
        file->connectionName, path, storesDatabase,
        storesDatabase ? Engine::TablesCheck(schemaProblem) : Engine::TablesCheck());
    if (!opened.problem.isEmpty())
        return Status::failure(cannotOpen(path, check, opened.problem));
    file->readOnly = opened.readOnly;
    if (!file->readOnly) {
        // A file written by an earlier version gets its lasting record ids now, once; a server's ids are
        // lasting from the start.
        if (Status lasting = RecordIds::makeLasting(file->database(), Schema::storesTableNames()); !lasting) {
            Connections::remove(file->connectionName);
            return Status::failure(cannotOpen(path, check, lasting.error()));
        }
        // A file written by an earlier version starts counting the changes of its tables now, once. One that
        // cannot just now (another program is writing it) counts from a later opening; meanwhile any change
        // elsewhere is news to every window.
        static_cast<void>(ChangeNotices::countChanges(file->database(), Schema::storesTableNames()));
    }
    openFiles().insert(key, file);
    // The shared connection listens for other storekeepers' changes.
    tellConnectionMade(*file);
    return file;
}

std::shared_ptr<OpenDatabases::OpenDatabase> OpenDatabases::find(const QString& path) {
    const QString key = keyOf(path);
    if (key.isEmpty())
        return nullptr;
    return openFiles().value(key);
}

void OpenDatabases::forget(const std::shared_ptr<OpenDatabase>& file) {
    file->m_statements.clear();
    openFiles().remove(file->key);
    Connections::remove(file->connectionName);
}

} // namespace Marrowick
