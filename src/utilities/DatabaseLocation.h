#pragma once

#include <QString>

namespace Marrowick::DatabaseLocation {

// The open-file dialog that chooses the stores database lists files named Stores.mdb; its second
// entry lists every file, so a database kept under another name can be chosen too.
QString dialogFilter();

// The folder the dialog opens in for a stored location: the folder of the file the location names,
// taken by the database location rule (a bare file name lies in the program folder). For a server
// location it is the program folder.
QString dialogFolder(const QString& programFolder, const QString& location);

} // namespace Marrowick::DatabaseLocation
