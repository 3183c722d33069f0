// The check of a stores database on a PostgreSQL server, by its nature of one engine only: it speaks the
// server's own SQL (its catalog, amcheck) directly, below no engine boundary.
#include "utilities/ServerDatabaseCheck.h"

#include "engine/Connections.h"
#include "engine/ServerLocation.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace Marrowick {

namespace {

// The tables checked, as the server spells them and as the report names them.
struct CheckedTable {
    // The name as given to to_regclass and spliced into the SQL; the quoted ones keep their mixed
    // case on the server, the unquoted ones are read in lower case.
    const char* table;
    const char* shown;
};
// The order here is the order of the checks and of the report lines.
constexpr CheckedTable kTables[] = {
    {"\"Tools\"", "Tools"},           {"\"IDFormat\"", "IDFormat"},    {"\"Supplier\"", "Supplier"},
    {"\"OrderItems\"", "OrderItems"}, {"stockmoves", "stockmoves"}, {"stockmovelines", "stockmovelines"},
};

// Damage lines reported per table at most; the rest are counted.
constexpr int MaxDamageLines = 5;

// Runs one check inside a savepoint, so that a check the server refuses leaves the transaction usable
// for the next. Returns the error, or an invalid one when it ran; rows are handed to row.
template <typename Row>
QSqlError runChecked(const QSqlDatabase& db, const QString& sql, const QStringList& values, Row row) {
    // The savepoint statements go through a second query object, so the check's own error and
    // result rows are not replaced by them.
    QSqlQuery mark(db);
    QSqlQuery query(db);
    mark.exec(QStringLiteral("SAVEPOINT server_check"));
    query.prepare(sql);
    for (const QString& value : values)
        query.addBindValue(value);
    // After a failed statement the server refuses every further statement until the transaction is
    // rolled back; returning to the savepoint makes it usable again without losing the READ ONLY
    // transaction.
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        mark.exec(QStringLiteral("ROLLBACK TO SAVEPOINT server_check"));
        return error;
    }
    // Rows are handed to row one at a time, before the savepoint is released.
    while (query.next())
        row(query);
    // Releasing keeps savepoints from piling up across the many calls made with the same name.
    mark.exec(QStringLiteral("RELEASE SAVEPOINT server_check"));
    // A default QSqlError is not valid; callers treat isValid() as "the check failed".
    return QSqlError();
}

// Prefers the server's own message; when the driver gives none, Qt's combined error text is shown
// instead.
QString serverWords(const QSqlError& error) {
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text() : text;
}

} // namespace

