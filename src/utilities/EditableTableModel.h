#pragma once

#include <QSqlTableModel>

namespace Marrowick {

// A table of an SQLite file for the grid: rows are fetched as the grid scrolls to them, and a changed
// cell is written at once. A write the database refuses is reported through writeFailed and the
// cell shows the stored value again.
class EditableTableModel : public QSqlTableModel {
    Q_OBJECT
public:
    EditableTableModel(const QSqlDatabase& db, QObject* parent = nullptr);

    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    void writeFailed(const QString& error);
};

} // namespace Marrowick
