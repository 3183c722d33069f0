#pragma once

#include "app/ModuleWindow.h"
#include "db/SupplierListEntry.h"

#include <memory>

namespace Ui {
class SupplierDetail;
}

namespace Marrowick {

class SupplierListModel;
class TableCursor;

// The supplier address book: one supplier's group, company name, address, telephone and fax, bound to
// the cursor datSuppliers on Supplier, with the sorted list of all suppliers by name and by group.
class SupplierDetail : public ModuleWindow {
    Q_OBJECT
public:
    explicit SupplierDetail(AppContext& context, QWidget* parent = nullptr);
    ~SupplierDetail() override;

    Status storePendingEdits() override;

protected:
    void windowActivated() override;

private:
    void cmdAddFindClicked();
    void cmdDeleteClicked();
    void lstSuppliersActivated(int index);

    Status openSuppliers();
    // Shows entries sorted already.
    void showSupplierEntries(QList<SupplierListEntry> entries);
    void findOrAddSupplier(const QString& supplierId);
    void removeEntriesOf(const QString& supplierId);
    void datSuppliersRecordChanged();
    void setCommandsEnabled(bool enabled);

    std::unique_ptr<Ui::SupplierDetail> m_ui;
    TableCursor* m_suppliers;
    SupplierListModel* m_supplierList;
    bool m_commandsEnabled = false;
};

} // namespace Marrowick
