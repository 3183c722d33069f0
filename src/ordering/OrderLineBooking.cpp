/*
 * Works out the stock figures an order line takes from or gives back to its tool, and books them
 * on the stores database. add and remove only compute: they parse the line's and the tool's
 * figures, refuse any that is not a number or whose result no field can hold, and return new text
 * figures. addLine and removeLine call them inside the callback they pass to Booking::run on the
 * tools cursor: they seek the tool, write its figures, store or delete the order item record, and
 * hand back a StockMove describing the change. A refusal raised inside the callback reaches the
 * caller as a Booked whose refusal text is set, not as a failed Status.
 */
#include "ordering/OrderLineBooking.h"

#include "db/Booking.h"
#include "db/NumberText.h"
#include "db/Schema.h"
#include "db/TableCursor.h"

#include <QCoreApplication>

#include <optional>

namespace Marrowick {

namespace {

// These are free functions, not class members, so the translation context is named here; every
// message of this file is translated under "OrderLineBooking".
QString tr(const char* text) {
    return QCoreApplication::translate("OrderLineBooking", text);
}

using ToolRecords::figure;

// The message names the tool, the field label (what) and the raw text that failed to parse, so the
// user can find the bad figure.
Status notANumber(const QString& partRef, const QString& what, const QString& text) {
    return Status::failure(
        tr("The tool \"%1\": its %2 \"%3\" is not a number; nothing was changed.").arg(partRef, what, text));
}

// Used both for a quantity just entered (add) and for a stored line's quantity (remove); either
// way it quotes the line's own text.
Status lineQuantityNotANumber(const OrderLine& line) {
    return Status::failure(tr("The line for the tool \"%1\": its quantity \"%2\" is not a number; nothing was "
                              "changed.")
                               .arg(line.partRef, line.quantity));
}

// The text of a computed figure, or the refusal of a figure no field can hold.
Result<QString> figureText(double value, const QString& partRef, const QString& field) {
    // figureText yields nothing when the value cannot be written as a field's text; the refusal
    // then names the tool and the field.
    if (std::optional<QString> text = ToolRecords::figureText(value))
        return *text;
    return Status::failure(ToolRecords::tooLarge(partRef, field));
}

namespace O = Schema::OrderItems;

// The Schema field names are Latin-1 C strings; TableCursor::setText takes them as QString.
QString name(const char* field) {
    return QString::fromLatin1(field);
}

} // namespace

// Example: a tool with Quantity 5 and AllocatedQty 2, and a line for 8. free = 5 - 8 = -3, so
// AllocatedQty becomes 2 + 3 = 5, Quantity becomes 0 and the comment is marked. A line for 4
// against Quantity 10 gives free = 6, which is written back as Quantity, with AllocatedQty left as
// it was.
Result<OrderLineBooking::Added> OrderLineBooking::add(const ToolFigures& tool, const OrderLine& entered) {
    const std::optional<double> ordered = NumberText::toNumber(entered.quantity);
    if (!ordered)
        return lineQuantityNotANumber(entered);
    const std::optional<double> quantity = figure(tool.quantity);
    if (!quantity)
        return notANumber(entered.partRef, tr("Quantity"), tool.quantity);
    const std::optional<double> allocated = figure(tool.allocatedQty);
    if (!allocated)
        return notANumber(entered.partRef, tr("AllocatedQty"), tool.allocatedQty);

    Added added;
    added.line = entered;
    // The record id is not known until the line is saved; addLine reads it back afterwards with
    // currentLine.
    added.line.id = 0;
    added.line.outstandingQuantity = entered.quantity;
    added.tool = tool;
    added.tool.costEach = entered.unitValue;

    // A negative free quantity is the part the tool's stock cannot cover.
    const double free = *quantity - *ordered;
    if (free < 0) {
        // Subtracting a negative free quantity adds the shortfall to the allocation.
        const Result<QString> allocatedText = figureText(*allocated - free, entered.partRef, tr("AllocatedQty"));
        if (!allocatedText)
            return allocatedText.status();
        added.tool.allocatedQty = *allocatedText;
        added.tool.quantity = QStringLiteral("0");
        // A comment that already carries the mark is not marked a second time.
        if (!ToolRecords::isMarked(entered.comment))
            added.line.comment = ToolRecords::allocationMark() + entered.comment;
    } else {
        const Result<QString> freeText = figureText(free, entered.partRef, tr("Quantity"));
        if (!freeText)
            return freeText.status();
        added.tool.quantity = *freeText;
    }
    return added;
}

// Example: AllocatedQty 5 with a line of 8 given back: stillAllocated = -3, so AllocatedQty
// becomes 0 and Quantity rises by 3. With a line of 2: AllocatedQty becomes 3 and Quantity is
// unchanged.
Result<ToolFigures> OrderLineBooking::remove(const ToolFigures& tool, const OrderLine& stored) {
    const std::optional<double> givenBack = figure(stored.quantity);
    if (!givenBack)
        return lineQuantityNotANumber(stored);
    const std::optional<double> quantity = figure(tool.quantity);
    if (!quantity)
        return notANumber(stored.partRef, tr("Quantity"), tool.quantity);
    const std::optional<double> allocated = figure(tool.allocatedQty);
    if (!allocated)
        return notANumber(stored.partRef, tr("AllocatedQty"), tool.allocatedQty);

    ToolFigures figures = tool;
    const double stillAllocated = *allocated - *givenBack;
    if (stillAllocated < 0) {
        const Result<QString> quantityText = figureText(*quantity - stillAllocated, stored.partRef, tr("Quantity"));
        if (!quantityText)
            return quantityText.status();
        figures.quantity = *quantityText;
        figures.allocatedQty = QStringLiteral("0");
    } else {
        const Result<QString> allocatedText = figureText(stillAllocated, stored.partRef, tr("AllocatedQty"));
        if (!allocatedText)
            return allocatedText.status();
        figures.allocatedQty = *allocatedText;
    }
    return figures;
}

Result<OrderLineBooking::Booked> OrderLineBooking::addLine(TableCursor& tools, TableCursor& orderItems,
                                                           const OrderLine& entered) {
    // Both cursors must be on one file; otherwise the booking is not started and that status is
    // returned.
    if (Status same = ToolRecords::onOneFile(tools, orderItems); !same)
        return same;
    Booked booked;
    const Result<Booking::Done> done = Booking::run(
        tools,
        tr("Adding a line for the tool \"%1\" to the order list \"%2\"").arg(entered.partRef, entered.orderItemsId),
        [&]() -> Result<Booking::Outcome> {
            // The tool is sought inside the callback, so the figures computed below come from what
            // this booking read.
            const Result<std::optional<ToolFigures>> tool = ToolRecords::seekTool(tools, entered.partRef);
            if (!tool)
                return tool.status();
            // A missing tool is a refusal, not a failure: the caller shows the text and nothing is
            // stored.
            if (!*tool)
                return Booking::refused(
                    tr("The tool \"%1\" is not in the stores database. The line was not added.").arg(entered.partRef));
            const Result<Added> added = add(**tool, entered);
            if (!added)
                return added.status();
            // The tool's new figures are stored before the line is created; a failure at any later
            // step returns from the callback with that status.
            if (Status stored = ToolRecords::storeFigures(tools, entered.partRef, added->tool); !stored)
                return stored;

            // addNew starts a blank record; the fields set below take effect only at
            // saveCurrentRecord.
            if (Status started = orderItems.addNew(); !started)
                return started;
            const OrderLine& line = added->line;
            orderItems.setText(name(O::OrderItemsId), line.orderItemsId);
            orderItems.setText(name(O::Date), line.date);
            orderItems.setText(name(O::RqDate), line.rqDate);
            orderItems.setText(name(O::Quantity), line.quantity);
            orderItems.setText(name(O::OutstandingQuantity), line.outstandingQuantity);
            orderItems.setText(name(O::Comment), line.comment);
            orderItems.setText(name(O::PartRef), line.partRef);
            orderItems.setText(name(O::UnitValue), line.unitValue);
            if (Status stored = orderItems.saveCurrentRecord(); !stored)
                return stored;
            // Read back from the saved record, so booked.line carries the id the database gave it;
            // the move below records that id.
            booked.line = OrderLines::currentLine(orderItems);
            StockMove move = ToolRecords::moveOf(StockMoves::Kind::LineAdded, entered.partRef, **tool, added->tool);
            move.orderItemsId = booked.line.orderItemsId;
            move.orderLineId = booked.line.id;
            // The outstanding quantity goes from nothing to the line's whole quantity.
            move.outstandingChange = StockMoves::change(QString(), booked.line.outstandingQuantity);
            return Booking::moved(std::move(move));
        });
    if (!done)
        return done.status();
    // A refusal returns an empty line together with the reason.
    if (!done->refusal.isEmpty())
        return Booked{{}, done->refusal};
    return booked;
}

Result<OrderLineBooking::Booked> OrderLineBooking::removeLine(TableCursor& tools, TableCursor& orderItems,
                                                              const OrderLine& listed, ToolGone toolGone) {
    if (Status same = ToolRecords::onOneFile(tools, orderItems); !same)
        return same;
    const QString& number = listed.orderItemsId;
    // Set only when the refusal is for a missing tool, so the caller can ask the user and try
    // again with ToolGone::RemoveLineOnly.
    bool toolIsGone = false;
    const Result<Booking::Done> done = Booking::run(
        tools, tr("Removing a line from the order list \"%1\"").arg(number), [&]() -> Result<Booking::Outcome> {
            // The tool first, then its line, as every booking takes them.
            const Result<std::optional<ToolFigures>> tool = ToolRecords::seekTool(tools, listed.partRef);
            if (!tool)
                return tool.status();

            // The record is found by the id the list kept with the line.
            const Result<bool> there = orderItems.moveToRecord(listed.id);
            if (!there)
                return there.status();
            // The record must still be the line the list showed: another program may have removed it, and the
            // record number may since have been given to a line of its own.
            if (!*there || OrderLines::currentLine(orderItems) != listed)
                return Booking::refused(
                    tr("This line is no longer in the order list \"%1\" as it was listed: it was changed or "
                       "removed elsewhere. Nothing was changed; the order list is shown again as stored.")
                        .arg(number));
            // With RemoveLineOnly a missing tool does not stop the removal; the line is deleted
            // without giving stock back.
            if (!*tool && toolGone == ToolGone::Refuse) {
                toolIsGone = true;
                return Booking::refused(
                    tr("The tool \"%1\" is not in the stores database. The line was not removed.").arg(listed.partRef));
            }
            // A line whose tool is gone gives nothing back: its move records only what the order list no longer
            // waits for.
            StockMove move = ToolRecords::moveOf(StockMoves::Kind::LineRemoved, listed.partRef, {}, {});
            if (*tool) {
                const Result<ToolFigures> givenBack = remove(**tool, listed);
                if (!givenBack)
                    return givenBack.status();
                if (Status stored = ToolRecords::storeFigures(tools, listed.partRef, *givenBack); !stored)
                    return stored;
                // Once the tool has its stock back, the move is rebuilt with the figures before
                // and after.
                move = ToolRecords::moveOf(StockMoves::Kind::LineRemoved, listed.partRef, **tool, *givenBack);
            }
            // The record is deleted only after the tool's figures have been stored.
            if (Status deleted = orderItems.deleteCurrent(); !deleted)
                return deleted;
            move.orderItemsId = listed.orderItemsId;
            move.orderLineId = listed.id;
            // The outstanding quantity goes from the line's value to nothing.
            move.outstandingChange = StockMoves::change(listed.outstandingQuantity, QString());
            return Booking::moved(std::move(move));
        });
    if (!done)
        return done.status();
    if (!done->refusal.isEmpty())
        return Booked{{}, done->refusal, toolIsGone};
    // The line returned is the one the list showed, as it was stored before deletion.
    return Booked{listed, {}};
}

} // namespace Marrowick
