#pragma once

#include "common/Result.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The pieces of copying many rows at once from one stores database into another, or into a new file, as each
// engine does them best. The record id counters that a copy moves are RecordIds'.
namespace Marrowick::BulkCopy {

// Begins a read-only view of the source that stays as it was when the first row was read until the copy
// ends: a file's read lock, held to the end; a server's snapshot.
Status beginReading(const QSqlDatabase& source);

// Begins writing a new file that is a temporary one until it is complete and reaches the disk when it is put in
// place: a crash leaves only it, so no journal is kept and nothing is synced while it is written.
Status beginFastWrite(const QSqlDatabase& target);
// Ends it: the rows are stored and the file keeps a journal again, as every stores file does.
Status endFastWrite(const QSqlDatabase& target);

// The head of an INSERT of rows into table (as the SQL names it) with columns, up to "VALUES"; withIds: the
// first column is the record id, given by the copy where the target would number the rows itself.
QString insertHead(const QSqlDatabase& target, const QString& table, const QStringList& columns, bool withIds);

// Whether a number field of the target keeps only numbers (a file keeps any value there).
bool numbersOnly(const QSqlDatabase& target);

// Keeps other connections from adding records to tables (as the SQL names them) until the transaction ends,
// while they go on reading.
Status holdAgainstAdding(const QSqlDatabase& target, const QStringList& tables);

} // namespace Marrowick::BulkCopy
