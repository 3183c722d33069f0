#pragma once

#include "common/Result.h"

#include <QString>

namespace Marrowick {

// Connects to the stores database a server location names, through a connection of its own, and says
// what it found, as the server window's Test button reports it. A stores database the program can work
// in gives the number of its tools ("Connected: the stores database holds 1,234 tools."). Anything else
// fails, saying what: a database without stores tables or with only some of them, a server taking no
// changes, a pooler sharing server connections a transaction at a time, a right the program needs (with
// the GRANT that gives it), or (naming the server and the reason) a server that cannot be reached or refuses the
// connection, or a location that cannot be read. Safe to run outside the main thread, where a password the
// server wants is not asked for (the refusal says so: ServerLocation::wantsPassword).
Result<QString> checkStoresServer(const QString& location);

} // namespace Marrowick
