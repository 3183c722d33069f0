#pragma once

#include "common/Result.h"

namespace Marrowick {

class ProgramFolder;

// What the program does to its folder at start-up. A first start in a folder creates the settings files,
// the shipped files and an empty stores database at the default location; a later start creates nothing,
// so a moved or deleted stores database is reported by the window that needs it instead of being
// replaced by an empty one that the storekeeper would type new records into.
Status prepareStart(const ProgramFolder& folder);

} // namespace Marrowick
