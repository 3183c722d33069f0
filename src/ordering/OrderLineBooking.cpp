#include "ordering/OrderLineBooking.h"

#include "db/CursorSteps.h"
#include "db/NumberText.h"
#include "db/Schema.h"
#include "db/TableCursor.h"
#include "db/Transaction.h"

#include <QCoreApplication>

#include <optional>

namespace Marrowick {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("OrderLineBooking", text);
}

// An empty figure counts as 0; any other text must be a number.
std::optional<double> figure(const QString& text) {
    if (text.trimmed().isEmpty())
        return 0.0;
    return NumberText::toNumber(text);
}

Status notANumber(const QString& partRef, const QString& what, const QString& text) {
    return Status::failure(
        tr("The tool \"%1\": its %2 \"%3\" is not a number; nothing was changed.").arg(partRef, what, text));
}

namespace T = Schema::Tools;
namespace O = Schema::OrderItems;

QString name(const char* field) {
    return QString::fromLatin1(field);
}

ToolFigures figuresOf(const TableCursor& tools) {
    return {tools.text(name(T::Quantity)), tools.text(name(T::AllocatedQty)), tools.text(name(T::CostEach))};
}

// Both cursors must be on one file for one transaction to hold both changes.
Status sameFile(const TableCursor& tools, const TableCursor& orderItems) {
    if (tools.databaseName() == orderItems.databaseName())
        return Status::success();
    return Status::failure(tr("The Tools table is open on %1 and the OrderItems table on %2.")
                               .arg(tools.databaseName(), orderItems.databaseName()));
}

Result<bool> seekTool(TableCursor& tools, const QString& partRef) {
    return CursorSteps::seekExactly(tools, name(T::Index), name(T::PartRef), partRef);
}

} // namespace

const QString& OrderLineBooking::allocationMark() {
    static const QString mark = QStringLiteral("ALLOCATED ");
    return mark;
}

bool OrderLineBooking::isMarked(const QString& comment) {
    return comment.contains(QLatin1String("ALLOCATED"), Qt::CaseSensitive);
}

Result<OrderLineBooking::Added> OrderLineBooking::add(const ToolFigures& tool, const OrderLine& entered) {
    const std::optional<double> ordered = NumberText::toNumber(entered.quantity);
    if (!ordered)
        return Status::failure(tr("The line for the tool \"%1\": its quantity \"%2\" is not a number; nothing was "
                                  "changed.")
                                   .arg(entered.partRef, entered.quantity));
    const std::optional<double> quantity = figure(tool.quantity);
    if (!quantity)
        return notANumber(entered.partRef, tr("Quantity"), tool.quantity);
    const std::optional<double> allocated = figure(tool.allocatedQty);
    if (!allocated)
        return notANumber(entered.partRef, tr("AllocatedQty"), tool.allocatedQty);

    Added added;
    added.line = entered;
    added.line.id = 0;
    added.line.outstandingQuantity = entered.quantity;
    added.tool = tool;
    added.tool.costEach = entered.unitValue;

    const double free = *quantity - *ordered;
    if (free < 0) {
        added.tool.allocatedQty = NumberText::format(*allocated - free);
        added.tool.quantity = QStringLiteral("0");
        if (!isMarked(entered.comment))
            added.line.comment = allocationMark() + entered.comment;
    } else {
        added.tool.quantity = NumberText::format(free);
    }
    return added;
}

Result<ToolFigures> OrderLineBooking::remove(const ToolFigures& tool, const OrderLine& stored) {
    const std::optional<double> givenBack = figure(stored.quantity);
    if (!givenBack)
        return Status::failure(tr("The line for the tool \"%1\": its quantity \"%2\" is not a number; nothing was "
                                  "changed.")
                                   .arg(stored.partRef, stored.quantity));
    const std::optional<double> quantity = figure(tool.quantity);
    if (!quantity)
        return notANumber(stored.partRef, tr("Quantity"), tool.quantity);
    const std::optional<double> allocated = figure(tool.allocatedQty);
    if (!allocated)
        return notANumber(stored.partRef, tr("AllocatedQty"), tool.allocatedQty);

    ToolFigures figures = tool;
    const double stillAllocated = *allocated - *givenBack;
    if (stillAllocated < 0) {
        figures.quantity = NumberText::format(*quantity - stillAllocated);
        figures.allocatedQty = QStringLiteral("0");
    } else {
        figures.allocatedQty = NumberText::format(stillAllocated);
    }
    return figures;
}

Result<OrderLineBooking::Booked> OrderLineBooking::addLine(TableCursor& tools, TableCursor& orderItems,
                                                           const OrderLine& entered) {
    if (Status same = sameFile(tools, orderItems); !same)
        return same;
    Transaction change(
        tools,
        tr("Adding a line for the tool \"%1\" to the order list \"%2\"").arg(entered.partRef, entered.orderItemsId));
    if (!change.started())
        return change.started();

    const Result<bool> found = seekTool(tools, entered.partRef);
    if (!found)
        return found.status();
    if (!*found)
        return Booked{
            {}, tr("The tool \"%1\" is not in the stores database. The line was not added.").arg(entered.partRef)};
    const Result<Added> added = add(figuresOf(tools), entered);
    if (!added)
        return added.status();

    tools.setText(name(T::CostEach), added->tool.costEach);
    tools.setText(name(T::Quantity), added->tool.quantity);
    tools.setText(name(T::AllocatedQty), added->tool.allocatedQty);
    if (Status stored = tools.saveCurrentRecord(); !stored)
        return stored;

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
    Booked booked{OrderLines::currentLine(orderItems), {}};
    if (Status committed = change.commit(); !committed)
        return committed;
    return booked;
}

Result<OrderLineBooking::Booked> OrderLineBooking::removeLine(TableCursor& tools, TableCursor& orderItems, qint64 id,
                                                              const QString& number) {
    if (Status same = sameFile(tools, orderItems); !same)
        return same;
    Transaction change(orderItems, tr("Removing a line from the order list \"%1\"").arg(number));
    if (!change.started())
        return change.started();

    const Result<bool> there = orderItems.moveToRecord(id);
    if (!there)
        return there.status();
    const OrderLine line = *there ? OrderLines::currentLine(orderItems) : OrderLine();
    if (!*there || line.orderItemsId != number)
        return Booked{{},
                      tr("This line is no longer in the order list \"%1\": it was changed or removed "
                         "elsewhere. Nothing was changed; find the order list again to see its lines.")
                          .arg(number)};

    const Result<bool> found = seekTool(tools, line.partRef);
    if (!found)
        return found.status();
    if (!*found)
        return Booked{{},
                      tr("The tool \"%1\" is not in the stores database. The line was not removed.").arg(line.partRef)};
    const Result<ToolFigures> givenBack = remove(figuresOf(tools), line);
    if (!givenBack)
        return givenBack.status();

    tools.setText(name(T::Quantity), givenBack->quantity);
    tools.setText(name(T::AllocatedQty), givenBack->allocatedQty);
    if (Status stored = tools.saveCurrentRecord(); !stored)
        return stored;
    if (Status deleted = orderItems.deleteCurrent(); !deleted)
        return deleted;
    if (Status committed = change.commit(); !committed)
        return committed;
    return Booked{line, {}};
}

} // namespace Marrowick
