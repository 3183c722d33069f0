#pragma once

#include "app/AppContext.h"
#include "common/Result.h"

#include <QStringList>
#include <QWidget>

#include <functional>

namespace Marrowick {

class ChangedElsewhereLine;
class HelpLabel;

// Base of every module window: modeless, a fixed dialog border without minimise or maximise, out of
// the taskbar, destroyed when closed. Its activation handler runs as the ActivationTracker decides.
class ModuleWindow : public QWidget {
    Q_OBJECT
public:
    explicit ModuleWindow(AppContext& context, QWidget* parent = nullptr);
    ~ModuleWindow() override;

    // Shows the window, brings it to the front and makes it the program's active window.
    void showAndActivate();
    // Keeps the window in front of its owner (the main menu) and out of the taskbar.
    void setOwner(QWidget* owner);

    // Stores what the window's controls hold for the database or files, as closing does.
    virtual Status storePendingEdits() { return Status::success(); }

    // The main menu presets the open-file dialog of a window that opens files of the user's choice (the
    // table viewer) before showing it; other windows ignore it.
    virtual void presetOpenDialog(const FileDialogRequest& request) { Q_UNUSED(request) }

    HelpLabel* helpLabel() const { return m_helpLabel; }

Q_SIGNALS:
    void activationHandled();

protected:
    // Runs when the window is first shown and whenever it becomes the program's active window after
    // another of the program's windows was.
    virtual void windowActivated() {}

    // Puts the Help label at the window's lower left; a click, or F1, opens help at marker.
    void addHelpLabel(const QString& marker);

    // Puts a line at the window's foot that appears when, while this is the program's active window,
    // another storekeeper changes records of tables (stores table names) the window shows; its Reload runs
    // reload, which reads them again as the activation does, first storing (or keeping) what the user typed.
    // The line goes at the next activation.
    void addChangedElsewhereLine(const QStringList& tables, std::function<void()> reload);

    // The one way a window reports a failure: a warning message with the error, which names the file or
    // record involved, after "<operation> failed." when operation is given and the error does not name
    // an operation of its own already (Status::namesOperation). True when it failed.
    bool reportFailure(const QString& operation, const Status& status);
    template <typename T>
    bool reportFailure(const QString& operation, const Result<T>& result) {
        return reportFailure(operation, result.status());
    }

    AppContext& context() const { return m_context; }
    Services& services() const { return m_context.services(); }
    MessageBoxService& messageBox() const { return m_context.messageBox(); }

    // Makes the window one the user may resize, as a window that lists many records is: it opens at the size
    // it had when last closed (kept in the program folder's WindowSizes.ini), else at defaultSize, never
    // larger than the screen; every other module window keeps the fixed size its layout gives it.
    void makeResizable(const QSize& defaultSize);

    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void nameFieldsForScreenReaders();
    void noteActive();

    AppContext& m_context;
    HelpLabel* m_helpLabel = nullptr;
    ChangedElsewhereLine* m_changedElsewhere = nullptr;
    bool m_sizeFixed = false;
    bool m_resizable = false;
    QSize m_defaultSize;
};

} // namespace Marrowick
