#include "ordering/OrderLineBooking.h"

#include "db/NumberText.h"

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

} // namespace Marrowick
