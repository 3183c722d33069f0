#pragma once

#include "common/Result.h"
#include "db/StockMoves.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QVariantList>

class QSqlQuery;

#include <memory>
#include <optional>

namespace Marrowick {

// A table (or view) of an SQLite file for the grid. Its rows are counted when it opens, so the grid knows
// the real last row at once; rows are read in blocks as the grid comes to them, each block by a query of
// its own, so no statement is left open on the file between blocks. A block after one already read
// starts after that one's last row id; any other is found by its position. Only the blocks read last are
// kept, so a table of millions of rows takes the memory of a few thousand.
//
// A changed cell is written at once to the one record it was read from: addressed by its row id, or by
// its primary key in a table without row ids. Tables of the stores database have no primary key, so two
// identical records (the same tool ordered twice on one day) can only be told apart by their row ids. A
// table with neither (a view) is read-only.
//
// Cells are edited as text. A number cell (one holding a number, or an empty one of a number column) takes
// only text that passes the program's numeric test and stores the number typed, digit for digit; an
// empty text stores no value. A cell whose text is left as it was stores nothing. Binary cells are
// read-only. A refused write is reported through writeFailed and the cell shows what the file holds.
class EditableTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The table of db named table, its first block of rows read. Errors name the table and the file.
    static Result<std::unique_ptr<EditableTableModel>> open(const QSqlDatabase& db, const QString& table,
                                                            QObject* parent = nullptr);
    ~EditableTableModel() override;

    const QString& tableName() const { return m_table; }
    // Neither row id nor primary key: no record can be addressed, so none is changed.
    bool isReadOnly() const { return m_addressing == Addressing::None; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The rows of the blocks kept in memory now.
    int rowsRead() const;

    static constexpr int BlockSize = 256;
    static constexpr int BlocksKept = 64;

Q_SIGNALS:
    void writeFailed(const QString& error);
    void readFailed(const QString& error);

private:
    enum class Addressing { RowId, PrimaryKey, None };
    struct Column {
        QString name;
        bool number = false;  // declared to hold numbers: its empty cells are number cells
        bool writable = true; // not a generated or hidden column
    };
    struct Row {
        QVariant rowId;
        QVariantList values;
    };

    EditableTableModel(const QSqlDatabase& db, QString table, QObject* parent);

    Status describe();
    Status countRows();
    Result<QList<Row>> readBlock(int block) const;
    // The row shown at row, its block read when needed; null when there is none (the table has fewer
    // rows than it had, or the read failed, which is reported once).
    Row* rowAt(int row) const;
    // The stock history's move for an edit of the cell in column of row to newValue; none for a cell that
    // holds no stock figure (Tools' Quantity, AllocatedQty and CostEach, OrderItems' OutstandingQuantity).
    std::optional<StockMove> stockMoveOf(const Row& row, int column, const QVariant& newValue) const;
    // The record at the address row holds once column has been given value; none when it is gone.
    // forWrite: inside a booking, held as read until it ends.
    Result<std::optional<Row>> readAgain(const Row& row, int column, const QVariant& value,
                                         bool forWrite = false) const;
    // The row shown at rowNumber shows what the database holds now (column given value where it cannot be read).
    void showStored(int rowNumber, const Row& row, int column, const QVariant& value);
    // Stores a stock figure as a booking: refused, with the row shown as stored, when the figure is no longer
    // the one the grid showed.
    bool bookStockFigure(int rowNumber, int column, const QVariant& newValue);
    QString selectList() const;
    QString addressCondition() const;
    QVariantList addressValues(const Row& row, int column, const QVariant& value) const;
    Row rowFrom(const QSqlQuery& query) const;
    bool isNumberCell(int column, const QVariant& value) const;
    QString editText(int column, const QVariant& value) const;
    QString fileName() const;

    QSqlDatabase m_db;
    QString m_table;
    QList<Column> m_columns;
    Addressing m_addressing = Addressing::None;
    bool m_namedColumns = false; // the columns are selected by name, not by "*"
    QString m_rowIdName;     // the name the row id is read under: rowid, oid or _rowid_
    int m_rowIdColumn = -1;  // a column that is the row id under its own name (INTEGER PRIMARY KEY)
    QList<int> m_keyColumns; // the primary key's columns, in key order
    qint64 m_rowCount = 0;
    mutable QHash<int, QList<Row>> m_blocks;
    mutable QList<int> m_blockOrder; // the blocks kept, read first first
    mutable bool m_readFailed = false;
};

} // namespace Marrowick
