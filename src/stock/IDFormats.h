#pragma once

#include "app/ModuleWindow.h"

#include <memory>

namespace Ui {
class IDFormats;
}

namespace Marrowick {

class TableCursor;

// The Tool ID Formats window: pages through the IDFormat table with a navigation bar, edits a format's
// words and their descriptions, finds or adds a format by its format ID, and deletes formats.
class IDFormats : public ModuleWindow {
    Q_OBJECT
public:
    explicit IDFormats(AppContext& context, QWidget* parent = nullptr);
    ~IDFormats() override;

    // Closing stores the edits of the format shown.
    Status storePendingEdits() override;

protected:
    void windowActivated() override;

private:
    void cmdAddFindClicked();
    void cmdDeleteClicked();

    void datIDFormatsRecordChanged();

    void enableCommands(bool enabled);

    std::unique_ptr<Ui::IDFormats> m_ui;
    TableCursor* m_datIDFormats;
    bool m_commandsEnabled = false;
};

} // namespace Marrowick
