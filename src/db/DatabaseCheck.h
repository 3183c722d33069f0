#pragma once

namespace Marrowick {

// What opening a database checks it for.
enum class DatabaseCheck {
    StoresSchema, // the database must hold the four stores tables with their fields
    AnySqlite,    // any SQLite file (the table viewer)
};

} // namespace Marrowick
