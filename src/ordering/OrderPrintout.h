#pragma once

#include "db/OrderLines.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace Marrowick {

// The tooling order as printed and as copied to the clipboard: a heading block with the company's
// delivery address beside the supplier's, then the order lines, the heading block again before every
// 46th line under a rising page number.
namespace OrderPrintout {

inline constexpr int LinesPerBlock = 45;
// The company heading lines are cut to this width; the supplier's address starts right after.
inline constexpr int HeadingWidth = 45;

struct Order {
    QStringList companyHeading;  // up to five lines; missing lines count as empty
    QStringList supplierAddress; // up to five lines; missing lines count as empty
    QString orderListNumber;
    QStringList orderLines; // order line texts (printedLine); the order ends at the first empty one
    QString date;           // today, in the system's short date form
    // The width of the Part Ref column: the order form's width, or wider so that no part number of the
    // order loses its start (partRefWidth()).
    int partRefWidth = OrderLines::OrderColumns.partRef;
};

// The Part Ref column wide enough for the longest part number of lines, and never narrower than the order
// form's list shows it. A supplier must read every part number whole.
int partRefWidth(const QList<OrderLine>& lines);

// The columns of the printed order with a Part Ref column of partRefWidth.
OrderLines::ColumnSet columns(int partRefWidth);

// One order line as the printed and copied order shows it, in columns(partRefWidth).
QString printedLine(const OrderLine& line, int partRefWidth, const QLocale& locale = QLocale::system());

inline constexpr int HeadingLines = 16;

// The sixteen lines of the heading block of page pageNumber.
QStringList headingBlock(const Order& order, int pageNumber);

// Every line of the order in the order printed: nothing when the order has no lines. Order lines keep
// their columns from the date to the comment; the unit value is neither printed nor copied.
QStringList lines(const Order& order);

// The printed lines cut into sheets: each heading block with the order lines under it.
QList<QStringList> sheets(const QStringList& lines);

// The lines as one text for the clipboard: joined by CR LF, none after the last.
QString clipboardText(const QStringList& lines);

} // namespace OrderPrintout
} // namespace Marrowick
