#pragma once

#include "common/Result.h"

#include <QString>

namespace Marrowick {

class TableCursor;

// Undoes one receipt recorded in the stock history: the tool's Quantity, AllocatedQty and CostEach and
// each line's OutstandingQuantity and UnitValue go back by exactly what that receipt changed, in one
// transaction, recorded as a move of kind "undo" that names the receipt. The receipt stays in the history.
//
// Refused, with nothing written, when the move is not a receipt (an undo is never undone), when it was
// undone already, when a line it changed no longer exists, or when going back would make a figure negative
// that is not negative now (the stock has since been taken).
class ReceiptUndo {
public:
    struct Preview {
        QString changes; // what undoing would change as the file holds it now, for the confirmation
        QString refusal; // when not empty the receipt cannot be undone, and this says why
    };
    static Result<Preview> preview(TableCursor& tools, TableCursor& orderItems, qint64 moveId);

    struct Undone {
        qint64 undoMoveId = 0; // the move that records the undo
        QString refusal;       // when not empty nothing was written, and this says why
    };
    static Result<Undone> undo(TableCursor& tools, TableCursor& orderItems, qint64 moveId);
};

} // namespace Marrowick
