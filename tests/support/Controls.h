#pragma once

#include <QObject>
#include <QString>

namespace Marrowick::Testing {

// The child of window with that objectName and type; the test stops loudly when there is none.
template <typename W> W* control(const QObject* window, const char* name) {
    W* found = window->findChild<W*>(QString::fromLatin1(name));
    if (!found)
        qFatal("%s has no control %s", qPrintable(window->objectName()), name);
    return found;
}

} // namespace Marrowick::Testing
