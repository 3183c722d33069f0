#pragma once

#include "db/SupplierListEntry.h"

#include <QAbstractListModel>

namespace Marrowick {

// The supplier list entries of a drop-down, kept sorted as a sorted list shows them. Each entry keeps
// its supplier's ID under SupplierIdRole. The entries are handed over and sorted in one go, which keeps
// a list of thousands of suppliers quick to build.
class SupplierListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int SupplierIdRole = Qt::UserRole;

    explicit SupplierListModel(QObject* parent = nullptr);

    // Replaces every entry by these, sorted.
    void setEntries(QList<SupplierListEntry> entries);
    // Replaces every entry by these, sorted already (ListReading::supplierEntries).
    void setSortedEntries(QList<SupplierListEntry> entries);
    const QList<SupplierListEntry>& entries() const { return m_entries; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

private:
    QList<SupplierListEntry> m_entries;
};

} // namespace Marrowick
