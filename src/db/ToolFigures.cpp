/*
 * Reads, checks and writes a tool's three stock figures (Quantity, AllocatedQty, CostEach) through
 * a cursor on the Tools table, and builds the stock-history move and refusal texts for bookings.
 * StockHistoryWrites is the observer keepStockHistory installs: aboutToWrite opens a Booking when
 * a figure field is among those written, and then written commits one move built from the record
 * before and after the write, or notWritten drops the booking. storeFigures saves only the figures
 * that differ from the ones read, turning the cursor's RecordChanged failure into a message that
 * names the tool.
 */
#include "db/ToolFigures.h"

#include "db/Booking.h"
#include "db/CursorSteps.h"
#include "db/NumberText.h"
#include "db/Schema.h"
#include "db/TableCursor.h"

#include <QCoreApplication>

#include <algorithm>

#include <cmath>
#include <memory>
#include <optional>

namespace Marrowick::ToolRecords {

namespace {

namespace T = Schema::Tools;

// Schema field names are Latin-1 constants; the cursor takes them as QString.
QString name(const char* field) {
    return QString::fromLatin1(field);
}

QString tr(const char* text) {
    return QCoreApplication::translate("ToolRecords", text);
}

// Tool Stock's side of the cursor: each write of a tool's figures is a booking, its move made from the
// record as the cursor read it and as the write left it.
class StockHistoryWrites : public TableCursor::WriteObserver {
public:
    StockHistoryWrites(const TableCursor& tools, const char* kind) : m_tools(tools), m_kind(kind) {}

    // Field names are matched without regard to case. A write that touches no figure gets no
    // booking (false). If the booking cannot start, it is dropped and its failure is returned, so
    // only a true result leaves a booking open.
    Result<bool> aboutToWrite(Write, const QStringList& written) override {
        const bool figures = std::any_of(written.cbegin(), written.cend(), [](const QString& field) {
            for (const char* figure : {T::Quantity, T::AllocatedQty, T::CostEach}) {
                if (field.compare(QLatin1String(figure), Qt::CaseInsensitive) == 0)
                    return true;
            }
            return false;
        });
        if (!figures)
            return false;
        m_booking.emplace(m_tools, tr("Storing the stock figures of a tool"));
        if (const Status started = m_booking->started(); !started) {
            m_booking.reset();
            return started;
        }
        return true;
    }

    // Each figure is looked up by field name in the before and after texts, so the move covers the
    // whole change made by one write.
    Status written(Write write, const QStringList& fields, const QStringList& before,
                   const QStringList& after) override {
        const auto figuresOf = [&](const QStringList& texts) {
            return ToolFigures{textOf(fields, texts, T::Quantity), textOf(fields, texts, T::AllocatedQty),
                               textOf(fields, texts, T::CostEach)};
        };
        // A delete takes the PartRef from the record as it was read.
        const QString partRef = textOf(fields, write == Write::Delete ? before : after, T::PartRef);
        StockMove move = moveOf(m_kind, partRef, figuresOf(before), figuresOf(after));
        if (write == Write::Delete)
            move.note = QStringLiteral("tool deleted");
        const Result<qint64> recorded = m_booking->commit(move);
        m_booking.reset();
        return recorded.status();
    }

