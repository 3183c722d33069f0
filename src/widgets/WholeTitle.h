#pragma once

class QWidget;

namespace Marrowick {

// A small dialog (a progress dialog, say) is as wide as its contents, and a window manager cuts a longer
// title in the middle ("Convert...atabase"). This makes the dialog at least wide enough for its whole
// title beside the title bar's buttons.
void makeRoomForTitle(QWidget& dialog);

} // namespace Marrowick
