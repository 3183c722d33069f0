#pragma once

#include "app/ModuleWindow.h"
#include "utilities/HelpText.h"

#include <memory>

namespace Ui {
class MarrowickHelpEdit;
}

namespace Marrowick {

// The help editor: the whole help text file in one field, reloaded on every activation, written whole
// by "Save" (also Esc). A file it refused to open is never overwritten by what the field holds.
class MarrowickHelpEdit : public ModuleWindow {
    Q_OBJECT
public:
    explicit MarrowickHelpEdit(AppContext& context, QWidget* parent = nullptr);
    ~MarrowickHelpEdit() override;

protected:
    void windowActivated() override;

private:
    void cmdSaveClicked();
    QString displayedText() const;

    std::unique_ptr<Ui::MarrowickHelpEdit> m_ui;
    // Why Save must leave the file alone: set while the field does not hold the file's own text.
    QString m_saveRefusal;
    HelpText::TextForm m_form;
};

} // namespace Marrowick
