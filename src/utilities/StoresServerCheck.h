#pragma once

#include "common/Result.h"

#include <QString>

namespace Marrowick {

// Connects to the stores database a server location names, through a connection of its own, and says
// what it found, as the server window's Test button reports it. A stores database the program can work
// in gives the number of its tools ("Connected: the stores database holds 1,234 tools."). Anything else
// fails, saying what: a database without stores tables or with only some of them, a server taking no
// changes, or (naming the server and the reason) a server that cannot be reached or refuses the
// connection, or a location that cannot be read.
Result<QString> checkStoresServer(const QString& location);

} // namespace Marrowick
