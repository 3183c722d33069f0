#pragma once

#include "common/Result.h"
#include "db/StockMoves.h"

#include <QString>

#include <optional>

namespace Marrowick {

class TableCursor;

// A tool's stock figures as its Tools record holds them: text, the way bound fields show them, empty when
// the field is empty. Every booking that changes a tool's stock reads and writes them through here.
struct ToolFigures {
    QString quantity;
    QString allocatedQty;
    QString costEach;

    bool operator==(const ToolFigures& other) const {
        return quantity == other.quantity && allocatedQty == other.allocatedQty && costEach == other.costEach;
    }
    bool operator!=(const ToolFigures& other) const { return !(*this == other); }
};

namespace ToolRecords {

// A stock figure's value: an empty field counts as 0; text that is no number has none.
std::optional<double> figure(const QString& text);

// The text a computed figure is written as; none when the value is not a finite number (an overflow),
// which no field can hold.
std::optional<QString> figureText(double value);

// Put in front of the comment of an order line ordered beyond the tool's free quantity.
const QString& allocationMark();
// A comment is marked when it holds the word in capitals anywhere: the delivery is already spoken for.
bool isMarked(const QString& comment);

// Makes the tool whose PartRef is exactly partRef (letter case counting) current and gives its figures;
// none, with no tool current, when there is no such tool. Inside a booking's transaction this is the
// reading the booking computes from.
Result<std::optional<ToolFigures>> seekTool(TableCursor& tools, const QString& partRef);

// A booking changes a tool and its order lines in one transaction: both cursors must be on one file.
Status onOneFile(const TableCursor& tools, const TableCursor& orderItems);

// The current tool's figures.
ToolFigures currentFigures(const TableCursor& tools);

// Stores the figures that differ from those the current tool was read with. The store writes a field only
// where the record still holds what was read: when another program changed one of them meanwhile, nothing
// is written and the failure (numbered TableCursor::RecordChanged) names the tool.
Status storeFigures(TableCursor& tools, const QString& partRef, const ToolFigures& figures);

// The refusal of a booking that found a figure of the tool changed by another program (or another window)
// since it was shown or read.
QString changedMeanwhile(const QString& partRef);
// The same for a figure of an order line.
QString lineChangedMeanwhile(const QString& partRef, const QString& orderItemsId);

// The move of the stock history that takes a tool's figures from before to after.
StockMove moveOf(const char* kind, const QString& partRef, const ToolFigures& before, const ToolFigures& after);

// Makes every store, new record or delete through the cursor on Tools that changes a tool's Quantity,
// AllocatedQty or CostEach a booking of its own: written together with a move of this kind in the stock
// history, the store checking that each field still holds what the cursor read. Nothing on a cursor on another
// table. Bookings, which record their own moves, do not use it.
void keepStockHistory(TableCursor& tools, const char* kind);

// The refusal of a booking whose figure would not be a finite number.
QString tooLarge(const QString& partRef, const QString& field);

} // namespace ToolRecords
} // namespace Marrowick
