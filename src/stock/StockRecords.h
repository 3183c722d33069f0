#pragma once

#include "common/Result.h"
#include "stock/ToolIdFormat.h"

#include <QString>
#include <QStringList>

namespace Marrowick {

class TableCursor;

// The ID format the stock windows read from the IDFormat cursor.
namespace StockRecords {

// The IDFormat cursor's current record; all words empty when there is none.
IdFormatWords currentIdFormat(const TableCursor& idFormats);

} // namespace StockRecords
} // namespace Marrowick
