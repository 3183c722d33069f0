#include "receiving/ReceiptBooking.h"

#include "db/Booking.h"
#include "db/NumberText.h"
#include "db/Schema.h"
#include "db/TableCursor.h"
#include "db/StoresDatabase.h"
#include "engine/EngineErrors.h"

#include <QCoreApplication>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Marrowick {

namespace {

const QString nothingBooked = QStringLiteral(": nothing has been booked.");

QString tr(const char* text) {
    return QCoreApplication::translate("ReceiptBooking", text);
}

// A number field's value; empty counts as 0, text that is no number has none.
std::optional<double> fieldValue(const QString& text) {
    return ToolRecords::figure(text);
}

// Every figure a receipt computes is written only when a field can hold it.
struct FigureTexts {
    QString partRef;
    std::optional<Status> tooLarge;

    QString operator()(double value, const QString& field) {
        if (std::optional<QString> text = ToolRecords::figureText(value))
            return *text;
        if (!tooLarge)
            tooLarge = Status::failure(QStringLiteral("Tool \"%1\": %2 would become too large a number to hold")
                                           .arg(partRef, field) +
                                       nothingBooked);
        return QString();
    }
};


// Checked before use: every figure is numeric or empty.
double valueOf(const QString& text) {
    return fieldValue(text).value_or(0.0);
}

// The figures of a booking, each text read once: the lines of an order list mostly carry the same few.
class FigureValues {
public:
    std::optional<double> operator()(const QString& text) {
        auto found = m_values.constFind(text);
        if (found == m_values.cend())
            found = m_values.insert(text, fieldValue(text));
        return *found;
    }
    double valueOf(const QString& text) { return (*this)(text).value_or(0.0); }

private:
    QHash<QString, std::optional<double>> m_values;
};

// NumberText::asWritten(): a whole number below 10^15 is already as written.
double asWritten(double value) {
    if (value == 0)
        return 0.0;
    if (std::fabs(value) < 1e15 && std::trunc(value) == value)
        return value;
    return NumberText::asWritten(value);
}

// A number field's value as a cursor stores its text: empty text as an empty field.
std::optional<QVariant> storedFigure(const QString& text) {
    if (text.trimmed().isEmpty())
        return QVariant();
    if (const std::optional<double> number = NumberText::toNumber(text))
        return QVariant(*number);
    return std::nullopt;
}

// The most record ids one statement names.
constexpr qsizetype LinesPerStatement = 50;

// Stores the changed lines by their record ids. Lines given the same figures (most of a receipt's: the unit
// value booked and nothing outstanding) are stored together, by one statement that names their record ids.
// The booking's transaction holds the lines as it read them (the file's write lock; on a server the lines
// were read for update), so each must still be there: when a statement does not change exactly as many
// records as it names, nothing is stored.
Status storeLines(const QString& location, const QString& partRef, const QList<LineChange>& lines) {
    if (lines.isEmpty())
        return Status::success();
    namespace O = Schema::OrderItems;
    struct Group {
        const LineChange* figures;
        QList<qint64> ids;
    };
    QList<Group> groups;
    QHash<QPair<QString, QString>, qsizetype> groupOf;
    for (const LineChange& line : lines) {
        const QPair<QString, QString> figures{line.unitValue, line.outstandingQuantity};
        auto found = groupOf.constFind(figures);
        if (found == groupOf.cend()) {
            found = groupOf.insert(figures, groups.size());
            groups.append(Group{&line, {}});
        }
        groups[*found].ids.append(line.recordId);
    }

    const Result<QSqlDatabase> db = StoresDatabase::connection(location);
    if (!db)
        return db.status();
    const auto failed = [](const QSqlQuery& query) {
        return Status::failure(QStringLiteral("Storing the order list's lines failed: %1").arg(query.lastError().text()),
                               EngineErrors::code(query.lastError()));
    };
    const QString start = QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ? WHERE rowid IN (")
                              .arg(quoteIdentifier(QString::fromLatin1(O::Table)),
                                   quoteIdentifier(QString::fromLatin1(O::UnitValue)),
                                   quoteIdentifier(QString::fromLatin1(O::OutstandingQuantity)));
    QSqlQuery update(*db);
    for (const Group& group : groups) {
        const std::optional<QVariant> unitValue = storedFigure(group.figures->unitValue);
        const std::optional<QVariant> outstanding = storedFigure(group.figures->outstandingQuantity);
        if (!unitValue || !outstanding)
            return Status::failure(tr("Tool \"%1\": a figure of its order line is not a number").arg(partRef) +
                                   nothingBooked);
        // The lines read last are stored first: the engine still holds their pages from the reading.
        for (qsizetype from = (group.ids.size() - 1) / LinesPerStatement * LinesPerStatement; from >= 0;
             from -= LinesPerStatement) {
            const QList<qint64> ids = group.ids.mid(from, LinesPerStatement);
            // Record ids are numbers the engine gave: written into the statement, not bound one by one.
            QString sql = start;
            sql.reserve(start.size() + 12 * ids.size() + 1);
            for (qsizetype i = 0; i < ids.size(); ++i) {
                if (i > 0)
                    sql += QLatin1Char(',');
                sql += QString::number(ids.at(i));
            }
            sql += QLatin1Char(')');
            if (!update.prepare(sql))
                return failed(update);
            update.bindValue(0, *unitValue);
            update.bindValue(1, *outstanding);
            if (!update.exec())
                return failed(update);
            if (update.numRowsAffected() != ids.size())
                return Status::failure(tr("A line of \"%1\" is no longer in the stores database.").arg(partRef));
        }
    }
    return Status::success();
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
    FigureValues figures;
    for (const OrderLine& line : m_orderList) {
        if (line.partRef == partRef && !figures(line.outstandingQuantity))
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
    booked.allocated = ToolRecords::isMarked(m_entry.pickedComment);
    FigureTexts asText{m_entry.partRef, std::nullopt};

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
        booked.tool.quantity = asText(valueOf(m_tool->quantity) + received, QStringLiteral("Quantity"));
    booked.tool.allocatedQty =
        asText(std::max(0.0, valueOf(m_tool->allocatedQty) - received), QStringLiteral("AllocatedQty"));
    if (asText.tooLarge)
        return *asText.tooLarge;

    // The lines of the tool. Nothing received (a correction of 0 or less) leaves them as they are.
    if (received <= 0)
        return booked;
    struct LineBooking {
        const OrderLine* line;
        QString unitValue;
        QString outstanding;
    };
    QList<LineBooking> bookings;
    for (const OrderLine& line : m_orderList) {
        if (line.partRef == m_entry.partRef)
            bookings.append({&line, line.unitValue, line.outstandingQuantity});
    }
    const bool setsUnitValue = valueOf(booked.unitValue) != 0;
    FigureValues figures;
    double remaining = received;
    for (LineBooking& booking : bookings) {
        if (setsUnitValue)
            booking.unitValue = booked.unitValue;
        if (remaining <= 0)
            continue;
        const double outstanding = figures.valueOf(booking.outstanding);
        if (remaining >= outstanding) {
            remaining = asWritten(remaining - outstanding);
            booking.outstanding = QStringLiteral("0");
        } else {
            booking.outstanding = asText(outstanding - remaining, QStringLiteral("OutstandingQuantity"));
            remaining = 0;
        }
    }
    if (remaining > 0) {
        // More came than the order list still wanted of the tool: its first line shows the excess.
        LineBooking& first = bookings.first();
        first.outstanding = asText(valueOf(first.outstanding) - remaining, QStringLiteral("OutstandingQuantity"));
    }
    if (asText.tooLarge)
        return *asText.tooLarge;

    for (const LineBooking& booking : bookings) {
        if (booking.unitValue != booking.line->unitValue || booking.outstanding != booking.line->outstandingQuantity)
            booked.lines.append({booking.line->id, booking.unitValue, booking.outstanding});
    }
    return booked;
}

Result<ReceiptBooking::Stored> ReceiptBooking::store(TableCursor& tools, TableCursor& orderItems,
                                                     const ReceiptEntry& entry) {
    if (Status same = ToolRecords::onOneFile(tools, orderItems); !same)
        return same;
    // The tool and every changed line are stored together or not at all: a receipt half booked would be
    // booked again whole by the next try.
    std::optional<BookedReceipt> booked;
    QList<OrderLine> orderList;
    QHash<qint64, const LineChange*> changeOf;
    const Result<Booking::Done> done = Booking::run(
        tools,
        tr("Receiving %1 of \"%2\" against the order list \"%3\"")
            .arg(entry.quantity.trimmed(), entry.partRef, entry.orderListNumber),
        [&]() -> Result<Booking::Outcome> {
            // Read here, inside the transaction, so that the receipt is computed from what the file holds now.
            const Result<std::optional<ToolFigures>> tool = ToolRecords::seekTool(tools, entry.partRef);
            if (!tool)
                return tool.status();
            Result<QList<OrderLine>> read = OrderLines::readOrderList(orderItems, entry.orderListNumber);
            if (!read)
                return read.status();
            orderList = std::move(read).value();
            Result<BookedReceipt> computed = ReceiptBooking(entry, *tool, orderList).book();
            if (!computed)
                return Booking::refused(computed.error());
            booked = std::move(computed).value();

            if (Status stored = ToolRecords::storeFigures(tools, entry.partRef, booked->tool); !stored)
                return stored;
            // The changed lines, by record id.
            for (const LineChange& change : booked->lines)
                changeOf.insert(change.recordId, &change);
            if (Status stored = storeLines(tools.databaseName(), entry.partRef, booked->lines); !stored)
                return stored;
            StockMove move = ToolRecords::moveOf(StockMoves::Kind::Receipt, entry.partRef, **tool, booked->tool);
            move.orderItemsId = entry.orderListNumber;
            move.note = booked->allocated ? QStringLiteral("received for a job") : QString();
            // Each figure and each change of figures is worked out once: most lines share them.
            QHash<QString, QVariant> figureValues;
            const auto figureValue = [&figureValues](const QString& text) {
                auto found = figureValues.constFind(text);
                if (found == figureValues.cend())
                    found = figureValues.insert(text, StockMoves::figureValue(text));
                return *found;
            };
            QHash<QPair<QString, QString>, double> changes;
            const auto changeOfFigure = [&changes](const QString& before, const QString& after) {
                const QPair<QString, QString> key{before, after};
                auto found = changes.constFind(key);
                if (found == changes.cend())
                    found = changes.insert(key, StockMoves::change(before, after));
                return *found;
            };
            for (const OrderLine& line : orderList) {
                if (const LineChange* change = changeOf.value(line.id)) {
                    StockMove::Line moved{line.id,
                                          changeOfFigure(line.outstandingQuantity, change->outstandingQuantity),
                                          figureValue(line.unitValue), figureValue(change->unitValue)};
                    move.outstandingChange += moved.outstandingChange;
                    move.lines.append(moved);
                }
            }
            if (move.lines.size() == 1)
                move.orderLineId = move.lines.first().orderLineId;
            return Booking::moved(std::move(move));
        });
    if (!done)
        return done.status();
    if (!done->refusal.isEmpty())
        return Stored{{}, {}, done->refusal};
    // The order list's cursor shows its current record as stored now, not as read before the receipt.
    if (orderItems.hasCurrentRecord() && changeOf.contains(orderItems.recordId()))
        (void)orderItems.moveToRecord(orderItems.recordId());
    // What the file holds now: the lines read inside the transaction with the receipt's changes.
    QList<OrderLine> nowStored = orderList;
    for (OrderLine& line : nowStored) {
        if (const LineChange* change = changeOf.value(line.id)) {
            line.unitValue = change->unitValue;
            line.outstandingQuantity = change->outstandingQuantity;
        }
    }
    return Stored{*booked, nowStored, {}};
}

} // namespace Marrowick
