#pragma once

#include "common/Result.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace Marrowick::RecordIds {

// A record id, once handed out, is never handed out again: whatever names a record (a list line, the stock
// history, an undo) can then reach no other record. The server's identity columns never go back; a file's
// built-in rowid does (the next record after the last one deleted takes its number), so every stores table
// of a file has its record id declared as a lasting counter, still named rowid.

// Gives each of tables that still numbers its records with the built-in rowid a lasting one, every record
// keeping its id, the table its fields, indexes and triggers, all in one transaction. Only a database holding
// every one of tables is changed (another file's tables of those names are none of our business), and nothing
// on a server.
Status makeLasting(const QSqlDatabase& db, const QStringList& tables);

// Whether table (named as the database spells it) never hands out a used record id again.
Result<bool> lasting(const QSqlDatabase& db, const QString& table);

// The highest record id the table (named as the SQL names it, with its id column named unquoted) has handed
// out: its counter,
// or its highest id where that is higher.
Result<qint64> highestGiven(const QSqlDatabase& db, const QString& sqlName, const QString& idColumn);

// Makes the table's next record id larger than highest and than every id it holds, as after a copy that wrote
// the ids itself.
Status giveNextAbove(const QSqlDatabase& db, const QString& sqlName, const QString& idColumn, qint64 highest);

} // namespace Marrowick::RecordIds
