#pragma once

#include "common/Result.h"

#include <QList>
#include <QString>

#include <functional>

namespace Marrowick {

// The rows one table of a copy holds.
struct TableRows {
    QString table;
    qint64 rows = 0;
};

// Copies a stores database from where it is kept to a new place: from a file (an SQLite stores database, or
// an old Jet (Access) file, which is converted on the way) or a server location, into a new file or a
// database on a server that holds no stores records.
//
// The four stores tables come across with every record and its record id, and the stock history (StockMoves
// with its MoveIds, and StockMoveLines) when the source keeps one; a copy back gives the same rows. A source
// without a history gives the target what a new stores database of its kind starts with: a file gets its
// history at its first change of a stock figure, a server database gets one "brought across" move per tool
// holding the figures it came with. On a server, each record id counter is set past the highest id copied.
//
// The copy is one transaction on the target, written many rows to a statement; a new file is built under a
// temporary name beside it and takes its name only when complete. Any failure leaves the target as it was;
// the source is only read, as one consistent view.
namespace DatabaseCopy {

// Told after each block of rows written to the target (and while a Jet source is converted): the table and
// how many of its rows are done. Returning false stops the copy, which then fails and writes nothing.
using Progress = std::function<bool(const QString& table, qint64 rowsDone)>;

// Copies the stores database at source (a file path or a server location) to target: a file path that
// does not exist yet, or a server location whose database holds no stores tables, or holds them all empty
// (they are then filled as they are, their rights on the server kept). Gives the rows of each table copied,
// the stores tables first. A failure names source and target (never a password) and the reason.
Result<QList<TableRows>> copy(const QString& source, const QString& target, const Progress& progress = {});

// One line per table: "Tools: 57 rows".
QString reportText(const QList<TableRows>& tables);

} // namespace DatabaseCopy
} // namespace Marrowick
