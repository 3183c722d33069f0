#include "utilities/DatabaseLocation.h"

#include "engine/ServerLocation.h"
#include "settings/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>

namespace Marrowick::DatabaseLocation {

QString dialogFilter() {
    return QStringLiteral("Stores.mdb |Stores.mdb|All files|*");
}

QString dialogFolder(const QString& programFolder, const QString& location) {
    if (ServerLocation::names(location))
        return programFolder; // no folder of the file system
    const QString path = resolveDatabaseLocation(programFolder, location);
    const QFileInfo file(path);
    if (!QDir::isAbsolutePath(path))
        return programFolder; // a network path of another system: start at home
    if (file.isDir())
        return QDir::cleanPath(path);
    return file.absolutePath();
}

} // namespace Marrowick::DatabaseLocation
