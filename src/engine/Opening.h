#pragma once

// Inside the engine only: how each engine opens and checks a stores database for the shared connection,
// and makes it again after it was lost. Engine hands these out; nothing above calls them.

#include "engine/Engine.h"

namespace Marrowick::Opening {

// An SQLite file: the file's header, a write a crash interrupted rolled back, locks, the tables, the rights
// of the file and its folder, all through a read-only connection of its own before the shared one opens.
Engine::Opened openFile(const QString& name, const QString& path, bool storesDatabase,
                        const Engine::TablesCheck& tablesCheck);

// A PostgreSQL server's database: nothing is created there; the tables, a server that takes changes and the
// rights the program needs must be in place.
Engine::Opened openServer(const QString& name, const QString& location, bool storesDatabase,
                          const Engine::TablesCheck& tablesCheck);

// What the user of a server connection may not do that the program needs, each with the GRANT that gives
// it, joined into one text; empty when every right is there. A table missing from the database is left to
// the schema check.
QString missingRights(const QSqlDatabase& db);

// The shared connection to a server made again; why it cannot be (the server that answered takes no
// changes, ...), or an empty text.
QString openServerAgain(QSqlDatabase& db, bool readOnly);

} // namespace Marrowick::Opening
