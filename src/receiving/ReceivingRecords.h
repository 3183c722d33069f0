#pragma once

#include "common/Result.h"
#include "db/OrderLines.h"
#include "receiving/ReceiptBooking.h"

#include <QList>
#include <QString>

#include <optional>

namespace Marrowick {

class TableCursor;

// Reading what a receipt is booked against: the lines of an order list and the tool's figures.
namespace ReceivingRecords {

// The OrderItems cursor's current record, with its record id.
OrderLine currentLine(const TableCursor& orderItems);

// The lines whose OrderItemsId is exactly number (letter case counting), in the order of the index
// "OrderItemsID". The index ignores letter case, so lines of "abc" and "ABC" may stand mixed in it: the walk
// goes through all of them and keeps only the exact ones. Empty when number is empty or has no lines.
Result<QList<OrderLine>> readOrderList(TableCursor& orderItems, const QString& number);

// The figures of the tool whose PartRef is exactly partRef; none when there is no such tool. The Tools
// cursor stands on that tool afterwards.
Result<std::optional<ToolFigures>> readTool(TableCursor& tools, const QString& partRef);

} // namespace ReceivingRecords
} // namespace Marrowick
