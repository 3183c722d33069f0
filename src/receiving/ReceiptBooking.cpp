#include "receiving/ReceiptBooking.h"

#include "db/NumberText.h"

#include <algorithm>
#include <utility>

namespace Marrowick {

namespace {

const QString nothingBooked = QStringLiteral(": nothing has been booked.");

// A number field's value; empty counts as 0, text that is no number has none.
std::optional<double> fieldValue(const QString& text) {
    if (text.trimmed().isEmpty())
        return 0.0;
    return NumberText::toNumber(text);
}

// Kept to the digits a field is written with, so that sums of decimal fractions compare as written.
double asWritten(double value) {
    return NumberText::toNumber(NumberText::format(value)).value_or(0.0);
}

// Checked before use: every figure is numeric or empty.
double valueOf(const QString& text) {
    return fieldValue(text).value_or(0.0);
}

} // namespace

Status ReceiptBooking::checkEntry(const ReceiptEntry& entry) {
    if (!NumberText::isNumeric(entry.unitValue))
        return Status::failure(QStringLiteral("No Value Entered"));
    if (!NumberText::isNumeric(entry.quantity))
        return Status::failure(QStringLiteral("No Quantity Received Entered"));
    if (entry.partRef.isEmpty())
        return Status::failure(QStringLiteral("No Part Number Entered"));
    return Status::success();
}

ReceiptBooking::ReceiptBooking(ReceiptEntry entry, std::optional<ToolFigures> tool, QList<OrderLine> orderList)
    : m_entry(std::move(entry)), m_tool(std::move(tool)), m_orderList(std::move(orderList)) {}

Status ReceiptBooking::check() const {
    if (Status entered = checkEntry(m_entry); !entered)
        return entered;
    const QString& number = m_entry.orderListNumber;
    const QString& partRef = m_entry.partRef;
    if (m_orderList.isEmpty())
        return Status::failure(number.isEmpty()
                                   ? QStringLiteral("No Order List found") + nothingBooked
                                   : QStringLiteral("Order List \"%1\" not found").arg(number) + nothingBooked);
    const bool holdsTool = std::any_of(m_orderList.cbegin(), m_orderList.cend(),
                                       [&partRef](const OrderLine& line) { return line.partRef == partRef; });
    if (!holdsTool)
        return Status::failure(QStringLiteral("Order List \"%1\" has no line for Part \"%2\"").arg(number, partRef) +
                               nothingBooked);
    if (!m_tool)
        return Status::failure(QStringLiteral("Part \"%1\" not found in Tools").arg(partRef) + nothingBooked);

    auto notNumber = [&](const QString& where, const QString& field, const QString& text) {
        return Status::failure(QStringLiteral("%1: %2 \"%3\" is not a number").arg(where, field, text) + nothingBooked);
    };
    const QString toolName = QStringLiteral("Tool \"%1\"").arg(partRef);
    if (!fieldValue(m_tool->quantity))
        return notNumber(toolName, QStringLiteral("Quantity"), m_tool->quantity);
    if (!fieldValue(m_tool->allocatedQty))
        return notNumber(toolName, QStringLiteral("AllocatedQty"), m_tool->allocatedQty);
    if (*NumberText::toNumber(m_entry.unitValue) == 0 && !fieldValue(m_tool->costEach))
        return notNumber(toolName, QStringLiteral("CostEach"), m_tool->costEach);
    for (const OrderLine& line : m_orderList) {
        if (line.partRef == partRef && !fieldValue(line.outstandingQuantity))
            return notNumber(QStringLiteral("Order List \"%1\", line of Part \"%2\"").arg(number, partRef),
                             QStringLiteral("OutstandingQuantity"), line.outstandingQuantity);
    }
    return Status::success();
}

Result<BookedReceipt> ReceiptBooking::book() const {
    if (Status checked = check(); !checked)
        return checked;

    const double received = *NumberText::toNumber(m_entry.quantity);
    BookedReceipt booked;
    booked.allocated = m_entry.pickedComment.contains(QLatin1String("ALLOCATED"));

    // The tool.
    booked.tool = *m_tool;
    const double enteredValue = *NumberText::toNumber(m_entry.unitValue);
    if (enteredValue != 0) {
        booked.unitValue = NumberText::format(enteredValue);
        booked.tool.costEach = booked.unitValue;
    } else {
        booked.unitValue = m_tool->costEach;
    }
    if (!booked.allocated)
        booked.tool.quantity = NumberText::format(valueOf(m_tool->quantity) + received);
    booked.tool.allocatedQty = NumberText::format(std::max(0.0, valueOf(m_tool->allocatedQty) - received));

    // The lines of the tool. Nothing received (a correction of 0 or less) leaves them as they are.
    if (received <= 0)
        return booked;
    struct Booking {
        const OrderLine* line;
        QString unitValue;
        QString outstanding;
    };
    QList<Booking> bookings;
    for (const OrderLine& line : m_orderList) {
        if (line.partRef == m_entry.partRef)
            bookings.append({&line, line.unitValue, line.outstandingQuantity});
    }
    const bool setsUnitValue = valueOf(booked.unitValue) != 0;
    double remaining = received;
    for (Booking& booking : bookings) {
        if (setsUnitValue)
            booking.unitValue = booked.unitValue;
        if (remaining <= 0)
            continue;
        const double outstanding = valueOf(booking.outstanding);
        if (remaining >= outstanding) {
            remaining = asWritten(remaining - outstanding);
            booking.outstanding = QStringLiteral("0");
        } else {
            booking.outstanding = NumberText::format(outstanding - remaining);
            remaining = 0;
        }
    }
    if (remaining > 0) {
        // More came than the order list still wanted of the tool: its first line shows the excess.
        Booking& first = bookings.first();
        first.outstanding = NumberText::format(valueOf(first.outstanding) - remaining);
    }

    for (const Booking& booking : bookings) {
        if (booking.unitValue != booking.line->unitValue || booking.outstanding != booking.line->outstandingQuantity)
            booked.lines.append({booking.line->id, booking.unitValue, booking.outstanding});
    }
    return booked;
}

} // namespace Marrowick
