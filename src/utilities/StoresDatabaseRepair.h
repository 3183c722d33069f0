#pragma once

#include "app/ModuleWindow.h"

#include <memory>

namespace Ui {
class StoresDatabaseRepair;
}

namespace Marrowick {

// Repairs the current stores database: a backup copy beside it, the engine's integrity check, a
// rebuild from what can be read when it is damaged, and compaction. Reports the end of the run and
// each problem the check found.
class StoresDatabaseRepair : public ModuleWindow {
    Q_OBJECT
public:
    explicit StoresDatabaseRepair(AppContext& context, QWidget* parent = nullptr);
    ~StoresDatabaseRepair() override;

protected:
    void windowActivated() override;

private:
    void cmdActionRepairClicked();

    std::unique_ptr<Ui::StoresDatabaseRepair> m_ui;
};

} // namespace Marrowick
