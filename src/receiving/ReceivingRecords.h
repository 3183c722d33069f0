#pragma once

#include "common/Result.h"
#include "db/OrderLines.h"
#include "receiving/ReceiptBooking.h"

#include <QList>
#include <QString>

#include <optional>

namespace Marrowick {

class TableCursor;

// Reading the tool a receipt is booked on; the order list lines come from OrderLines.
namespace ReceivingRecords {

// The figures of the tool whose PartRef is exactly partRef; none when there is no such tool. The Tools
// cursor stands on that tool afterwards.
Result<std::optional<ToolFigures>> readTool(TableCursor& tools, const QString& partRef);

} // namespace ReceivingRecords
} // namespace Marrowick
