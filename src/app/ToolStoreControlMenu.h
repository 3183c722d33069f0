#pragma once

#include "app/AppContext.h"

#include <QMainWindow>

#include <memory>

namespace Ui {
class ToolStoreControlMenu;
}

namespace Marrowick {

// The main menu: one command for each module window, the About message and Exit. Its close box is Exit.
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
    // Closes every module window, each storing what it has pending; when one cannot, the user decides
    // whether to go on. False when the program stays.
    bool closeModuleWindows();

    std::unique_ptr<Ui::ToolStoreControlMenu> m_ui;
    AppContext& m_context;
    bool m_exiting = false;
};

} // namespace Marrowick
