/*
 * The main menu window, built from its designer form. Each module command is tied to a window
 * class name and opened through the context's window registry, and the menu hands itself to that
 * registry with setOwner. Activations are reported to the context, so the menu counts as one of
 * the program's windows. Exit and the close box take one path: closeModuleWindows asks the
 * registry to close every module window and lets the user decide when one could not store its
 * changes, then m_exiting is set and exitRequested is emitted. About and Edit Database read from
 * the program folder and show any failure as a warning.
 */
#include "app/ToolStoreControlMenu.h"

#include "app/AboutMessage.h"
#include "app/ModuleWindow.h"
#include "settings/SettingsFile.h"
#include "ui_ToolStoreControlMenu.h"

#include <QCloseEvent>

namespace Marrowick {

// The title and close hints under Qt::CustomizeWindowHint leave no minimize or maximize button,
// and the Windows fixed-size hint gives the border no sizing grip.
ToolStoreControlMenu::ToolStoreControlMenu(AppContext& context, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                              Qt::MSWindowsFixedSizeDialogHint),
      m_ui(std::make_unique<Ui::ToolStoreControlMenu>()), m_context(context) {
    m_ui->setupUi(this);
    // setupUi names the QMenu widgets but not the actions that stand for them in the menu bar, so
    // these actions take the menus' names.
    m_ui->mnuStockSetup->menuAction()->setObjectName(QStringLiteral("mnuStockSetup"));
    m_ui->mnuUtilities->menuAction()->setObjectName(QStringLiteral("mnuUtilities"));
    // A fixed dialog border: the menu strip is neither widened nor narrowed. Wide enough for every menu
    // title, so none is folded away behind the menu bar's extension button.
    setFixedSize(qMax(width(), sizeHint().width()), sizeHint().height());

    // Each entry ties a menu command to the class name the window registry knows its window by.
    const struct {
        QAction* action;
        const char* window;
    } moduleCommands[] = {
        {m_ui->mnuIDFormats, "IDFormats"},
        {m_ui->mnuToolStock, "ToolStock"},
        {m_ui->mnuReceiveToolStock, "ReceiveToolStock"},
        {m_ui->mnuStockHistory, "StockHistory"},
        {m_ui->mnuStockCount, "StockCount"},
        {m_ui->mnuToolLabels, "ToolLabels"},
        {m_ui->MnuSupplierDetail, "SupplierDetail"},
        {m_ui->mnuOrderForm, "OrderForm"},
        {m_ui->mnuRepairDatabase, "StoresDatabaseRepair"},
        {m_ui->mnuDatabasePath, "SetStoresDatabasePath"},
        {m_ui->mnuHeadingAddress, "HeadingAddress"},
        {m_ui->mnuHelpEdit, "MarrowickHelpEdit"},
    };
    // A command whose window is not part of the program yet stays disabled.
    for (const auto& command : moduleCommands) {
        // className is captured by value, so each connection keeps its own name after the loop has
        // moved on.
        const QString className = QString::fromLatin1(command.window);
        // Checked once, while the menu is built: a window registered later does not enable its
        // command.
        command.action->setEnabled(m_context.windows().isRegistered(className));
        connect(command.action, &QAction::triggered, this, [this, className] { showModule(className); });
    }
    // Edit Database has its own handler rather than a table entry, because it presets the window's
    // open-file dialog before showing it.
    m_ui->mnuEditDataBase->setEnabled(m_context.windows().isRegistered(QStringLiteral("DatabaseEdit")));
    connect(m_ui->mnuEditDataBase, &QAction::triggered, this, &ToolStoreControlMenu::mnuEditDataBaseClicked);
    connect(m_ui->mnuAbout, &QAction::triggered, this, &ToolStoreControlMenu::mnuAboutClicked);
    connect(m_ui->mnuExit, &QAction::triggered, this, &ToolStoreControlMenu::mnuExitClicked);

    // Done last, once every command is wired.
    m_context.windows().setOwner(this);
}

ToolStoreControlMenu::~ToolStoreControlMenu() = default;

// Every event goes on to QMainWindow; only WindowActivate is also reported.
bool ToolStoreControlMenu::event(QEvent* event) {
    // The main menu is one of the program's windows: coming back to it counts for the activation rule.
    if (event->type() == QEvent::WindowActivate)
        m_context.activations().windowBecameActive(this);
    return QMainWindow::event(event);
}

// The activation is reported before show(), so the activation rule sees the menu become active
// before the module window does.
void ToolStoreControlMenu::showModule(const QString& className) {
    // Choosing a command makes the menu the active window before the module window comes up.
    m_context.activations().windowBecameActive(this);
    m_context.windows().show(className);
}

// A failed read names the descriptor's path in a warning and shows no About text.
void ToolStoreControlMenu::mnuAboutClicked() {
    const QString path = m_context.folder().filePath(QString::fromLatin1(FileNames::ProductDescriptor));
    Result<QStringList> lines = SettingsFile::readLines(path, -1);
    if (!lines) {
        m_context.messageBox().inform(
            QStringLiteral("The product descriptor file %1 cannot be read.").arg(path), QString(), MessageIcon::Warning);
        return;
    }
    const AboutMessage about = AboutMessage::fromLines(*lines);
    m_context.messageBox().inform(about.text, about.title);
}

// A database path that cannot be found is reported with its own error text, and no window is
// opened.
void ToolStoreControlMenu::mnuEditDataBaseClicked() {
    Result<QString> databasePath = m_context.folder().databasePath();
    if (!databasePath) {
        m_context.messageBox().inform(databasePath.error(), QString(), MessageIcon::Warning);
        return;
    }
    m_context.activations().windowBecameActive(this);
    ModuleWindow* window = m_context.windows().instance(QStringLiteral("DatabaseEdit"));
    // No instance from the registry: nothing is shown and nothing is reported.
    if (!window)
        return;
    FileDialogRequest request;
    // Description and pattern joined by "|", as FileDialogRequest takes them; the dialog starts at
    // the current database file.
    request.filter = QStringLiteral("Stores.mdb |Stores.mdb");
    request.fileName = *databasePath;
    window->presetOpenDialog(request);
    window->showAndActivate();
}

void ToolStoreControlMenu::mnuExitClicked() {
    exitProgram();
}

// When the user keeps the program, nothing changes and the menu stays open.
void ToolStoreControlMenu::exitProgram() {
    if (!closeModuleWindows())
        return;
    // Set before close(), so closeEvent accepts without running the checks and the question a
    // second time.
    m_exiting = true;
    close();
    // Emitted only after the menu has closed.
    Q_EMIT exitRequested();
}

bool ToolStoreControlMenu::closeModuleWindows() {
    // When every window could close, the user is not asked.
    if (m_context.windows().closeAll())
        return true;
    // Cancel is the default button, so pressing Enter keeps the program and its unstored changes.
    return m_context.messageBox().confirm(
        QStringLiteral("Some changes could not be stored. Exit anyway and lose them?"), QString(), MessageIcon::Warning,
        true);
}

void ToolStoreControlMenu::closeEvent(QCloseEvent* event) {
    // m_exiting is already set when exitProgram itself called close(), or when an earlier close
    // went through.
    if (m_exiting) {
        event->accept();
        return;
    }
    // The window manager's close box is Exit: the same checks, the same end.
    if (!closeModuleWindows()) {
        // Ignoring the event keeps the menu open, and the program with it.
        event->ignore();
        return;
    }
    m_exiting = true;
    event->accept();
    Q_EMIT exitRequested();
}

} // namespace Marrowick
