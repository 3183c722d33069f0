#pragma once

namespace Marrowick {

class WindowManager;

// Makes every module window of the program known to the window manager by its class name.
void registerModuleWindows(WindowManager& windows);

} // namespace Marrowick