Result<ServerCheckReport> checkServerStoresDatabase(const QString& location) {
    const Result<ServerLocation::Parts> parts = ServerLocation::parse(location);
    if (!parts)
        return Status::failure(
            QStringLiteral("The server location cannot be read: %1. Nothing was checked.").arg(parts.error()));
    const QString server = ServerLocation::describe(*parts);
    // Only isOpen is checked; the reason for a refusal comes from openError and is put on one
    // line.
    const std::unique_ptr<PrivateConnection> connection = PrivateConnection::toLocation(location);
    if (!connection->isOpen())
        return Status::failure(
            QStringLiteral("The server (%1) cannot be reached or refused the connection: %2. Nothing was checked.")
                .arg(server, connection->openError().simplified()));
    // All statements below run on this one connection, so they share the transaction started next.
    const QSqlDatabase db = connection->db();
    QSqlQuery query(db);
    // Every check only reads: the transaction itself refuses any change.
    if (!query.exec(QStringLiteral("START TRANSACTION READ ONLY")))
        return Status::failure(QStringLiteral("The stores database on the server (%1) cannot be checked: %2")
                                   .arg(server, serverWords(query.lastError())));
    // Both stay empty when this query fails; they are only used in the report text.
    QString database, user;
    if (query.exec(QStringLiteral("SELECT current_database(), current_user")) && query.next()) {
        database = query.value(0).toString();
        user = query.value(1).toString();
    }

    ServerCheckReport report;
    QStringList lines;
    lines.append(QStringLiteral("The stores database %1 is kept on a server (%2). The repair changes nothing "
                                "there; it ran the server's read-only checks:")
                     .arg(database, server));

    // Which tables there are; a database without the stock history yet has no history tables.
    QList<const CheckedTable*> present;
    // to_regclass gives NULL for a name that does not exist instead of failing; a check that
    // itself fails leaves exists false, so that table is simply left out.
    for (const CheckedTable& table : kTables) {
        bool exists = false;
        runChecked(db, QStringLiteral("SELECT to_regclass(?) IS NOT NULL"), {QString::fromLatin1(table.table)},
                   [&exists](QSqlQuery& row) { exists = row.value(0).toBool(); });
        if (exists)
            present.append(&table);
    }

    // Reading every record finds pages the server cannot read.
    QStringList counted;
    // A count that fails marks damage; one that runs adds "Tools 120" style entries to counted.
    for (const CheckedTable* table : present) {
        qint64 records = 0;
        const QSqlError error =
            runChecked(db, QStringLiteral("SELECT count(*) FROM %1").arg(QString::fromLatin1(table->table)), {},
                       [&records](QSqlQuery& row) { records = row.value(0).toLongLong(); });
        if (error.isValid()) {
            report.damage = true;
            lines.append(QStringLiteral("- %1 cannot be read: %2").arg(table->shown, serverWords(error)));
        } else {
            counted.append(QStringLiteral("%1 %2").arg(table->shown).arg(records));
        }
    }
    // Example: two tables counted give "- every record was read: Tools 120, IDFormat 3."; with
    // none counted the list after the colon is empty.
    lines.append(QStringLiteral("- every record was read: %1.").arg(counted.join(QStringLiteral(", "))));

    // The extension's checks, where an administrator installed it in this database.
    QString schema, version;
    // quote_ident makes the schema safe to splice into the function calls below; an empty schema
    // after this means amcheck is not installed in this database.
    runChecked(db,
               QStringLiteral("SELECT quote_ident(n.nspname), e.extversion FROM pg_extension e "
                              "JOIN pg_namespace n ON n.oid = e.extnamespace WHERE e.extname = 'amcheck'"),
               {}, [&](QSqlQuery& row) {
                   schema = row.value(0).toString();
                   version = row.value(1).toString();
               });
    // available only changes the hint appended: whether the server could install amcheck at all.
    if (schema.isEmpty()) {
        bool available = false;
        runChecked(db, QStringLiteral("SELECT 1 FROM pg_available_extensions WHERE name = 'amcheck'"), {},
                   [&available](QSqlQuery&) { available = true; });
        lines.append(
            QStringLiteral("- the checks of tables and indexes (the extension amcheck) are not installed in this "
                           "database, so they did not run. The program installs nothing on a server; an "
                           "administrator installs them once, as a superuser, on the server: "
                           "su postgres -c \"psql -d %1 -c 'CREATE EXTENSION amcheck'\"%2.")
                .arg(database, available ? QString()
                                         : QStringLiteral(" (the server has no amcheck to install; it comes with "
                                                          "the server's package, postgresql-15 on Debian)")));
    } else {
        // Set once amcheck is found, even if its checks are refused later.
        report.amcheck = true;
        int tablesChecked = 0;
        int indexesChecked = 0;
        QString refused;
        // For each present table the heap is checked first, then each of its btree indexes.
        for (const CheckedTable* table : present) {
            const QString name = QString::fromLatin1(table->table);
            int damaged = 0;
            QStringList damage;
            QSqlError error = runChecked(
                db,
                QStringLiteral("SELECT blkno, offnum, msg FROM %1.verify_heapam(to_regclass(?))").arg(schema), {name},
                [&](QSqlQuery& row) {
                    // Every damage row is counted but only the first MaxDamageLines are kept: 8
                    // rows give damaged 8 with 5 lines, and the report line ends with "; ...".
                    if (++damaged <= MaxDamageLines)
                        damage.append(QStringLiteral("block %1, item %2: %3")
                                          .arg(row.value(0).toString(), row.value(1).toString(),
                                               row.value(2).toString()));
                });
            if (error.isValid()) {
                // This error code stops every further amcheck call, and the server's words replace
                // the summary line.
                if (error.nativeErrorCode() == QLatin1String("42501")) {
                    refused = serverWords(error);
                    break;
                }
                // Any other heap-check failure counts as one problem of the table, which then is
                // not counted as checked; its indexes are still checked.
                ++damaged;
                damage.append(serverWords(error));
            } else {
                ++tablesChecked;
            }
            QStringList indexes;
            // Index names come back as text so they can be passed to to_regclass again; a failed
            // listing leaves the list empty and the table's indexes unchecked.
            runChecked(db,
                       QStringLiteral("SELECT i.indexrelid::regclass::text FROM pg_index i "
                                      "JOIN pg_class c ON c.oid = i.indexrelid JOIN pg_am a ON a.oid = c.relam "
                                      "WHERE i.indrelid = to_regclass(?) AND a.amname = 'btree' ORDER BY 1"),
                       {name}, [&indexes](QSqlQuery& row) { indexes.append(row.value(0).toString()); });
            // error is reused from the heap check; the break here leaves only the index loop,
            // which is why refused is tested again below.
            for (const QString& index : std::as_const(indexes)) {
                error = runChecked(db, QStringLiteral("SELECT %1.bt_index_check(to_regclass(?))").arg(schema),
                                   {index}, [](QSqlQuery&) {});
                if (!error.isValid()) {
                    ++indexesChecked;
                } else if (error.nativeErrorCode() == QLatin1String("42501")) {
                    refused = serverWords(error);
                    break;
                } else {
                    ++damaged;
                    damage.append(QStringLiteral("index %1: %2").arg(index, serverWords(error)));
                }
            }
            if (!refused.isEmpty())
                break;
            // Tables without problems add no line of their own.
            if (damaged > 0) {
                report.damage = true;
                lines.append(QStringLiteral("- %1: %2 problem(s) found: %3%4")
                                 .arg(QString::fromLatin1(table->shown))
                                 .arg(damaged)
                                 .arg(damage.join(QStringLiteral("; ")),
                                      damaged > damage.size() ? QStringLiteral("; ...") : QString()));
            }
        }
        // With a refusal the counts of checked tables and indexes are not reported, only how to
        // grant the rights.
        if (!refused.isEmpty()) {
            lines.append(QStringLiteral("- the checks of the extension amcheck %1 are installed, but the user %2 may "
                                        "not run them (%3); an administrator runs them with pg_amcheck, or lets "
                                        "the user run them with: GRANT EXECUTE ON FUNCTION %4.bt_index_check(regclass), "
                                        "%4.verify_heapam(regclass, boolean, boolean, text, bigint, bigint) TO %2")
                             .arg(version, user, refused, schema));
        } else {
            lines.append(QStringLiteral("- the extension amcheck %1 checked %2 tables and %3 indexes: %4.")
                             .arg(version)
                             .arg(tablesChecked)
                             .arg(indexesChecked)
                             .arg(report.damage ? QStringLiteral("damage was found, listed above")
                                                : QStringLiteral("no damage was found")));
        }
    }
    // Ends the read-only transaction; there is nothing to undo.
    query.exec(QStringLiteral("ROLLBACK"));

    lines.append(
        QStringLiteral("A server's databases are checked and mended by its administrator: pg_amcheck -d %1 checks "
                       "every table and index (with amcheck installed); REINDEX TABLE rebuilds the indexes of a "
                       "table whose index is damaged; VACUUM (VERBOSE, ANALYZE) reclaims space and refreshes the "
                       "figures the server plans with; pg_dump -Fc -f stores.dump %1 makes a backup, which "
                       "pg_restore puts back. Nothing was changed.")
            .arg(database));
    // The report is returned even when damage was found; only an unreadable location, an
    // unreachable server or a refused transaction fails.
    report.text = lines.join(QLatin1Char('\n'));
    return report;
}

} // namespace Marrowick
