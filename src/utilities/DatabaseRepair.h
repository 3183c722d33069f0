#pragma once

#include "common/Result.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace Marrowick {

// One problem the repair reports: the engine's error number and its description.
struct RepairProblem {
    int number = 0;
    QString description;
};

struct RepairReport {
    QString backupPath;            // the copy of the file as it was before the repair
    QList<RepairProblem> problems; // what the integrity check found, then what the rebuild could not mend
    bool rebuilt = false;          // the file was damaged and has been rebuilt from what could be read
    QStringList carried;           // when rebuilt: each table with the number of records carried over
    QStringList refusedRecords;    // when rebuilt: each record the rebuilt file refused, by table and key
};

// The repair of the stores database at path:
// 0. a server location fails with serverRepairNotice, and nothing is done;
// 1. a missing file, or a file that is not a stores database of this program (a Jet file, another
//    SQLite file, anything else), fails with a message naming it, and nothing is changed;
// 2. every cursor and the shared connection on the file are closed (cursors store their pending edits
//    first and reopen at their next refresh);
// 3. the file is locked for the rest of the repair, so that no other program writes it in between;
//    a lock that another program holds is waited for up to LockWaitMs, then the repair fails with a
//    message naming the lock, and nothing is changed;
// 4. a backup copy is made beside the file, named after it with the date and time of now;
// 5. the engine's integrity check runs; when it finds damage, a fresh file with the stores schema is
//    filled with every record that can still be read (in stored order) and written into the file by the
//    engine, under the lock, so that other programs that have the file open go on with the rebuilt one
//    (only a file whose first page cannot be read at all is replaced by renaming);
// 6. the file is compacted.
// The problems of the check (at most MaxReportedProblems) come back in the report.
Result<RepairReport> repairStoresDatabase(const QString& path, const QDateTime& now);

// Why a stores database on a server is not repaired here: the repair works on stores files; a server's
// database is checked read-only (checkServerStoresDatabase) and mended with its administrator's tools.
QString serverRepairNotice(const QString& location);

inline constexpr int MaxReportedProblems = 10;
inline constexpr int LockWaitMs = 5000;

// The message that closes a repair that rebuilt the file: what was carried over, where the damaged
// file is kept, and every record that was not carried over. Empty when the file was not rebuilt.
QString repairClosingMessage(const RepairReport& report);

// The backup name: "Stores.mdb" repaired on 14 March 2026 at 14:05:09 gives
// "Stores-backup-20260314-140509.mdb" in the same folder ("-2", "-3"... when that name is taken).
QString repairBackupPath(const QString& path, const QDateTime& now);

} // namespace Marrowick
