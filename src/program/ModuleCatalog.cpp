/*
 * Makes each module window class known to the window manager through its templated add, one call
 * per class. main calls it once, after the program folder is locked and prepared and before the
 * control menu is built and shown.
 */
#include "program/ModuleCatalog.h"

#include "app/AppContext.h"
#include "counting/StockCount.h"
#include "history/StockHistory.h"
#include "labels/ToolLabels.h"
#include "ordering/OrderForm.h"
#include "receiving/ReceiveToolStock.h"
#include "stock/IDFormats.h"
#include "stock/ToolStock.h"
#include "suppliers/SupplierDetail.h"
#include "tableview/DatabaseEdit.h"
#include "utilities/HeadingAddress.h"
#include "utilities/MarrowickHelp.h"
#include "utilities/MarrowickHelpEdit.h"
#include "utilities/SetStoresDatabasePath.h"
#include "utilities/StoresDatabaseRepair.h"

namespace Marrowick {

// Each add<T>() is given only the class as its template argument and no object, so no window is
// created here.
void registerModuleWindows(WindowManager& windows) {
    // Each module window is added here as it becomes part of the program.
    windows.add<HeadingAddress>();
    windows.add<SetStoresDatabasePath>();
    windows.add<MarrowickHelp>();
    windows.add<MarrowickHelpEdit>();
    windows.add<StoresDatabaseRepair>();
    windows.add<DatabaseEdit>();
    windows.add<SupplierDetail>();
    windows.add<IDFormats>();
    windows.add<ToolStock>();
    windows.add<OrderForm>();
    windows.add<ReceiveToolStock>();
    windows.add<StockHistory>();
    windows.add<StockCount>();
    windows.add<ToolLabels>();
}

} // namespace Marrowick
