#include "app/ModuleCatalog.h"

#include "app/AppContext.h"
#include "suppliers/SupplierDetail.h"

namespace Marrowick {

template <typename W>
static void add(WindowManager& windows, const char* className) {
    windows.registerWindow(QString::fromLatin1(className), [](AppContext& context) { return new W(context); });
}

void registerModuleWindows(WindowManager& windows) {
    // Each module window is added here as it becomes part of the program.
    (void)windows;
    add<SupplierDetail>(windows, "SupplierDetail");
}

} // namespace Marrowick
