#pragma once

#include "common/Result.h"

#include <QList>
#include <QLocale>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace Marrowick {

class TableCursor;

// One OrderItems record: a line of an order list. id is the record's row id, by which a list line
// finds its own record again (0 for a line not stored).
struct OrderLine {
    qint64 id = 0;
    QString orderItemsId;
    QString date;
    QString rqDate;
    QString clockNo;
    QString quantity;
    QString outstandingQuantity;
    QString comment;
    QString partRef;
    QString unitValue;

    bool operator==(const OrderLine& other) const;
    bool operator!=(const OrderLine& other) const { return !(*this == other); }
};

// The fixed-width line in which an order line is shown: right-aligned columns separated by "|", then the
// unit value as it stands. The order form and the receiving window show the same layout with different
// values in its third and fourth columns.
namespace OrderLines {

// The widths of the five padded columns. A shorter value gets spaces in front; a longer one keeps only its
// last characters.
struct ColumnSet {
    int date;
    int partRef;
    int third;
    int fourth;
    int comment;
};

// Required-by date and ordered quantity: the order form, the printed and the copied order.
inline constexpr ColumnSet OrderColumns{9, 20, 8, 6, 30};
// Clock number and outstanding quantity: the receiving window.
inline constexpr ColumnSet ReceiveColumns{9, 20, 6, 6, 30};

// The six values of one line in the order they stand in it.
struct LineValues {
    QString date;
    QString partRef;
    QString third;
    QString fourth;
    QString comment;
    QString unitValue;

    bool operator==(const LineValues& other) const;
};

// The columns in front of the unit value: up to and including the bar that closes the comment column.
int fixedWidth(const ColumnSet& columns);
// The columns the printed and copied order keep of an order line text: the date to the comment.
int printedWidth(const ColumnSet& columns);

QString rightAligned(const QString& value, int width);

// What a date column of width characters shows of a stored date. Dates are stored in the system's short
// form with a four-digit year, longer than the column in many locales; cutting them would drop the day. A
// stored text that reads as a date in locale's short form is shown in that form with a two-digit year, or
// as dd/MM/yy when that is still too long; any other text is right-aligned and cut like every column.
QString dateColumnText(const QString& stored, int width, const QLocale& locale);

QString lineText(const ColumnSet& columns, const LineValues& values);

// The first character of each of the six columns (the unit value last) in a line of columns.
QList<int> columnStarts(const ColumnSet& columns);

// A heading over lines of columns: each title starts where its column starts and is cut to leave at
// least one space before the next column. Titles beyond the sixth are ignored.
QString headingText(const ColumnSet& columns, const QStringList& titles);

// Date, part reference, required-by date, ordered quantity, comment, unit value. The date is shown as
// dateColumnText gives it in locale.
QString orderLineText(const OrderLine& line, const QLocale& locale = QLocale::system());
// Date, part reference, clock number, outstanding quantity, comment, unit value.
QString receiveLineText(const OrderLine& line, const QLocale& locale = QLocale::system());

// Splits a line of either column set at its bars: the text before the first, between the next ones, and
// everything after the sixth (the two spaces between the fifth and sixth dropped), each trimmed of spaces.
// A value cut when the line was built comes back cut, and a value holding "|" comes back wrong: a window
// takes a line's values from its record wherever it can.
LineValues split(const QString& text);

// The text from the comment column to the end of the line: the comment column, the closing bars and the
// unit value. Empty when the line has fewer than four bars.
QString fromCommentColumn(const QString& text);

// The current record of a cursor on OrderItems, with its row id; an empty line when there is none.
OrderLine currentLine(const TableCursor& orderItems);

// The lines of an order list: every OrderItems record whose OrderItemsId is exactly number (letter case
// counting), in the order of the index "OrderItemsID", which is the order they were added in. Read
// through the cursor, which is left where the walk ended. An empty number names no order list.
Result<QList<OrderLine>> readOrderList(TableCursor& orderItems, const QString& number);

} // namespace OrderLines
} // namespace Marrowick

// A list line keeps the whole line it shows, so that a pick can tell whether its record still holds it.
Q_DECLARE_METATYPE(Marrowick::OrderLine)
