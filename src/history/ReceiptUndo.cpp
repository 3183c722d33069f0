/*
 * Undoes one stock receipt and previews what undoing it would change. Both preview() and undo()
 * start from planOf(), which reads the receipt from the stock history and checks it is a receipt
 * not yet undone. It then finds the tool and each order line the receipt changed, and works out
 * every figure going back, or a refusal text instead. preview() turns a plan into a message naming
 * only the figures that change. undo() plans again inside a booking, writes the tool and each
 * line, and records an Undo move that names the receipt. A refusal travels as a value with text; a
 * failure to read or write travels as a Status.
 */
#include "history/ReceiptUndo.h"

#include "db/Booking.h"
#include "db/NumberText.h"
#include "db/OrderLines.h"
#include "db/Schema.h"
#include "db/StockMoves.h"
#include "db/StoresDatabase.h"
#include "db/TableCursor.h"
#include "db/ToolFigures.h"

#include <QCoreApplication>

#include <optional>

namespace Marrowick {

namespace {

namespace O = Schema::OrderItems;

// One translation context, "ReceiptUndo", for every text of this file.
QString tr(const char* text) {
    return QCoreApplication::translate("ReceiptUndo", text);
}

// An empty figure is shown as the word "empty", so a figure cleared by the undo still reads
// clearly in the preview.
QString shown(const QString& figure) {
    return figure.isEmpty() ? tr("empty") : figure;
}

// A figure as a field holds it, back as text.
QString figureText(const QVariant& value) {
    // A null field gives an empty text, so it compares equal to an empty field's text.
    return value.isNull() ? QString() : NumberText::format(value.toDouble());
}

// What undoing one receipt writes, read as the file holds it now.
struct Plan {
    // Non-empty when the undo is refused; the caller then uses only this text.
    QString refusal;
    QString partRef;
    QString orderItemsId;
    // The tool's figures as stored now, and a copy with quantity, allocated quantity and perhaps
    // unit value gone back.
    ToolFigures toolBefore;
    ToolFigures toolAfter;
    // One order line the receipt changed: id is its record number in the order items, and each
    // before/after pair is text as the field holds it.
    struct Line {
        qint64 id = 0;
        QString rqDate;   // the line as a storekeeper knows it: required by, and the quantity ordered
        QString quantity;
        QString outstandingBefore;
        QString outstandingAfter;
        QString unitValueBefore;
        QString unitValueAfter;
    };
    QList<Line> lines;
};

// A plan holding only the refusal, returned as a value so callers can tell it from a failed read.
Result<Plan> refused(const QString& why) {
    Plan plan;
    plan.refusal = why;
    return plan;
}

// Keeps the failure's code and prefixes its message.
Status readFailed(const Status& failure) {
    return Status::failure(tr("Reading the stock history failed: %1").arg(failure.error()), failure.code());
}

// An order list's number as the receiving window finds it: letter case aside.
bool sameOrderList(const QString& stored, const QString& booked) {
    // For example "po-12" and "PO-12" name the same list.
    return stored.compare(booked, Qt::CaseInsensitive) == 0;
}

// The value going back by what the receipt changed; refused when that makes a figure negative that is not.
std::optional<QString> goneBack(const QString& now, double changed) {
    // A figure ToolRecords::figure cannot read counts as 0. With now "5" and changed 8, back is -3
    // while 5 ≥ 0, so it is refused. With now "-2" and changed 1, the result is -3, allowed
    // because the figure was negative already.
    const double value = ToolRecords::figure(now).value_or(0.0);
    const double back = NumberText::asWritten(value - changed);
    if (back < 0 && value >= 0)
        return std::nullopt;
    return ToolRecords::figureText(back);
}

// Checks run in a fixed order and the first that fails decides the refusal. On success the tools
// cursor is left on the tool, which undo() relies on.
Result<Plan> planOf(TableCursor& tools, TableCursor& orderItems, qint64 moveId) {
    // The history is read on the connection of the file the tools cursor reads.
    const Result<QSqlDatabase> db = StoresDatabase::connection(tools.databaseName());
    if (!db)
        return db.status();
    const Result<bool> history = StockMoves::exists(*db);
    if (!history)
        return history.status();
    if (!*history)
        return refused(tr("The stores database keeps no stock history yet."));

    const Result<std::optional<StockMove>> recorded = StockMoves::read(*db, moveId);
    if (!recorded)
        return readFailed(recorded.status());
    if (!*recorded)
        return refused(tr("There is no move %1 in the stock history.").arg(moveId));
    const StockMove& receipt = **recorded;
    Plan plan;
    plan.partRef = receipt.partRef;
    plan.orderItemsId = receipt.orderItemsId;
    const QString costBefore = figureText(receipt.costBefore);
    const QString costAfter = figureText(receipt.costAfter);
    if (receipt.kind == QLatin1String(StockMoves::Kind::Undo))
        return refused(tr("Move %1 is an undo: an undo is not undone. Book the receipt again instead.").arg(moveId));
    if (receipt.kind != QLatin1String(StockMoves::Kind::Receipt))
        return refused(
            tr("Move %1 is not a receipt (it is \"%2\"): only a receipt can be undone.").arg(moveId).arg(receipt.kind));

    // The tool first, then its lines, as every booking takes them. Inside a booking the tool is locked now,
    // so that an undo of the same receipt by another program, which locked it first, is seen as stored below.
    const Result<std::optional<ToolFigures>> tool = ToolRecords::seekTool(tools, plan.partRef);
    if (!tool)
        return tool.status();

    // 0 means no move has undone this receipt yet.
    const Result<qint64> undoneBy = StockMoves::undoneBy(*db, moveId);
    if (!undoneBy)
        return readFailed(undoneBy.status());
    if (*undoneBy != 0)
        return refused(tr("The receipt %1 was undone already, by move %2.").arg(moveId).arg(*undoneBy));

    // Checked after the undone test, so a receipt already undone reports that first even when its
    // tool is gone.
    if (!*tool)
        return refused(tr("The tool \"%1\" of the receipt %2 is no longer in the stores database.")
                           .arg(plan.partRef)
                           .arg(moveId));
    plan.toolBefore = **tool;
    plan.toolAfter = **tool;
    // For example, quantity "10" with a receipt change of 4 goes back to "6".
    const std::optional<QString> quantity = goneBack(plan.toolBefore.quantity, receipt.quantityChange);
    const std::optional<QString> allocated = goneBack(plan.toolBefore.allocatedQty, receipt.allocatedChange);
    // Names AllocatedQty only when Quantity went back fine; when both fail it names Quantity.
    if (!quantity || !allocated)
        return refused(tr("Undoing the receipt %1 would make the %2 of the tool \"%3\" negative: the stock it brought "
                          "has since been taken. Nothing was changed.")
                           .arg(moveId)
                           .arg(quantity ? QStringLiteral("AllocatedQty") : QStringLiteral("Quantity"), plan.partRef));
    plan.toolAfter.quantity = *quantity;
    plan.toolAfter.allocatedQty = *allocated;
    // The unit value goes back only while it is still the one the receipt set: a later receipt's stays.
    if (costBefore != costAfter && ToolRecords::figure(plan.toolBefore.costEach) == ToolRecords::figure(costAfter))
        plan.toolAfter.costEach = costBefore;

    for (const StockMove::Line& line : receipt.lines) {
        // A false result means no record has that number; it is refused below.
        const Result<bool> there = orderItems.moveToRecord(line.orderLineId);
        if (!there)
            return there.status();
        const QString outstanding = orderItems.text(QString::fromLatin1(O::OutstandingQuantity));
        const QString unitValue = orderItems.text(QString::fromLatin1(O::UnitValue));
        if (!*there)
            return refused(tr("A line of the order list \"%1\" that the receipt %2 changed is no longer in the stores "
                              "database. Nothing was changed.")
                               .arg(plan.orderItemsId)
                               .arg(moveId));
        // The record must still be the very line the receipt changed: a record number that came to name
        // another line (of another order list, or for another tool) is not followed.
        const QString listNow = orderItems.text(QString::fromLatin1(O::OrderItemsId));
        const QString toolNow = orderItems.text(QString::fromLatin1(O::PartRef));
        // The tool must match exactly; the order list only up to letter case.
        if (toolNow != plan.partRef || !sameOrderList(listNow, plan.orderItemsId))
            return refused(tr("The line for the tool \"%1\" in the order list \"%2\" that the receipt %3 changed is no "
                              "longer in the stores database: its place is taken by a line for the tool \"%4\" in "
                              "the order list \"%5\". Nothing was changed.")
                               .arg(plan.partRef, plan.orderItemsId)
                               .arg(moveId)
                               .arg(toolNow, listNow));
        const std::optional<QString> back = goneBack(outstanding, line.outstandingChange);
        if (!back)
            return refused(tr("Undoing the receipt %1 would make a line's OutstandingQuantity negative. Nothing was "
                              "changed.")
                               .arg(moveId));
        // Unit value starts unchanged on both sides and goes back only by the rule below.
        Plan::Line planned{line.orderLineId,
                           orderItems.text(QString::fromLatin1(O::RqDate)),
                           orderItems.text(QString::fromLatin1(O::Quantity)),
                           outstanding,
                           *back,
                           unitValue,
                           unitValue};
        const QString unitValueBefore = figureText(line.unitValueBefore);
        const QString unitValueAfter = figureText(line.unitValueAfter);
        // The same rule as the tool's cost: the value goes back only if the line still holds the
        // one this receipt set.
        if (unitValueBefore != unitValueAfter && ToolRecords::figure(unitValue) == ToolRecords::figure(unitValueAfter))
            planned.unitValueAfter = unitValueBefore;
        plan.lines.append(planned);
    }
    return plan;
}

} // namespace

// A refusal gives a Preview with no changes text and the refusal set.
Result<ReceiptUndo::Preview> ReceiptUndo::preview(TableCursor& tools, TableCursor& orderItems, qint64 moveId) {
    const Result<Plan> plan = planOf(tools, orderItems, moveId);
    if (!plan)
        return plan.status();
    if (!plan->refusal.isEmpty())
        return Preview{{}, plan->refusal};
    // In the words of the windows, with only the figures that change: the tool, then each line by its place
    // in its order list as the order form lists it.
    const auto changeLine = [](const QString& what, const QString& before, const QString& after) {
        // An unchanged figure adds nothing, so only changes are listed, each as "before → after".
        return before == after ? QString() : tr("\n    %1: %2 \u2192 %3").arg(what, shown(before), shown(after));
    };
    QString changes = tr("Undo the receipt %1 of the tool \"%2\" against the order list \"%3\"?\n\nThe tool \"%2\":")
                          .arg(moveId)
                          .arg(plan->partRef, plan->orderItemsId);
    changes += changeLine(tr("Quantity in stock"), plan->toolBefore.quantity, plan->toolAfter.quantity);
    changes += changeLine(tr("Allocated quantity"), plan->toolBefore.allocatedQty, plan->toolAfter.allocatedQty);
    changes += changeLine(tr("Unit value"), plan->toolBefore.costEach, plan->toolAfter.costEach);
    // If reading the list fails, lines are named without their place rather than failing the
    // preview.
    const Result<QList<OrderLine>> listed = OrderLines::readOrderList(orderItems, plan->orderItemsId);
    for (const Plan::Line& line : plan->lines) {
        qsizetype place = -1;
        if (listed) {
            for (qsizetype at = 0; at < listed->size() && place < 0; ++at)
                place = listed->at(at).id == line.id ? at : -1;
        }
        changes += place >= 0 ? tr("\nLine %1 of the order list \"%2\"").arg(place + 1).arg(plan->orderItemsId)
                              : tr("\nA line of the order list \"%1\"").arg(plan->orderItemsId);
        changes += tr(" (%1, required by %2, %3 ordered):")
                       .arg(plan->partRef, line.rqDate.isEmpty() ? tr("no date") : line.rqDate, shown(line.quantity));
        changes += changeLine(tr("Still to come"), line.outstandingBefore, line.outstandingAfter);
        changes += changeLine(tr("Unit value"), line.unitValueBefore, line.unitValueAfter);
    }
    return Preview{changes, {}};
}

// Both cursors must read the same file before anything is booked.
Result<ReceiptUndo::Undone> ReceiptUndo::undo(TableCursor& tools, TableCursor& orderItems, qint64 moveId) {
    if (Status same = ToolRecords::onOneFile(tools, orderItems); !same)
        return same;
    const Result<Booking::Done> done =
        Booking::run(tools, tr("Undoing the receipt %1").arg(moveId), [&]() -> Result<Booking::Outcome> {
            const Result<Plan> plan = planOf(tools, orderItems, moveId);
            if (!plan)
                return plan.status();
            if (!plan->refusal.isEmpty())
                return Booking::refused(plan->refusal);

            // The plan left the tools cursor on the tool it read.
            if (Status stored = ToolRecords::storeFigures(tools, plan->partRef, plan->toolAfter); !stored)
                return stored;
            // The Undo move carries the tool's before and after figures, and below the order list,
            // the receipt's id and each line's change.
            StockMove move =
                ToolRecords::moveOf(StockMoves::Kind::Undo, plan->partRef, plan->toolBefore, plan->toolAfter);
            move.orderItemsId = plan->orderItemsId;
            move.undoesMoveId = moveId;
            move.note = tr("undoes the receipt %1").arg(moveId);
            for (const Plan::Line& line : plan->lines) {
                const Result<bool> there = orderItems.moveToRecord(line.id);
                if (!there)
                    return there.status();
                orderItems.setText(QString::fromLatin1(O::OutstandingQuantity), line.outstandingAfter);
                // The unit value is written only when the plan sends it back.
                if (line.unitValueAfter != line.unitValueBefore)
                    orderItems.setText(QString::fromLatin1(O::UnitValue), line.unitValueAfter);
                // Each line is saved before the cursor moves to the next one.
                if (Status stored = orderItems.saveCurrentRecord(); !stored)
                    return stored;
                StockMove::Line moved{line.id, StockMoves::change(line.outstandingBefore, line.outstandingAfter),
                                      StockMoves::figureValue(line.unitValueBefore),
                                      StockMoves::figureValue(line.unitValueAfter)};
                // The move's outstanding change is the sum of its lines'. For example, -3 and -2
                // give -5.
                move.outstandingChange += moved.outstandingChange;
                move.lines.append(moved);
            }
            // A single line is also named on the move itself; with several lines only the line
            // list names them.
            if (move.lines.size() == 1)
                move.orderLineId = move.lines.first().orderLineId;
            return Booking::moved(std::move(move));
        });
    // A booking failure is passed on; a refusal gives move id 0 with its text; otherwise the new
    // move's id.
    if (!done)
        return done.status();
    if (!done->refusal.isEmpty())
        return Undone{0, done->refusal};
    return Undone{done->moveId, {}};
}

} // namespace Marrowick
