/*
 * Finds the tool a receipt is booked on by an exact PartRef seek on the Tools index, and returns
 * its cost each, quantity and allocated quantity as the cursor's text.
 */
#include "receiving/ReceivingRecords.h"

#include "db/CursorSteps.h"
#include "db/Schema.h"
#include "db/TableCursor.h"

namespace Marrowick::ReceivingRecords {

namespace T = Schema::Tools;

namespace {

QString field(const TableCursor& cursor, const char* name) {
    return cursor.text(QString::fromLatin1(name));
}

} // namespace

Result<std::optional<ToolFigures>> readTool(TableCursor& tools, const QString& partRef) {
    const Result<bool> found =
        CursorSteps::seekExactly(tools, QString::fromLatin1(T::Index), QString::fromLatin1(T::PartRef), partRef);
    if (!found)
        return found.status();
    // A tool that is not found is a success with no figures, unlike a failed seek.
    if (!*found)
        return std::optional<ToolFigures>();
    return std::optional<ToolFigures>(
        ToolFigures{field(tools, T::CostEach), field(tools, T::Quantity), field(tools, T::AllocatedQty)});
}

} // namespace Marrowick::ReceivingRecords
