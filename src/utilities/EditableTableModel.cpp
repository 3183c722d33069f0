/*
 * Shows each cell through cellText while editing works on the stored value, and writes each edited
 * cell at once; a refused write discards the pending change and is reported through writeFailed.
 */
#include "utilities/EditableTableModel.h"

#include "utilities/CellText.h"

#include <QSqlError>

namespace Marrowick {

EditableTableModel::EditableTableModel(const QSqlDatabase& db, QObject* parent) : QSqlTableModel(parent, db) {
    setEditStrategy(QSqlTableModel::OnFieldChange);
}

QVariant EditableTableModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::DisplayRole)
        return cellText(QSqlTableModel::data(index, Qt::EditRole));
    return QSqlTableModel::data(index, role);
}

bool EditableTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole)
        return QSqlTableModel::setData(index, value, role);
    // An unchanged value counts as stored, so no write is made for it.
    if (QSqlTableModel::data(index, Qt::EditRole) == value)
        return true;
    if (QSqlTableModel::setData(index, value, role))
        return true;
    const QString field = headerData(index.column(), Qt::Horizontal).toString();
    const QString error = QStringLiteral("The change of %1 in record %2 of the table %3 was not stored in %4: %5")
                              .arg(field)
                              .arg(index.row() + 1)
                              .arg(tableName(), database().databaseName(), lastError().text());
    // Drops the refused change, so the cell shows the stored value again, before listeners hear of
    // the failure.
    revertAll();
    Q_EMIT writeFailed(error);
    return false;
}

} // namespace Marrowick