    // A write that did not happen drops the booking without committing a move.
    void notWritten() override { m_booking.reset(); }

private:
    // A missing field gives a null string; texts.value gives an empty one when the list is shorter
    // than fields.
    static QString textOf(const QStringList& fields, const QStringList& texts, const char* field) {
        for (int i = 0; i < fields.size(); ++i) {
            if (fields.at(i).compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                return texts.value(i);
        }
        return QString();
    }

    const TableCursor& m_tools;
    const char* m_kind;
    std::optional<Booking> m_booking;
};

} // namespace

// This applies only to a cursor whose record source is the Tools table, compared without regard to
// case; any other cursor is left as it is.
void keepStockHistory(TableCursor& tools, const char* kind) {
    if (tools.recordSource().compare(QLatin1String(T::Table), Qt::CaseInsensitive) != 0)
        return;
    tools.setWriteObserver(std::make_shared<StockHistoryWrites>(tools, kind));
}

// Blank or whitespace-only text counts as 0, for example "  " gives 0.0; any other text is left to
// NumberText::toNumber.
std::optional<double> figure(const QString& text) {
    if (text.trimmed().isEmpty())
        return 0.0;
    return NumberText::toNumber(text);
}

// Infinity and NaN give none.
std::optional<QString> figureText(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    return NumberText::format(value);
}

// It is static, so the returned reference stays valid; the trailing space separates the mark from
// the comment after it.
const QString& allocationMark() {
    static const QString mark = QStringLiteral("ALLOCATED ");
    return mark;
}

// The match is case sensitive and on any substring: "allocated" does not count, "PREALLOCATED"
// does.
bool isMarked(const QString& comment) {
    return comment.contains(QLatin1String("ALLOCATED"), Qt::CaseSensitive);
}

// A cursor failure is passed on as it is; a miss gives an empty optional, and a hit reads the
// figures of the now current record.
Result<std::optional<ToolFigures>> seekTool(TableCursor& tools, const QString& partRef) {
    const Result<bool> found = CursorSteps::seekExactly(tools, name(T::Index), name(T::PartRef), partRef);
    if (!found)
        return found.status();
    if (!*found)
        return std::optional<ToolFigures>();
    return std::optional<ToolFigures>(currentFigures(tools));
}

// The two database names are compared as exact strings.
Status onOneFile(const TableCursor& tools, const TableCursor& orderItems) {
    if (tools.databaseName() == orderItems.databaseName())
        return Status::success();
    return Status::failure(tr("The Tools table is open on %1 and the OrderItems table on %2.")
                               .arg(tools.databaseName(), orderItems.databaseName()));
}

ToolFigures currentFigures(const TableCursor& tools) {
    return {tools.text(name(T::Quantity)), tools.text(name(T::AllocatedQty)), tools.text(name(T::CostEach))};
}

// Example: read Quantity "5", new Quantity "4", the other two unchanged: only Quantity is set.
// When nothing differs, success is returned without a save.
Status storeFigures(TableCursor& tools, const QString& partRef, const ToolFigures& figures) {
    const ToolFigures read = currentFigures(tools);
    const std::pair<const char*, QString ToolFigures::*> fields[] = {
        {T::Quantity, &ToolFigures::quantity},
        {T::AllocatedQty, &ToolFigures::allocatedQty},
        {T::CostEach, &ToolFigures::costEach},
    };
    bool changed = false;
    for (const auto& [field, member] : fields) {
        if (read.*member != figures.*member) {
            tools.setText(name(field), figures.*member);
            changed = true;
        }
    }
    if (!changed)
        return Status::success();
    const Status stored = tools.saveCurrentRecord();
    // Success, or any failure other than RecordChanged, is passed on unchanged; RecordChanged
    // keeps its code but gets a message that names the tool.
    if (stored || stored.code() != TableCursor::RecordChanged)
        return stored;
    return Status::failure(changedMeanwhile(partRef), TableCursor::RecordChanged);
}

QString changedMeanwhile(const QString& partRef) {
    return tr("Another program changed the figures of the tool \"%1\" while this booking was being made, so nothing "
              "of it was stored. The tool now shows its current figures; check them and book again.")
        .arg(partRef);
}

QString lineChangedMeanwhile(const QString& partRef, const QString& orderItemsId) {
    return tr("Another program changed the figures of the line for the tool \"%1\" in the order list \"%2\" while "
              "this booking was being made, so nothing of it was stored. The line now shows its current figures; "
              "check them and book again.")
        .arg(partRef, orderItemsId);
}

// The quantity and allocated changes come from StockMoves::change on the figure texts, while the
// cost is kept as its before and after values.
StockMove moveOf(const char* kind, const QString& partRef, const ToolFigures& before, const ToolFigures& after) {
    StockMove move;
    move.kind = QString::fromLatin1(kind);
    move.partRef = partRef;
    move.quantityChange = StockMoves::change(before.quantity, after.quantity);
    move.allocatedChange = StockMoves::change(before.allocatedQty, after.allocatedQty);
    move.costBefore = StockMoves::figureValue(before.costEach);
    move.costAfter = StockMoves::figureValue(after.costEach);
    return move;
}

QString tooLarge(const QString& partRef, const QString& field) {
    return tr("The tool \"%1\": its %2 would become too large a number to hold; nothing was changed.")
        .arg(partRef, field);
}

} // namespace Marrowick::ToolRecords
