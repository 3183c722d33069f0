#pragma once

#include "common/Result.h"
#include "db/OrderLines.h"

#include <QString>

namespace Marrowick {

// A tool's figures as its Tools record holds them: text, empty when the field is empty.
struct ToolFigures {
    QString quantity;
    QString allocatedQty;
    QString costEach;

    bool operator==(const ToolFigures& other) const {
        return quantity == other.quantity && allocatedQty == other.allocatedQty && costEach == other.costEach;
    }
};

// The stock taken and given back by the lines of an order list. Adding a line takes its quantity from the
// tool's free quantity; what the free quantity cannot cover becomes allocated quantity, and the line's
// comment is marked so that receiving knows the delivery is already spoken for. Removing a line gives its
// quantity back to the allocated quantity first and the rest to the free quantity.
//
// Figures are computed as numbers and written back as their plain decimal text; an empty figure counts
// as 0. Everything is checked before anything is computed: a failure names the tool and changes nothing.
class OrderLineBooking {
public:
    // Put in front of the comment of a line ordered beyond the free quantity.
    static const QString& allocationMark();
    // A comment is marked when it holds the word in capitals anywhere.
    static bool isMarked(const QString& comment);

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
};

} // namespace Marrowick
