#pragma once

#include "app/AppContext.h"

#include <QMainWindow>

#include <memory>

namespace Ui {
class ToolStoreControlMenu;
}

namespace Marrowick {

// The main menu: one command for each module window, the About message and Exit. It has no close box;
// Exit is the way out.
class ToolStoreControlMenu : public QMainWindow {
    Q_OBJECT
public:
    explicit ToolStoreControlMenu(AppContext& context, QWidget* parent = nullptr);
    ~ToolStoreControlMenu() override;

    // Ends the program: closes every module window, which stores what it has pending.
    void exitProgram();

Q_SIGNALS:
    void exitRequested();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showModule(const QString& className);
    void mnuAboutClicked();
    void mnuEditDataBaseClicked();
    void mnuExitClicked();

    std::unique_ptr<Ui::ToolStoreControlMenu> m_ui;
    AppContext& m_context;
    bool m_exiting = false;
};

} // namespace Marrowick
