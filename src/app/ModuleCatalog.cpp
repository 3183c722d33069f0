/*
 * Registers each module window with the WindowManager under its class name as a string, paired
 * with a factory that builds that window from the AppContext. The manager can then create any
 * listed window by name when it is asked for. A window not added in registerModuleWindows cannot
 * be created by name.
 */
#include "app/ModuleCatalog.h"

#include "app/AppContext.h"
#include "utilities/HeadingAddress.h"
#include "utilities/MarrowickHelp.h"
#include "utilities/MarrowickHelpEdit.h"
#include "utilities/SetStoresDatabasePath.h"
#include "utilities/DatabaseEdit.h"
#include "utilities/StoresDatabaseRepair.h"
#include "suppliers/SupplierDetail.h"
#include "stock/IDFormats.h"
#include "stock/ToolStock.h"

namespace Marrowick {

// W needs a constructor taking AppContext&. Each call of the stored factory returns a new W,
// registered under className.
template <typename W>
static void add(WindowManager& windows, const char* className) {
    windows.registerWindow(QString::fromLatin1(className), [](AppContext& context) { return new W(context); });
}

void registerModuleWindows(WindowManager& windows) {
    // Each module window is added here as it becomes part of the program.
    add<HeadingAddress>(windows, "HeadingAddress");
    add<SetStoresDatabasePath>(windows, "SetStoresDatabasePath");
    add<MarrowickHelp>(windows, "MarrowickHelp");
    add<MarrowickHelpEdit>(windows, "MarrowickHelpEdit");
    add<StoresDatabaseRepair>(windows, "StoresDatabaseRepair");
    add<DatabaseEdit>(windows, "DatabaseEdit");
    add<SupplierDetail>(windows, "SupplierDetail");
    add<IDFormats>(windows, "IDFormats");
    add<ToolStock>(windows, "ToolStock");
}

} // namespace Marrowick
