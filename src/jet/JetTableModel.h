#pragma once

#include "common/Result.h"
#include "jet/JetReader.h"

#include <QAbstractTableModel>
#include <QList>
#include <QVariantList>

#include <memory>

namespace Marrowick {

// The rows of one table of a Jet file for a grid, read-only. Rows are read from the file in blocks as
// the grid scrolls to them, so a large table shows at once.
class JetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static Result<std::unique_ptr<JetTableModel>> open(const QString& path, const QString& table,
                                                       QObject* parent = nullptr);
    ~JetTableModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The row count the file keeps for the table, known before its rows are read.
    qint64 storedRowCount() const;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    static constexpr int BlockSize = 256;

Q_SIGNALS:
    // Reading the file failed after the first rows were shown (a damaged part of the file).
    void readFailed(const QString& error);

private:
    explicit JetTableModel(std::unique_ptr<Jet::TableReader> reader, QObject* parent);

    std::unique_ptr<Jet::TableReader> m_reader;
    QList<QVariantList> m_rows;
    bool m_atEnd = false;
};

} // namespace Marrowick
