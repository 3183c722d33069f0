#pragma once

#include "app/ModuleWindow.h"
#include "history/StockMovesModel.h"

#include <memory>

namespace Ui {
class StockHistory;
}

class QModelIndex;

namespace Marrowick {

class TableCursor;

// The Stock History window: the moves of the stock history, newest first, narrowed to a tool, an order
// list and a range of days; the moves shown written to a comma-separated file; a receipt chosen in the
// list undone. At every activation it shows what the file holds then.
class StockHistory : public ModuleWindow {
    Q_OBJECT
public:
    explicit StockHistory(AppContext& context, QWidget* parent = nullptr);
    ~StockHistory() override;

    Status storePendingEdits() override;

protected:
    void windowActivated() override;

private:
    void cmdFilterClicked();
    void txtPartRefFilterReturnPressed();
    void txtOrderFilterReturnPressed();
    void chkFromDateToggled(bool checked);
    void chkToDateToggled(bool checked);
    void cmdExportClicked();
    void cmdUndoClicked();
    void tblMovesCurrentRowChanged(const QModelIndex& current);
    void movesPageFailed(const QString& error);
    void fileAboutToClose(const QString& canonicalPath);

    // Takes the filter from the fields and shows the moves that pass it.
    void applyFilter();
    // Reads the moves that pass the filter applied last from the stores database afresh.
    void reloadMoves();
    void enableUndo();
    void resizeColumns();

    std::unique_ptr<Ui::StockHistory> m_ui;
    StockMovesModel* m_moves;
    TableCursor* m_datTools;
    TableCursor* m_datOrderItems;
    StockMovesFilter m_filter;
    bool m_opened = false;
};

} // namespace Marrowick
