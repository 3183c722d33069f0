#pragma once

#include "common/Result.h"
#include "db/StockMoves.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <vector>

namespace Marrowick {

// Which moves of the stock history are shown: a tool and an order list (compared without letter case, as
// the history's indexes compare them) and a range of days in local time, each end left open when null.
struct StockMovesFilter {
    QString partRef;
    QString orderItemsId;
    QDate from;
    QDate to;

    bool operator==(const StockMovesFilter& other) const {
        return partRef == other.partRef && orderItemsId == other.orderItemsId && from == other.from && to == other.to;
    }
    bool operator!=(const StockMovesFilter& other) const { return !(*this == other); }
};

// The moves of the stock history, newest (highest MoveId) first, read a page at a time as the view asks
// for more: each page continues below the lowest MoveId read so far, through the index that fits the
// filter, so opening reads one page whatever the history's size. Rows are kept flat: figures as numbers,
// the time as milliseconds, texts that repeat (who, kind, tool, order list) once each.
//
// It reads through the stores database's shared connection, one short statement per page that is done
// before the page is shown, so it sees at once what this program's bookings stored and holds no read
// lock between pages. clear() lets go of the file (before the file is closed for a repair).
class StockMovesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        MovedAt,
        MovedBy,
        Kind,
        PartRef,
        OrderItemsId,
        QuantityChange,
        AllocatedChange,
        OutstandingChange,
        Cost,
        ColumnCount
    };
    static constexpr int DefaultPageSize = 300;

    explicit StockMovesModel(QObject* parent = nullptr);
    ~StockMovesModel() override;

    void setPageSize(int rows) { m_pageSize = rows > 0 ? rows : DefaultPageSize; }

    // Shows the moves of the stores database at path that pass filter: reads the first page. A file
    // without the history tables shows none and hasHistory() is false; nothing is created. On failure
    // the model is empty and the error names the file.
    Status load(const QString& path, const StockMovesFilter& filter);
    // Empty, reading nothing.
    void clear();

    bool hasHistory() const { return m_hasHistory; }
    const QString& path() const { return m_path; }
    const StockMovesFilter& filter() const { return m_filter; }

    qint64 moveId(int row) const;
    QString kind(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex& parent = QModelIndex()) override;

    // The text of a figure or a cost as the list shows it.
    static QString figureText(double value);
    static QString costText(const QVariant& before, const QVariant& after);

Q_SIGNALS:
    // A later page could not be read (the file went away, it is locked); the rows read stay.
    void pageFailed(const QString& error);

private:
    struct Row {
        qint64 moveId;
        qint64 movedAtMs; // UTC
        int movedBy;      // into m_texts
        int kind;
        int partRef;
        int orderItemsId;
        double quantityChange;
        double allocatedChange;
        double outstandingChange;
        double costBefore; // NaN: empty
        double costAfter;
    };

    Status readPage(std::vector<Row>& into);
    int textIndex(const QString& text);
    const QString& text(int index) const { return m_texts.at(index); }

    QString m_path;
    StockMovesFilter m_filter;
    StockMoves::Condition m_condition;
    bool m_hasHistory = false;
    bool m_atEnd = true;
    int m_pageSize = DefaultPageSize;
    std::vector<Row> m_rows;
    QStringList m_texts;
    QHash<QString, int> m_textIndexes;
};

// Writes the moves at path that pass filter, newest first, as comma-separated text (CsvWriter) to the file
// csvPath: a heading line, then one line per move with its time in local time and an offset, who, kind,
// tool, order list, the three changes, the cost before and after, the move it undoes and its note. The rows
// come straight from a query; they go to a temporary file beside csvPath that replaces it only when all
// are written. Gives the number of moves written; with none, no file is written. progress, told the moves
// written now and then, stops the export by returning false (then nothing is written and the result is -1).
Result<qint64> exportStockMoves(const QString& path, const StockMovesFilter& filter, const QString& csvPath,
                                const std::function<bool(qint64 written)>& progress = {});

} // namespace Marrowick
