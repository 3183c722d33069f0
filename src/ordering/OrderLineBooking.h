#pragma once

#include "common/Result.h"
#include "db/OrderLines.h"
#include "db/ToolFigures.h"

#include <QString>

namespace Marrowick {

class TableCursor;

// The stock taken and given back by the lines of an order list. Adding a line takes its quantity from the
// tool's free quantity; what the free quantity cannot cover becomes allocated quantity, and the line's
// comment is marked so that receiving knows the delivery is already spoken for. Removing a line gives its
// quantity back to the allocated quantity first and the rest to the free quantity.
//
// Figures are computed as numbers and written back as their plain decimal text; an empty figure counts
// as 0. Everything is checked before anything is computed: a failure names the tool and changes nothing,
// and so does a figure that would grow past what a number field holds.
//
// On the stores database each booking has one shape: in one transaction it reads the tool (first) and
// the line (second), computes from what it read there, and writes each field only where it still holds
// what was read; a booking that finds a figure changed by another program stores nothing.
class OrderLineBooking {
public:
    struct Added {
        ToolFigures tool; // the tool's figures once the line has taken its quantity
        OrderLine line;   // the record to store, its comment marked where the line caused an allocation
    };

    // The line composed in entered (its order list number, date, part reference, required-by date,
    // quantity, comment and unit value) taken from the tool. The tool takes the line's unit value as its
    // own; the whole quantity is outstanding.
    static Result<Added> add(const ToolFigures& tool, const OrderLine& entered);

    // The stored line's quantity given back to the tool. An empty quantity gives back nothing.
    static Result<ToolFigures> remove(const ToolFigures& tool, const OrderLine& stored);

    // What a booking on the stores database came to.
    struct Booked {
        OrderLine line;  // the line as stored (added), or as it was stored (removed)
        QString refusal; // when not empty nothing was changed, and this says why
        // Refused only because the line's tool is no longer in Tools: the line can still be removed
        // without giving stock back, once the user has agreed (ToolGone::RemoveLineOnly).
        bool toolGone = false;
    };

    // What removing a line does when its tool is no longer in Tools.
    enum class ToolGone {
        Refuse,         // nothing is changed; the refusal says so and toolGone is set
        RemoveLineOnly, // the line is removed and no stock is given back, there being no tool to take it
    };

    // Adds the line composed in entered to its order list: the tool its part reference names (exactly)
    // takes the line's quantity and unit value, and the line is stored, in one transaction. Refused when
    // that tool is not in Tools. The tools cursor is left on the tool, the order items cursor on the line.
    static Result<Booked> addLine(TableCursor& tools, TableCursor& orderItems, const OrderLine& entered);

    // Removes the line listed (its record id and the values the list showed) from its order list: its
    // quantity goes back to its tool and the record is deleted, in one transaction. Refused when the record
    // no longer holds what the list showed (removed, changed, or its record number given to another line),
    // and, unless toolGone says otherwise, when its tool is not in Tools. A tool found again gets its stock
    // back whatever toolGone says.
    static Result<Booked> removeLine(TableCursor& tools, TableCursor& orderItems, const OrderLine& listed,
                                     ToolGone toolGone = ToolGone::Refuse);
};

} // namespace Marrowick
