/*
 * Tests a server location the way the server window's Test button reports it. It parses the
 * location, opens a connection of its own, and confirms the stores tables and their fields exist.
 * It then counts the tools and fails on a server in a read-only transaction, a shared-connection
 * problem or a missing right. missingStoresTables walks the schema's table list but keeps only the
 * first gap it meets, so the message names one concrete thing. On success the result is the
 * sentence with the tool count.
 */
#include "utilities/StoresServerCheck.h"

#include "db/Schema.h"
#include "db/StoresDatabase.h"
#include "engine/Connections.h"
#include "engine/Engine.h"
#include "engine/EngineErrors.h"
#include "engine/ServerLocation.h"

#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace Marrowick {

namespace {

// What is missing from the stores tables: none of them, or the first table or field missing. Empty when
// all are there.
struct Missing {
    // True only when not one table of the schema's list was found, which tells an empty or foreign
    // database apart from a damaged one.
    bool allTables = false;
    // The first gap in schema order, either a missing table or a missing field; later gaps are not
    // recorded.
    QString first;
};

Result<Missing> missingStoresTables(const QSqlDatabase& db) {
    Missing missing;
    int present = 0;
    for (const Schema::TableSpec& table : Schema::storesTables()) {
        const Result<Engine::Layout> layout = Engine::server().layout(db, table.name);
        // A failed layout query stops the walk at once; a partial answer would only mislead.
        if (!layout)
            return layout.status();
        // An empty column list is taken as the table being absent; its fields are not looked at.
        if (layout->columns.isEmpty()) {
            if (missing.first.isEmpty())
                missing.first = QStringLiteral("it has no table %1").arg(table.name);
            continue;
        }
        ++present;
        for (const Schema::FieldSpec& field : table.fields) {
            // Field names are compared without case, so Name and name count as the same column.
            const bool found = std::any_of(layout->columns.begin(), layout->columns.end(), [&field](const auto& column) {
                return column.name.compare(field.name, Qt::CaseInsensitive) == 0;
            });
            if (!found && missing.first.isEmpty())
                missing.first = QStringLiteral("its table %1 has no field %2").arg(table.name, field.name);
        }
    }
    // Example: of the stores tables, none has columns, so present stays 0 and allTables is set.
    missing.allTables = present == 0;
    return missing;
}

} // namespace

Result<QString> checkStoresServer(const QString& location) {
    const Result<ServerLocation::Parts> parts = ServerLocation::parse(location);
    if (!parts)
        return Status::failure(QStringLiteral("The server location cannot be read: %1.").arg(parts.error()));
    const QString server = ServerLocation::describe(*parts);
    const std::unique_ptr<PrivateConnection> connection = PrivateConnection::toLocation(location);
    if (!connection->isOpen())
        return Status::failure(QStringLiteral("The server (%1) cannot be reached or refused the connection: %2")
                                   .arg(server, EngineErrors::oneLine(connection->openError())));
    const QSqlDatabase db = connection->db();
    // Wraps a problem met after connecting, so the message still names the server that answered.
    const auto failed = [&server](const QString& problem) {
        return Status::failure(
            QStringLiteral("Connected to the server (%1), but it cannot be read: %2").arg(server, problem));
    };
    const Result<Missing> missing = missingStoresTables(db);
    if (!missing)
        return failed(missing.error());
    // All tables absent is tested before a partial set, so an empty database is not reported as
    // missing just its first table.
    if (missing->allTables)
        return Status::failure(QStringLiteral("Connected, but the database holds no stores tables."));
    if (!missing->first.isEmpty())
        return Status::failure(
            QStringLiteral("Connected, but the database is not a whole stores database: %1.").arg(missing->first));

    QSqlQuery query(db);
    // The Tools table name goes through quoteIdentifier, so its spelling reaches the server
    // unchanged; a failed count or an empty result fails with Qt's error text.
    if (!query.exec(QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdentifier(QString::fromLatin1(Schema::Tools::Table)))) ||
        !query.next())
        return failed(query.lastError().text());
    const qlonglong tools = query.value(0).toLongLong();
    // The tool count is written with the user's locale grouping, e.g. 1234 as 1,234 where that
    // locale groups so, and the text is singular only for exactly 1.
    const QString found = tools == 1 ? QStringLiteral("Connected: the stores database holds 1 tool.")
                                     : QStringLiteral("Connected: the stores database holds %1 tools.")
                                           .arg(QLocale().toString(tools));
    // A failed or unanswered query here is not taken as a refusal; only the value on counts as
    // read-only.
    if (query.exec(QStringLiteral("SELECT current_setting('transaction_read_only')")) && query.next() &&
        query.value(0).toString() == QLatin1String("on"))
        return Status::failure(found + QStringLiteral(" But the server takes no changes (it is a standby or read-only)."));
    // Ends the active result before the engine's own checks send further queries on the same
    // connection.
    query.finish();
    // The same checks as opening makes, so that a location Test passes also opens.
    if (const QString pooler = Engine::server().sharedConnectionProblem(db, location); !pooler.isEmpty())
        return Status::failure(found + QStringLiteral(" But %1.").arg(pooler));
    if (const QString rights = Engine::server().missingRights(db); !rights.isEmpty())
        return Status::failure(found + QStringLiteral(" But %1.").arg(rights));
    return found;
}

} // namespace Marrowick
