#pragma once

#include "app/ModuleWindow.h"
#include "stock/ToolIdFormat.h"

#include <memory>

namespace Ui {
class ToolStock;
}

class QLineEdit;
class QModelIndex;

namespace Marrowick {

class NumericEntryGuard;
class TableCursor;

// The Tool Stock window: the catalogue of tools. Lists every tool ID and every standard ID format, shows
// and edits one tool, finds or adds a tool by an ID that follows the current ID format, and deletes tools.
class ToolStock : public ModuleWindow {
    Q_OBJECT
public:
    explicit ToolStock(AppContext& context, QWidget* parent = nullptr);
    ~ToolStock() override;

    // Closing stores the edits of the tool shown.
    Status storePendingEdits() override;

protected:
    void windowActivated() override;

private:
    void lstIDFormatsChosen();
    void lstIDFormatsClicked(const QModelIndex& index);
    void lstStockChosen();
    void lstStockClicked(const QModelIndex& index);
    void cmdAddFindClicked();
    void cmdDeleteClicked();
    void datIDFormatsDataError(int errorNumber, bool* stillReports);
    void datToolsRecordChanged();
    void txtBinEditingFinished();
    // The bin of the tool shown, beside its figures.
    void showBin();
    void txtScanScanned(const QString& toolId);

    void pickIdFormat(const QString& entry);
    void pickTool(const QString& entry);
    // The template and the new tool ID from the current ID format.
    void showCurrentIdFormat();
    void showFormatDescription();
    void enableCommands(bool enabled);
    void emptyLists();

    std::unique_ptr<Ui::ToolStock> m_ui;
    TableCursor* m_datTools;
    TableCursor* m_datIDFormats;
    // The list entries the cursors were last moved to by a pick; a click on that entry again picks it only
    // when the cursor has been moved elsewhere since.
    QString m_pickedTool;
    QString m_pickedIdFormat;
    bool m_commandsEnabled = false;
    NumericEntryGuard* m_numbers = nullptr;
    QString m_binShown; // the bin as read, to store only what was changed
};

} // namespace Marrowick
