#pragma once

#include "app/ModuleWindow.h"

#include <memory>

namespace Ui {
class SetStoresDatabasePath;
}

namespace Marrowick {

// Shows the stored database location and changes it: back to the default, to a file chosen in an
// open-file dialog, or to a stores database on a server (ChooseStoresServer), which is shown without a
// password. Every module window takes the new location at its next activation.
class SetStoresDatabasePath : public ModuleWindow {
    Q_OBJECT
public:
    explicit SetStoresDatabasePath(AppContext& context, QWidget* parent = nullptr);
    ~SetStoresDatabasePath() override;

protected:
    void windowActivated() override;

private:
    void cmdChangePathClicked();
    void cmdSetBlankClicked();
    void cmdChooseServerClicked();
    void storeLocation(const QString& location);
    QString locationFilePath() const;

    std::unique_ptr<Ui::SetStoresDatabasePath> m_ui;
};

} // namespace Marrowick
