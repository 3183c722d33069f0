#pragma once

#include "counting/StockCounts.h"

#include <QAbstractTableModel>

#include <functional>

namespace Marrowick {

// The lines of a stock count as the Stock Count window's grid shows them: Bin, Tool ID, Description,
// Expected, Counted, Difference. Bin and Counted are typed in the grid; what is typed goes to the editor the
// window gives, which stores it (or refuses it) and says whether the line now holds it.
class CountLinesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Bin, PartRef, Description, Expected, Counted, Difference, ColumnCount };

    explicit CountLinesModel(QObject* parent = nullptr);

    void setLines(QList<StockCounts::Line> lines);
    void clear() { setLines({}); }
    const QList<StockCounts::Line>& lines() const { return m_lines; }
    const StockCounts::Line& line(int row) const { return m_lines.at(row); }
    void setLine(int row, const StockCounts::Line& line);
    // Whether the lines may be typed in (an open count).
    void setEditable(bool editable) { m_editable = editable; }

    // The row of the tool: its ID as typed first, else letter case aside; -1 when the count has no such line.
    int rowOf(const QString& partRef) const;
    qint64 countedLines() const;
    qint64 differingLines() const;

    using Editor = std::function<bool(int row, int column, const QString& text)>;
    void setEditor(Editor editor) { m_editor = std::move(editor); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    QList<StockCounts::Line> m_lines;
    bool m_editable = false;
    Editor m_editor;
};

} // namespace Marrowick
