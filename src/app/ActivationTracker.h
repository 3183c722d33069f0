#pragma once

#include <QObject>
#include <QPointer>

namespace Marrowick {

// Decides when a window's activation handler runs: when the window is first shown, and each time it
// becomes the program's active window after another of the program's windows was active. Coming back
// from another application makes the same window active again, which is no activation. Only the
// program's own windows take part; message boxes and file dialogs do not.
class ActivationTracker {
public:
    // Records that window became active; true when its activation handler is to run.
    bool windowBecameActive(const QObject* window) {
        if (m_lastActive == window)
            return false;
        m_lastActive = const_cast<QObject*>(window);
        return true;
    }
    const QObject* lastActive() const { return m_lastActive.data(); }

private:
    QPointer<QObject> m_lastActive;
};

} // namespace Marrowick
