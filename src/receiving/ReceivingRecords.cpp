#include "receiving/ReceivingRecords.h"

#include "db/CursorSteps.h"
#include "db/Schema.h"
#include "db/TableCursor.h"

namespace Marrowick::ReceivingRecords {

namespace O = Schema::OrderItems;
namespace T = Schema::Tools;

namespace {

QString field(const TableCursor& cursor, const char* name) {
    return cursor.text(QString::fromLatin1(name));
}

} // namespace

OrderLine currentLine(const TableCursor& orderItems) {
    OrderLine line;
    line.id = orderItems.recordId();
    line.orderItemsId = field(orderItems, O::OrderItemsId);
    line.date = field(orderItems, O::Date);
    line.rqDate = field(orderItems, O::RqDate);
    line.clockNo = field(orderItems, O::ClockNo);
    line.quantity = field(orderItems, O::Quantity);
    line.outstandingQuantity = field(orderItems, O::OutstandingQuantity);
    line.comment = field(orderItems, O::Comment);
    line.partRef = field(orderItems, O::PartRef);
    line.unitValue = field(orderItems, O::UnitValue);
    return line;
}

Result<QList<OrderLine>> readOrderList(TableCursor& orderItems, const QString& number) {
    QList<OrderLine> lines;
    if (number.isEmpty())
        return lines;
    orderItems.setIndex(QString::fromLatin1(O::Index));
    if (Status sought = orderItems.seek(number); !sought)
        return sought;
    if (orderItems.noMatch())
        return lines;
    const QString idField = QString::fromLatin1(O::OrderItemsId);
    while (!orderItems.eof() && orderItems.text(idField).compare(number, Qt::CaseInsensitive) == 0) {
        if (orderItems.text(idField) == number)
            lines.append(currentLine(orderItems));
        if (Status moved = orderItems.moveNext(); !moved)
            return moved;
    }
    return lines;
}

Result<std::optional<ToolFigures>> readTool(TableCursor& tools, const QString& partRef) {
    const Result<bool> found =
        CursorSteps::seekExactly(tools, QString::fromLatin1(T::Index), QString::fromLatin1(T::PartRef), partRef);
    if (!found)
        return found.status();
    if (!*found)
        return std::optional<ToolFigures>();
    return std::optional<ToolFigures>(
        ToolFigures{field(tools, T::CostEach), field(tools, T::Quantity), field(tools, T::AllocatedQty)});
}

} // namespace Marrowick::ReceivingRecords
