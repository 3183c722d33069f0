#include "db/ToolFigures.h"

#include "db/CursorSteps.h"
#include "db/NumberText.h"
#include "db/Schema.h"
#include "db/TableCursor.h"

#include <QCoreApplication>

#include <cmath>

namespace Marrowick::ToolRecords {

namespace {

namespace T = Schema::Tools;

QString name(const char* field) {
    return QString::fromLatin1(field);
}

QString tr(const char* text) {
    return QCoreApplication::translate("ToolRecords", text);
}

} // namespace

std::optional<double> figure(const QString& text) {
    if (text.trimmed().isEmpty())
        return 0.0;
    return NumberText::toNumber(text);
}

std::optional<QString> figureText(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    return NumberText::format(value);
}

const QString& allocationMark() {
    static const QString mark = QStringLiteral("ALLOCATED ");
    return mark;
}

bool isMarked(const QString& comment) {
    return comment.contains(QLatin1String("ALLOCATED"), Qt::CaseSensitive);
}

Result<std::optional<ToolFigures>> seekTool(TableCursor& tools, const QString& partRef) {
    const Result<bool> found = CursorSteps::seekExactly(tools, name(T::Index), name(T::PartRef), partRef);
    if (!found)
        return found.status();
    if (!*found)
        return std::optional<ToolFigures>();
    return std::optional<ToolFigures>(currentFigures(tools));
}

Status onOneFile(const TableCursor& tools, const TableCursor& orderItems) {
    if (tools.databaseName() == orderItems.databaseName())
        return Status::success();
    return Status::failure(tr("The Tools table is open on %1 and the OrderItems table on %2.")
                               .arg(tools.databaseName(), orderItems.databaseName()));
}

ToolFigures currentFigures(const TableCursor& tools) {
    return {tools.text(name(T::Quantity)), tools.text(name(T::AllocatedQty)), tools.text(name(T::CostEach))};
}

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
    if (stored || stored.code() != TableCursor::RecordChanged)
        return stored;
    return Status::failure(tr("Another program changed the figures of the tool \"%1\" while this booking was "
                              "being made, so nothing of it was stored. The tool now shows its current figures; "
                              "check them and book again.")
                               .arg(partRef),
                           TableCursor::RecordChanged);
}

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
