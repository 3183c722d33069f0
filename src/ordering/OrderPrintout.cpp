/*
 * Turns an order into fixed-width text lines for printing and for the clipboard. printedLine
 * formats each OrderLine in columns whose Part Ref width comes from partRefWidth; lines then puts
 * a headingBlock page in front of every run of up to LinesPerBlock of those texts; sheets cuts the
 * result back into one heading with its lines per sheet; clipboardText joins everything for
 * copying. sheets depends on lines placing exactly HeadingLines heading lines before each block,
 * so headingBlock must produce that many.
 */
#include "ordering/OrderPrintout.h"

#include "db/OrderLines.h"

#include <algorithm>

namespace Marrowick::OrderPrintout {

namespace {

// A missing address line reads as empty, so a heading or address shorter than five lines still
// fills the block.
QString lineOf(const QStringList& lines, int index) {
    return index < lines.size() ? lines.at(index) : QString();
}

} // namespace

// The width starts at the order form's Part Ref column and grows to the longest part number,
// counted in QString characters.
int partRefWidth(const QList<OrderLine>& lines) {
    int width = OrderLines::OrderColumns.partRef;
    for (const OrderLine& line : lines)
        width = std::max(width, int(line.partRef.size()));
    return width;
}

OrderLines::ColumnSet columns(int partRefWidth) {
    OrderLines::ColumnSet set = OrderLines::OrderColumns;
    set.partRef = std::max(partRefWidth, OrderLines::OrderColumns.partRef);
    return set;
}

QString printedLine(const OrderLine& line, int partRefWidth, const QLocale& locale) {
    const OrderLines::ColumnSet set = columns(partRefWidth);
    return OrderLines::lineText(set, {OrderLines::dateColumnText(line.date, set.date, locale), line.partRef,
                                      line.rqDate, line.quantity, line.comment, line.unitValue});
}

QStringList headingBlock(const Order& order, int pageNumber) {
    QStringList block;
    block.reserve(16);
    // The title row: the order's date, a fixed gap of 45 spaces, then the page number.
    block << QStringLiteral("Tooling Order ") + order.date + QString(45, QLatin1Char(' ')) + QStringLiteral(" Page ") +
                 QString::number(pageNumber);
    block << QString();
    block << QStringLiteral("Reference ") + order.orderListNumber;
    block << QString();
    block << QStringLiteral("Delivery Address").leftJustified(HeadingWidth) + QStringLiteral("Supplier");
    for (int k = 0; k < 5; ++k)
        block << lineOf(order.companyHeading, k).leftJustified(HeadingWidth, QLatin1Char(' '), true) +
                     lineOf(order.supplierAddress, k);
    block << QString();
    block << QStringLiteral("Please Supply Items Listed to above address");
    block << QString();
    block << QString();
    // A wider Part Ref column widens its title cell and the rule under the titles by as much.
    const int wider = columns(order.partRefWidth).partRef - OrderLines::OrderColumns.partRef;
    block << QStringLiteral("  Date   |      Part Ref       ") + QString(wider, QLatin1Char(' ')) +
                 QStringLiteral("| Rq By  |  Qty  |            Comment");
    // Example: a Part Ref column 4 wider than the form's pads the title cell by 4 spaces and makes
    // this rule 83 dashes long.
    block << QString(79 + wider, QLatin1Char('-'));
    return block;
}

QStringList lines(const Order& order) {
    const int printedWidth = OrderLines::printedWidth(columns(order.partRefWidth));
    QStringList printed;
    int page = 1;
    int linesInBlock = LinesPerBlock; // the first line starts a block
    for (const QString& orderLine : order.orderLines) {
        // Lines after the first empty one are not printed.
        if (orderLine.isEmpty())
            break;
        // Example: the 46th order line finds linesInBlock at 45, so heading block 2 is inserted
        // before it.
        if (linesInBlock >= LinesPerBlock) {
            printed += headingBlock(order, page++);
            linesInBlock = 0;
        }
        // Cutting at the columns' printed width drops whatever the line's text holds past the
        // printed columns.
        printed << orderLine.left(printedWidth);
        ++linesInBlock;
    }
    return printed;
}

QList<QStringList> sheets(const QStringList& lines) {
    QList<QStringList> cut;
    // Each sheet takes 16 + 45 = 61 lines; the last sheet holds whatever is left.
    for (qsizetype at = 0; at < lines.size(); at += HeadingLines + LinesPerBlock)
        cut.append(lines.mid(at, HeadingLines + LinesPerBlock));
    return cut;
}

QString clipboardText(const QStringList& lines) {
    return lines.join(QLatin1String("\r\n"));
}

} // namespace Marrowick::OrderPrintout
