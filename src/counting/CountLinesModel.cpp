/*
 * A table model over a stock count's lines. The whole list is replaced with setLines, which resets
 * the model, and a single row with setLine, which signals dataChanged across that row. Figures are
 * shown through NumberText, and a missing counted figure or difference shows as empty text. The
 * model stores nothing itself: setData hands the typed text to the editor the window gives, which
 * stores it and puts the stored line back with setLine.
 */
#include "counting/CountLinesModel.h"

#include "db/NumberText.h"

#include <algorithm>

namespace Marrowick {

CountLinesModel::CountLinesModel(QObject* parent) : QAbstractTableModel(parent) {}

void CountLinesModel::setLines(QList<StockCounts::Line> lines) {
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

// A row outside the list is ignored and signals nothing.
void CountLinesModel::setLine(int row, const StockCounts::Line& line) {
    if (row < 0 || row >= m_lines.size())
        return;
    m_lines[row] = line;
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

// An exact match anywhere in the list wins; otherwise the first match that ignores letter case.
// With lines "ab12" and "AB12", rowOf("AB12") gives 1 and rowOf("Ab12") gives 0.
int CountLinesModel::rowOf(const QString& partRef) const {
    int blind = -1;
    for (int row = 0; row < m_lines.size(); ++row) {
        const QString& id = m_lines.at(row).partRef;
        if (id == partRef)
            return row;
        if (blind < 0 && id.compare(partRef, Qt::CaseInsensitive) == 0)
            blind = row;
    }
    return blind;
}

qint64 CountLinesModel::countedLines() const {
    return std::count_if(m_lines.begin(), m_lines.end(),
                         [](const StockCounts::Line& l) { return l.counted.has_value(); });
}

// A line not yet counted has no difference and is not counted as differing; neither is one that
// matches exactly.
qint64 CountLinesModel::differingLines() const {
    return std::count_if(m_lines.begin(), m_lines.end(), [](const StockCounts::Line& l) {
        const std::optional<double> difference = l.difference();
        return difference && *difference != 0;
    });
}

int CountLinesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_lines.size());
}

int CountLinesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CountLinesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_lines.size())
        return QVariant();
    const StockCounts::Line& line = m_lines.at(index.row());
    // Alignment is answered before the role filter below: Expected, Counted and Difference, every
    // column from Expected on, are right-aligned.
    if (role == Qt::TextAlignmentRole && index.column() >= Expected)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    const auto figure = [](const std::optional<double>& value) {
        return value ? NumberText::format(*value) : QString();
    };
    switch (index.column()) {
    case Bin:
        return line.bin;
    case PartRef:
        return line.partRef;
    case Description:
        // Only DisplayRole shows the note for a deleted tool; EditRole still gives the stored
        // description.
        return line.toolGone && role == Qt::DisplayRole ? tr("(deleted since the count began)") : line.description;
    case Expected:
        return NumberText::format(line.expected);
    case Counted:
        return figure(line.counted);
    case Difference:
        return figure(line.difference());
    default:
        return QVariant();
    }
}

QVariant CountLinesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Bin:
        return tr("Bin");
    case PartRef:
        return tr("Tool ID");
    case Description:
        return tr("Description");
    case Expected:
        return tr("Expected");
    case Counted:
        return tr("Counted");
    case Difference:
        return tr("Difference");
    default:
        return QVariant();
    }
}

Qt::ItemFlags CountLinesModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Only Bin and Counted, and only while the count is open.
    if (m_editable && index.isValid() && (index.column() == Counted || index.column() == Bin))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool CountLinesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // The flags are checked again, so a cell that cannot be edited is refused even when a delegate
    // asks. Without an editor nothing is stored.
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable) || !m_editor)
        return false;
    // The editor stores the text and puts the line as stored back (setLine).
    return m_editor(index.row(), index.column(), value.toString());
}

} // namespace Marrowick
