#include "widgets/WholeTitle.h"

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

namespace Marrowick {

void makeRoomForTitle(QWidget& dialog) {
    // The title bar's font is the window manager's; the application's title font (or its own) is the best
    // guess from here, and the room for the icon and the close box a generous allowance.
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    const int roomForButtons = 8 * metrics.height();
    const int wanted = metrics.horizontalAdvance(dialog.windowTitle()) + roomForButtons;
    if (dialog.minimumWidth() < wanted)
        dialog.setMinimumWidth(wanted);
}

} // namespace Marrowick
