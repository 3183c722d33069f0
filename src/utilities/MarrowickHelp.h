#pragma once

#include "app/ModuleWindow.h"

#include <memory>

namespace Ui {
class MarrowickHelp;
}

namespace Marrowick {

// The help viewer: the whole help text, one list line per text line, scrolled so that the last line
// holding the marker of the module that asked for help stands at the top. Opened by the Help labels.
class MarrowickHelp : public ModuleWindow {
    Q_OBJECT
public:
    explicit MarrowickHelp(AppContext& context, QWidget* parent = nullptr);
    ~MarrowickHelp() override;

protected:
    void windowActivated() override;

private:
    QString requestedMarker() const;
    void scrollToTop(int line);

    std::unique_ptr<Ui::MarrowickHelp> m_ui;
};

} // namespace Marrowick
