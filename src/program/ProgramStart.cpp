#include "program/ProgramStart.h"

#include "db/StoresDatabase.h"
#include "engine/ServerLocation.h"
#include "jet/JetConversion.h"
#include "settings/ProgramFolder.h"

namespace Marrowick {

Status prepareStart(const ProgramFolder& folder) {
    const Result<FolderStart> start = prepareProgramFolder(folder);
    if (!start)
        return start.status();
    if (*start == FolderStart::First)
        return StoresDatabase::createDefaultIfMissing(folder);
    // A conversion of the stores database that was killed left its temporary files beside it.
    if (const Result<QString> database = folder.databasePath(); database && !ServerLocation::names(*database))
        (void)removeStaleConversionFiles(*database);
    return Status::success();
}

} // namespace Marrowick
