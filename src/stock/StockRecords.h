#pragma once

#include "common/Result.h"
#include "stock/ToolIdFormat.h"

#include <QString>
#include <QStringList>

namespace Marrowick {

class ProgramFolder;
class TableCursor;

// Steps on the Tools and IDFormat cursors shared by the stock windows.
namespace StockRecords {

// Points the cursor at the stores database that StoresPos.ini names (read afresh) and reopens it on the
// first record. The error names the file.
Status reopenOnStoresDatabase(TableCursor& cursor, const ProgramFolder& folder);

// Every record's field as its bound field shows it, in stored order, read in one pass. The cursor does
// not move.
Result<QStringList> readColumn(TableCursor& cursor, const QString& field);

// Makes the record whose field holds exactly key (letter case counting) the cursor's current record,
// through the named index. The cursor's own seek ignores letter case, so a list entry could otherwise
// show a record that differs from it in case. True when found; when no record holds the key exactly,
// no record is current (the bound fields are blank) and the result is false.
Result<bool> seekExactly(TableCursor& cursor, const QString& index, const QString& field, const QString& key);

// The IDFormat cursor's current record; all words empty when there is none.
IdFormatWords currentIdFormat(const TableCursor& idFormats);

} // namespace StockRecords
} // namespace Marrowick
