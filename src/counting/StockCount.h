#pragma once

#include "app/ModuleWindow.h"
#include "counting/StockCounts.h"

#include <memory>

namespace Ui {
class StockCount;
}

namespace Marrowick {

class CountLinesModel;

// The Stock Count window: starts a count over every tool or those whose ID or bin starts with a text, shows
// its lines sorted by bin and tool ID, takes the counted figures typed in the grid or scanned, prints the
// count sheet, exports the lines, and posts or cancels the count. The open count is kept in the stores
// database: it is shown again after a restart, or on another computer.
class StockCount : public ModuleWindow {
    Q_OBJECT
public:
    explicit StockCount(AppContext& context, QWidget* parent = nullptr);
    ~StockCount() override;

protected:
    void windowActivated() override;

private:
    void cmdStartCountClicked();
    void txtCountScanReturnPressed();
    void cmdPrintSheetClicked();
    void cmdExportLinesClicked();
    void cmdPostCountClicked();
    void cmdCancelCountClicked();

    // Reads the open count and its lines afresh.
    void reloadCount();
    void showState();
    // Stores what was typed in a cell of the grid; true when the line holds it.
    bool storeCell(int row, int column, const QString& text);
    void printSheet(const QList<QStringList>& pages);

    std::unique_ptr<Ui::StockCount> m_ui;
    CountLinesModel* m_lines;
    std::optional<StockCounts::Count> m_count;
    QString m_location;
};

} // namespace Marrowick
