/*
 * Gives each module window class a single instance and lets the application context ask for server
 * passwords and open help. WindowManager::instance returns the open window of a class, or runs its
 * registered factory, sets the owner and records the result; show builds on instance. The
 * AppContext constructor installs a password callback that captures this, and the destructor
 * removes it. showHelp writes the marker file before showing the viewer.
 */
#include "app/AppContext.h"

#include "app/ModuleWindow.h"
#include "engine/Connections.h"
#include "engine/ServerLocation.h"
#include "settings/SettingsFile.h"

namespace Marrowick {

void WindowManager::registerWindow(const QString& className, Factory factory) {
    m_factories.insert(className, std::move(factory));
}

ModuleWindow* WindowManager::find(const QString& className) const {
    return m_open.value(className).data();
}

ModuleWindow* WindowManager::instance(const QString& className) {
    // m_open holds QPointers, so the entry of a deleted window reads as null here and a fresh
    // window is made.
    if (ModuleWindow* open = find(className))
        return open;
    const auto factory = m_factories.constFind(className);
    if (factory == m_factories.constEnd())
        return nullptr;
    ModuleWindow* window = (*factory)(m_context);
    // The owner is a QPointer, so a destroyed owner is simply not set on new windows.
    if (m_owner)
        window->setOwner(m_owner);
    m_open.insert(className, window);
    return window;
}

ModuleWindow* WindowManager::show(const QString& className) {
    ModuleWindow* window = instance(className);
    if (window)
        window->showAndActivate();
    return window;
}

bool WindowManager::closeAll() {
    bool allClosed = true;
    // A copy is walked, so any change to m_open while a window closes cannot disturb the loop.
    const auto open = m_open;
    for (const QPointer<ModuleWindow>& window : open) {
        // Deleted windows are skipped, and one window refusing to close does not stop the others
        // from being closed.
        if (window && !window->close())
            allClosed = false;
    }
    return allClosed;
}

AppContext::AppContext(Services services, ProgramFolder folder)
    : m_services(services), m_folder(std::move(folder)), m_windows(*this) {
    // The callback captures this, which is why the destructor must clear it before the context
    // goes.
    Connections::setPasswordQuestion([this](const QString& location, bool refusedBefore) {
        return m_services.inputBox->askPassword(serverPasswordPrompt(location, refusedBefore), serverPasswordTitle());
    });
}

AppContext::~AppContext() {
    Connections::setPasswordQuestion(nullptr);
}

QString serverPasswordPrompt(const QString& location, bool refusedBefore) {
    const Result<ServerLocation::Parts> parts = ServerLocation::parse(location);
    // A location that does not parse is still shown, through ServerLocation::shown instead of
    // describe.
    const QString server = parts ? ServerLocation::describe(*parts) : ServerLocation::shown(location);
    QString prompt = refusedBefore ? QStringLiteral("The stores database server (%1) did not take the password "
                                                    "given before. Type it again:")
                                   : QStringLiteral("The stores database server (%1) asks for a password:");
    return prompt.arg(server);
}

QString serverPasswordTitle() {
    return QStringLiteral("Stores Database Password");
}

void AppContext::showHelp(const QString& marker) {
    const QString path = m_folder.filePath(QString::fromLatin1(FileNames::HelpModuleItem));
    // If the marker cannot be written, the user is warned and the viewer is not shown.
    if (Status written = SettingsFile::replace(path, {marker}); !written) {
        messageBox().inform(written.error(), QString(), MessageIcon::Warning);
        return;
    }
    // A Help label is clicked on the window being worked in, never on the viewer, so showing the viewer
    // is always an activation. The platform may report the clicked window active only after the click;
    // until then the viewer can still count as the last active window and would not reload.
    const ModuleWindow* viewer = m_windows.find(helpViewerClassName());
    // Forgetting the last active window makes the viewer's next windowBecameActive return true, so
    // it reloads the new marker.
    if (viewer && m_activations.lastActive() == viewer)
        m_activations.windowBecameActive(nullptr);
    m_windows.show(helpViewerClassName());
}

} // namespace Marrowick
