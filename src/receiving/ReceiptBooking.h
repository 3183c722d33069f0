#pragma once

#include "common/Result.h"
#include "db/OrderLines.h"
#include "db/ToolFigures.h"

#include <QList>
#include <QString>

#include <optional>

namespace Marrowick {

class TableCursor;

// A delivery as the receiving window composes it.
struct ReceiptEntry {
    QString partRef;         // the picked line's tool
    QString quantity;        // quantity received, as typed
    QString unitValue;       // unit value received, as typed; 0 keeps the tool's own
    QString pickedComment;   // the whole comment of the picked line
    QString orderListNumber; // the order list the delivery is booked against
};

// The new figures of one order line that the receipt changes.
struct LineChange {
    qint64 recordId = 0;
    QString unitValue;
    QString outstandingQuantity;

    bool operator==(const LineChange& other) const {
        return recordId == other.recordId && unitValue == other.unitValue &&
               outstandingQuantity == other.outstandingQuantity;
    }
};

// What a receipt does to the stores database.
struct BookedReceipt {
    ToolFigures tool;        // the tool's new figures
    QString unitValue;       // the unit value booked: the tool's CostEach when none was given
    bool allocated = false;  // the picked line was ordered for a job: free stock is not raised
    QList<LineChange> lines; // only the lines whose fields change, in walk order
};

// A delivery booked against an order list: the tool's stock, allocated quantity and unit value, and the
// outstanding quantities of the order list's lines of that tool.
//
// The quantity received is spread over the lines of the tool in walk order: each line it covers drops to
// 0 (a line below 0, left by an earlier excess, gives its amount back and drops to 0 as well) and the
// first line it does not cover is lowered by what is left. What exceeds every line's outstanding
// quantity goes onto the first line of the tool as a negative outstanding quantity. Every line of the
// tool takes the unit value booked unless it is 0. A receipt of 0 or less corrects the tool's figures only.
//
// Everything is checked before anything is computed, so a refused receipt changes nothing; so is a figure
// that would grow past what a number field holds. Empty number fields count as 0. Arithmetic is kept to
// the 15 significant digits the fields are written with, so that 0.3 received against lines of 0.1 and
// 0.2 clears both.
//
// On the stores database (store()) the receipt is one booking: in one transaction it reads the tool,
// then the order list's lines, computes from what it read there, and writes each field only where it
// still holds what was read; a figure another program changed meanwhile makes it store nothing.
class ReceiptBooking {
public:
    // What booking a receipt on the stores database came to.
    struct Stored {
        BookedReceipt booked;       // what was stored
        QList<OrderLine> orderList; // the order list's lines as the receipt left them, in walk order
        QString refusal;            // when not empty nothing was stored, and this says why
    };

    // Reads the tool the entry names (exactly) and the lines of its order list, books the receipt and
    // stores the tool and every changed line, all in one transaction. The tools cursor is left on the
    // tool. A failure of the engine (busy, read-only, a figure another program changed) stores nothing.
    static Result<Stored> store(TableCursor& tools, TableCursor& orderItems, const ReceiptEntry& entry);

    // The entry fields' checks, in the order the storekeeper meets them; the error is the message to show.
    static Status checkEntry(const ReceiptEntry& entry);

    // tool: the Tools record whose PartRef is exactly the entry's, when there is one.
    // orderList: every line of the entry's order list, in walk order.
    ReceiptBooking(ReceiptEntry entry, std::optional<ToolFigures> tool, QList<OrderLine> orderList);

    // The receipt's effect, or the message that says why it cannot be booked.
    Result<BookedReceipt> book() const;

private:
    Status check() const;

    ReceiptEntry m_entry;
    std::optional<ToolFigures> m_tool;
    QList<OrderLine> m_orderList;
};

} // namespace Marrowick
