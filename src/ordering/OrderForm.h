#pragma once

#include "app/ModuleWindow.h"
#include "db/OrderLines.h"

#include <memory>

namespace Ui {
class OrderForm;
}

class QListWidgetItem;
class QModelIndex;

namespace Marrowick {

class NumericEntryGuard;
class SupplierListModel;
class TableCursor;

// The Order Form window: builds tooling orders. Finds or starts an order list and lists its lines, adds
// lines that take or allocate the stock of their tools and removes them again, chooses the supplier whose
// address heads the order, and prints the order or copies it to the clipboard.
class OrderForm : public ModuleWindow {
    Q_OBJECT
public:
    explicit OrderForm(AppContext& context, QWidget* parent = nullptr);
    ~OrderForm() override;

    // Closing checks the number fields the user changed and closes the cursors.
    Status storePendingEdits() override;

    // The order line a list line shows (an OrderLine with its record id), kept with the line.
    static constexpr int ListedLineRole = Qt::UserRole;

protected:
    void windowActivated() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cmdAddFindClicked();
    void txtThisSupplierClicked();
    void txtThisSupplierListKey();
    void txtThisSupplierLeft();
    void lstSuppliersActivated(int index);
    void lstStockClicked(const QModelIndex& index);
    void txtScanScanned(const QString& toolId);
    void cmdRefreshStockClicked();
    void datAddLineClicked();
    void lstOrderItemsClicked(QListWidgetItem* item);
    void cmdPrintClicked();
    void cmdPrintToClilpboardClicked();

    // Seeks the tool and puts it into the line entry fields; false when no tool has that ID (or the seek
    // failed, which is reported).
    bool pickTool(const QString& toolId, bool* failed);
    void loadOrderList(const QString& number);
    void findOrAddSupplier(const QString& supplierId);
    // After an activation: the supplier named by the supplier text when it is an entry of an existing
    // supplier, else the first supplier.
    void restoreSupplier();
    Status fillStockList();
    void appendOrderLine(const OrderLine& line);
    // Empties the fields a line is typed in.
    void clearLineEntry();
    void writeCurrentSupplier();
    // The lines of the order as printed and copied; false when they could not be gathered (reported).
    bool orderLines(QStringList* lines);
    void reportNothingToPrint();
    void printOnPrinter(const QStringList& lines);
    void saveAsPdf(const QStringList& lines);
    void setCommandsEnabled(bool enabled);

    std::unique_ptr<Ui::OrderForm> m_ui;
    TableCursor* m_datTools;
    TableCursor* m_datOrderItems;
    TableCursor* m_datSuppliers;
    SupplierListModel* m_supplierList;
    NumericEntryGuard* m_numericEntry;
};

} // namespace Marrowick
