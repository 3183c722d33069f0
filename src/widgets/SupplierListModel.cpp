/*
 * Holds the supplier entries of a drop-down as a flat list model. setEntries sorts them with
 * SupplierEntries::sortEntries and hands them to setSortedEntries, which replaces the list in one
 * model reset. data serves an entry's text for display and edit, and its supplier ID under
 * SupplierIdRole. removeRows is the only other change the model allows.
 */
#include "widgets/SupplierListModel.h"

namespace Marrowick {

SupplierListModel::SupplierListModel(QObject* parent) : QAbstractListModel(parent) {}

void SupplierListModel::setEntries(QList<SupplierListEntry> entries) {
    SupplierEntries::sortEntries(entries);
    setSortedEntries(std::move(entries));
}

void SupplierListModel::setSortedEntries(QList<SupplierListEntry> entries) {
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

int SupplierListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant SupplierListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_entries.size())
        return QVariant();
    const SupplierListEntry& entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return entry.text;
    case SupplierIdRole:
        return entry.supplierId;
    default:
        return QVariant();
    }
}

Qt::ItemFlags SupplierListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

bool SupplierListModel::removeRows(int row, int count, const QModelIndex& parent) {
    // An empty range, a negative row or a range running past the end is refused whole and nothing
    // is removed: row 2 with count 3 on four entries is refused.
    if (parent.isValid() || row < 0 || count <= 0 || row + count > m_entries.size())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    m_entries.remove(row, count);
    endRemoveRows();
    return true;
}

} // namespace Marrowick
