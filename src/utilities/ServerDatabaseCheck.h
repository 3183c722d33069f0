#pragma once

#include "common/Result.h"

#include <QString>

namespace Marrowick {

struct ServerCheckReport {
    QString text;        // what was checked and what was found, then the administrator's tools
    bool damage = false; // a check found damage
    bool amcheck = false; // the checks of the extension amcheck ran
};

// What the repair does on a stores database on a server: it changes nothing there. Through a connection of
// its own, inside one READ ONLY transaction, it reads every record of the stores tables and of the stock
// history, and, where the extension amcheck is installed in that database, checks those tables
// (verify_heapam) and their indexes (bt_index_check). The extension is never installed here; the report
// says how an administrator installs it, and which of the server's own tools apply (pg_amcheck, REINDEX,
// VACUUM, backups with pg_dump). Fails only when the server cannot be reached or read.
Result<ServerCheckReport> checkServerStoresDatabase(const QString& location);

} // namespace Marrowick
