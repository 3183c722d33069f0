#pragma once

#include "app/ActivationTracker.h"
#include "common/Services.h"
#include "settings/ProgramFolder.h"

#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>

#include <QWidget>

namespace Marrowick {

class ModuleWindow;
class AppContext;

// Keeps the one instance of each module window class: creates it the first time it is shown,
// brings that same window to the front afterwards, and forgets it when it is closed.
class WindowManager {
public:
    using Factory = std::function<ModuleWindow*(AppContext&)>;

    explicit WindowManager(AppContext& context) : m_context(context) {}

    void registerWindow(const QString& className, Factory factory);
    // Registers window class W under its own class name.
    template <typename W>
    void add() {
        registerWindow(classNameOf<W>(), [](AppContext& context) { return new W(context); });
    }
    // The class name of W without its namespace, as windows are known by.
    template <typename W>
    static QString classNameOf() {
        return QString::fromLatin1(W::staticMetaObject.className()).section(QLatin1String("::"), -1);
    }
    bool isRegistered(const QString& className) const { return m_factories.contains(className); }

    // The open window of that class, created (not shown) when there is none; nullptr if unknown.
    ModuleWindow* instance(const QString& className);
    // Shows the window modeless, or brings the open one to the front and activates it.
    ModuleWindow* show(const QString& className);
    ModuleWindow* find(const QString& className) const;

    template <typename W>
    W* show() {
        return static_cast<W*>(show(classNameOf<W>()));
    }
    template <typename W>
    W* instance() {
        return static_cast<W*>(instance(classNameOf<W>()));
    }

    // Closes every open module window; each stores what it has pending. False when one could not.
    bool closeAll();
    // Module windows are kept in front of this window and out of the taskbar.
    void setOwner(QWidget* owner) { m_owner = owner; }
    QWidget* owner() const { return m_owner; }

private:
    AppContext& m_context;
    QHash<QString, Factory> m_factories;
    QHash<QString, QPointer<ModuleWindow>> m_open;
    QPointer<QWidget> m_owner;
};

// What every window receives: the platform services, the program folder, the window manager and
// the activation rule. While it exists, a stores database server that wants a password asks for it
// through its input box (Connections::setPasswordQuestion).
class AppContext {
public:
    AppContext(Services services, ProgramFolder folder);
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    Services& services() { return m_services; }
    MessageBoxService& messageBox() { return *m_services.messageBox; }
    const ProgramFolder& folder() const { return m_folder; }
    WindowManager& windows() { return m_windows; }
    ActivationTracker& activations() { return m_activations; }

    // Opens the help viewer at a help section marker: writes the marker to HelpModuleItem.ini and shows
    // the viewer, which scrolls to it on activation.
    void showHelp(const QString& marker);

private:
    Services m_services;
    ProgramFolder m_folder;
    ActivationTracker m_activations;
    WindowManager m_windows;
};

// The question for the password of a stores database server (a location without its password), and its title.
QString serverPasswordPrompt(const QString& location, bool refusedBefore);
QString serverPasswordTitle();

inline const QString& helpViewerClassName() {
    static const QString name = QStringLiteral("MarrowickHelp");
    return name;
}

} // namespace Marrowick
