#pragma once

#include "app/ModuleWindow.h"
#include "db/OrderLines.h"

#include <memory>

namespace Ui {
class ReceiveToolStock;
}

class QListWidgetItem;

namespace Marrowick {

class NumericEntryGuard;
class TableCursor;

// The Receive Tool Stock window: books a delivery against an order list. The storekeeper finds the order
// list, picks the line the delivery is for, checks the quantity received and the unit value, and updates
// the tool's stock and the order list's outstanding quantities in one go.
class ReceiveToolStock : public ModuleWindow {
    Q_OBJECT
public:
    explicit ReceiveToolStock(AppContext& context, QWidget* parent = nullptr);
    ~ReceiveToolStock() override;

    Status storePendingEdits() override;

protected:
    void windowActivated() override;

private:
    void cmdAddFindClicked();
    void lstOrderItemsClicked(QListWidgetItem* item);
    void cmdUpdateToolStockClicked();
    void txtScanScanned(const QString& toolId);
    // Puts the listed line into the receipt fields; false when it is no longer as listed (told, and the
    // order list listed again).
    bool pickLine(QListWidgetItem* item);

    // Lists the lines of the order list number, each keeping the line it shows with its record id; an
    // empty number changes nothing.
    void loadReceiveList(const QString& number);
    void showReceiveList(const QList<OrderLine>& lines);
    void enableCommands(bool enabled);
    // Empties the fields a receipt is typed in.
    void clearReceiptEntry();

    std::unique_ptr<Ui::ReceiveToolStock> m_ui;
    TableCursor* m_datTools;
    TableCursor* m_datOrderItems;
    NumericEntryGuard* m_numericEntry;
    // The whole comment of the line picked last: it tells whether the delivery was ordered for a job.
    QString m_pickedComment;
    // The tool whose line the last scan picked, while the receipt fields still hold it: scanning it again
    // counts one more received.
    QString m_scannedTool;
};

} // namespace Marrowick
