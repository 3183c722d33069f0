#pragma once

#include "common/Result.h"
#include "db/DatabaseCheck.h"
#include "db/Schema.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace Marrowick {

class ProgramFolder;

// The process's connections to database files: one per file, shared by every table cursor on it, so
// that one cursor sees at once what another stored. Stores databases are SQLite files kept with a
// rollback journal and full sync, so a stored change survives a crash or a power cut.
class StoresDatabase {
public:
    using Check = DatabaseCheck;

    // The shared connection to the file at path, opened on first use. The file must exist; nothing is
    // ever created over a file. Errors name the file and the problem: missing, a Jet (Access) file,
    // not a database, a table or field missing, read-only, locked by another program.
    // A file that fails a check is left byte for byte as it was: the checks read through a read-only
    // connection. Only a write that a crash or power cut interrupted (a hot journal beside the file) is
    // rolled back first, as the engine requires before anyone reads the file.
    // With AnySqlite a read-only file is opened read-only instead of refused.
    // Write through table cursors or inside inTransaction(): cursors read ahead, and only those
    // changes make them read again.
    static Result<QSqlDatabase> connection(const QString& path, Check check = Check::StoresSchema);

    // Creates a new stores database at path with its tables and named indexes. Fails if the file exists.
    // For a server location, builds them (and the stock history) in the database it names, which must
    // hold no stores tables yet; nothing else ever creates anything on a server.
    static Status create(const QString& path);

    // Builds the four stores tables and their named indexes through db (a new file's connection, or a
    // server database's holding none of them), inside the transaction open there. On a server each table
    // announces its changes to the other programs listening (ChangeNotices).
    static Status buildTables(const QSqlDatabase& db);

    // On a folder's first start (prepareProgramFolder), with the default location (StoresPos.ini names
    // "Stores.mdb" in the program folder) and no such file yet, creates it. Anything else is left alone.
    static Status createDefaultIfMissing(const ProgramFolder& folder);

    // Closes every cursor on the file (each stores its pending edits first) and the shared connection,
    // so the file can be repaired or replaced. Cursors stay closed until their next refresh; other readers
    // of the connection are told through FileClosing first.
    // When a cursor cannot store its edits, that failure is returned and the file stays open.
    static Status closeFile(const QString& path);

    // Runs work as one transaction on the file's connection: all of its changes are stored, or, when it
    // fails (or an engine error occurs), none. operation is named as the windows name it ("Adding the line
    // for the tool ..."); the error reads "<operation> failed: <why>". Work run inside another transaction
    // on the same file is part of it.
    static Status inTransaction(const QString& path, const QString& operation, const std::function<Status()>& work);

    // The Jet and ACE file header ("Standard Jet DB" / "Standard ACE DB" at byte 4).
    static bool isJetFile(const QString& path);
};


} // namespace Marrowick
