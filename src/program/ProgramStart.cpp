#include "program/ProgramStart.h"

#include "db/StoresDatabase.h"
#include "settings/ProgramFolder.h"

namespace Marrowick {

Status prepareStart(const ProgramFolder& folder) {
    const Result<FolderStart> start = prepareProgramFolder(folder);
    if (!start)
        return start.status();
    if (*start == FolderStart::First)
        return StoresDatabase::createDefaultIfMissing(folder);
    return Status::success();
}

} // namespace Marrowick
