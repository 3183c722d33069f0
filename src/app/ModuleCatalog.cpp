#include "app/ModuleCatalog.h"

#include "app/AppContext.h"
#include "stock/IDFormats.h"
#include "stock/ToolStock.h"

namespace Marrowick {

template <typename W>
static void add(WindowManager& windows, const char* className) {
    windows.registerWindow(QString::fromLatin1(className), [](AppContext& context) { return new W(context); });
}

void registerModuleWindows(WindowManager& windows) {
    // Each module window is added here as it becomes part of the program.
    add<IDFormats>(windows, "IDFormats");
    add<ToolStock>(windows, "ToolStock");
}

} // namespace Marrowick
