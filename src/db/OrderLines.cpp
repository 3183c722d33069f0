/*
 * Builds the fixed-width text lines in which order lines are listed, reads those lines back, and
 * reads an order list's records from OrderItems. lineText joins five right-aligned columns and the
 * unit value with the separators below. The separators' lengths also drive fixedWidth,
 * printedWidth and columnStarts, so changing one separator moves every computed offset at once.
 * orderLineText and receiveLineText fill that layout from an OrderLine, passing the date through
 * dateColumnText first. split and fromCommentColumn go the other way by counting bars, and
 * readOrderList and currentLine fill OrderLine values from a TableCursor.
 */
#include "db/OrderLines.h"

#include "db/Schema.h"
#include "db/TableCursor.h"

#include <QDate>
#include <QStringBuilder>

namespace Marrowick {

// Compares all ten members, the row id included, so two lines with equal texts but different
// records differ.
bool OrderLine::operator==(const OrderLine& other) const {
    return id == other.id && orderItemsId == other.orderItemsId && date == other.date && rqDate == other.rqDate &&
           clockNo == other.clockNo && quantity == other.quantity && outstandingQuantity == other.outstandingQuantity &&
           comment == other.comment && partRef == other.partRef && unitValue == other.unitValue;
}

namespace OrderLines {

namespace {

// Each separator's size counts toward the column offsets: a line holds six bars in all, two of
// them inside afterComment, which split relies on.
const QLatin1String afterDate("| ");
const QLatin1String afterPartRef("|");
const QLatin1String afterThird("| ");
const QLatin1String afterFourth("| ");
const QLatin1String afterComment("|  |");

} // namespace

bool LineValues::operator==(const LineValues& other) const {
    return date == other.date && partRef == other.partRef && third == other.third && fourth == other.fourth &&
           comment == other.comment && unitValue == other.unitValue;
}

// With OrderColumns this is 80 + 4 = 84; with ReceiveColumns, 78 + 4 = 82.
int fixedWidth(const ColumnSet& columns) {
    return printedWidth(columns) + int(afterComment.size());
}

// Sums widths and separators up to the end of the comment column; for OrderColumns
// 9+2+20+1+8+2+6+2+30 = 80.
int printedWidth(const ColumnSet& columns) {
    return columns.date + int(afterDate.size()) + columns.partRef + int(afterPartRef.size()) + columns.third +
           int(afterThird.size()) + columns.fourth + int(afterFourth.size()) + columns.comment;
}

// Each start is the previous start plus that column's width and its separator; for OrderColumns
// this gives 0, 11, 32, 42, 50 and 84.
QList<int> columnStarts(const ColumnSet& columns) {
    const int partRef = columns.date + int(afterDate.size());
    const int third = partRef + columns.partRef + int(afterPartRef.size());
    const int fourth = third + columns.third + int(afterThird.size());
    const int comment = fourth + columns.fourth + int(afterFourth.size());
    return {0, partRef, third, fourth, comment, fixedWidth(columns)};
}

QString headingText(const ColumnSet& columns, const QStringList& titles) {
    const QList<int> starts = columnStarts(columns);
    QString heading;
    for (int column = 0; column < starts.size() && column < titles.size(); ++column) {
        // Pads with spaces up to the column's start; a title cut short earlier still leaves the
        // next one at its own column.
        heading = heading.leftJustified(starts.at(column), QLatin1Char(' '));
        const bool last = column + 1 == starts.size();
        // The space before the next start is kept free, so for OrderColumns the date title gets 11
        // - 0 - 1 = 10 characters; the last title is never cut.
        const int room = last ? int(titles.at(column).size()) : starts.at(column + 1) - starts.at(column) - 1;
        heading += titles.at(column).left(room);
    }
    return heading;
}

QString rightAligned(const QString& value, int width) {
    // Keeps the tail, so "ABCDEFGHIJK" in a width of 9 shows as "CDEFGHIJK".
    if (value.size() >= width)
        return value.right(width);
    return QString(width - value.size(), QLatin1Char(' ')) + value;
}

QString dateColumnText(const QString& stored, int width, const QLocale& locale) {
    // The lines of one order list mostly share a few dates, and reading a date by its format is slow
    // next to building a line: the last answer is kept for the next line.
    struct Shown {
        QString stored;
        int width = -1;
        QString longForm;
        QString text;
    };
    // One cached answer per thread, so callers on different threads never overwrite each other's
    // entry.
    thread_local Shown last;
    // The locale's format is part of the key, so a change of system locale is not answered from a
    // stale entry.
    const QString longForm = locale.dateFormat(QLocale::ShortFormat);
    if (last.width == width && last.stored == stored && last.longForm == longForm)
        return last.text;

    const QDate date = locale.toDate(stored, longForm);
    QString text;
    if (date.isValid()) {
        QString shortForm = longForm;
        // Only a four-letter year is shortened; a format already using "yy" is left as it is.
        shortForm.replace(QLatin1String("yyyy"), QLatin1String("yy"));
        text = locale.toString(date, shortForm);
        if (text.size() > width)
            text = locale.toString(date, QStringLiteral("dd/MM/yy"));
    }
    // An unreadable date falls back to the stored text, cut to its tail like any other column.
    last = {stored, width, longForm, rightAligned(date.isValid() ? text : stored, width)};
    return last.text;
}

QString lineText(const ColumnSet& columns, const LineValues& values) {
    // Lists of hundreds of lines are built at every activation: one allocation per line.
    return rightAligned(values.date, columns.date) % afterDate % rightAligned(values.partRef, columns.partRef) %
           afterPartRef % rightAligned(values.third, columns.third) % afterThird %
           rightAligned(values.fourth, columns.fourth) % afterFourth % rightAligned(values.comment, columns.comment) %
           afterComment % values.unitValue;
}

QString orderLineText(const OrderLine& line, const QLocale& locale) {
    return lineText(OrderColumns, {dateColumnText(line.date, OrderColumns.date, locale), line.partRef, line.rqDate,
                                   line.quantity, line.comment, line.unitValue});
}

QString receiveLineText(const OrderLine& line, const QLocale& locale) {
    return lineText(ReceiveColumns, {dateColumnText(line.date, ReceiveColumns.date, locale), line.partRef, line.clockNo,
                                     line.outstandingQuantity, line.comment, line.unitValue});
}

// Stops at the sixth bar, so any bars within the unit value stay in it.
LineValues split(const QString& text) {
    // Pieces between the bars; a line with fewer bars leaves the later values empty.
    QString pieces[7];
    int piece = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size() && piece < 6; ++i) {
        if (text.at(i) == QLatin1Char('|')) {
            pieces[piece++] = text.mid(start, i - start);
            start = i + 1;
        }
    }
    // Whatever follows the last bar found lands in the next slot; the slots not reached stay
    // empty.
    pieces[piece] = text.mid(start);
    // Slot 5 holds only the spaces between the comment's two closing bars and is skipped.
    return {pieces[0].trimmed(), pieces[1].trimmed(), pieces[2].trimmed(),
            pieces[3].trimmed(), pieces[4].trimmed(), pieces[6].trimmed()};
}

QString fromCommentColumn(const QString& text) {
    qsizetype bar = -1;
    for (int found = 0; found < 4; ++found) {
        bar = text.indexOf(QLatin1Char('|'), bar + 1);
        if (bar < 0)
            return QString();
    }
    // Skips the fourth bar and the space after it, which afterFourth puts before the padded
    // comment column.
    return text.mid(bar + 2);
}

OrderLine currentLine(const TableCursor& orderItems) {
    namespace Field = Schema::OrderItems;
    OrderLine line;
    // The empty line has id 0, the value the header gives to a line not stored.
    if (!orderItems.hasCurrentRecord())
        return line;
    line.id = orderItems.recordId();
    line.orderItemsId = orderItems.text(Field::OrderItemsId);
    line.date = orderItems.text(Field::Date);
    line.rqDate = orderItems.text(Field::RqDate);
    line.clockNo = orderItems.text(Field::ClockNo);
    line.quantity = orderItems.text(Field::Quantity);
    line.outstandingQuantity = orderItems.text(Field::OutstandingQuantity);
    line.comment = orderItems.text(Field::Comment);
    line.partRef = orderItems.text(Field::PartRef);
    line.unitValue = orderItems.text(Field::UnitValue);
    return line;
}

Result<QList<OrderLine>> readOrderList(TableCursor& orderItems, const QString& number) {
    namespace Field = Schema::OrderItems;
    QList<OrderLine> lines;
    if (number.isEmpty())
        return lines;
    // The order of these fields must match the order of OrderLine's members after id, since the
    // callback moves t[0] to t[8] into them by position.
    static const QStringList fields{QString::fromLatin1(Field::OrderItemsId), QString::fromLatin1(Field::Date),
                                    QString::fromLatin1(Field::RqDate),       QString::fromLatin1(Field::ClockNo),
                                    QString::fromLatin1(Field::Quantity),     QString::fromLatin1(Field::OutstandingQuantity),
                                    QString::fromLatin1(Field::Comment),      QString::fromLatin1(Field::PartRef),
                                    QString::fromLatin1(Field::UnitValue)};
    static const QString index = QString::fromLatin1(Field::Index);
    // The index ignores letter case, so numbers that differ from this one only in case share its stretch
    // of the index: their lines are passed over, not listed as lines of this order list.
    const Status read = orderItems.readMatching(index, number, fields, [&](qint64 id, QStringList& t) {
        // The exact, case-sensitive comparison drops the other-case numbers the index yields.
        if (t.at(0) != number)
            return;
        lines.append(OrderLine{id, std::move(t[0]), std::move(t[1]), std::move(t[2]), std::move(t[3]),
                               std::move(t[4]), std::move(t[5]), std::move(t[6]), std::move(t[7]), std::move(t[8])});
    });
    // On a failed read the lines gathered so far are dropped and only the failure is returned.
    if (!read)
        return read;
    return lines;
}

} // namespace OrderLines
} // namespace Marrowick
