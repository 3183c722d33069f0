/*
 * Loads SQLite's shared library by its installed name on the first call to functions(), loaded()
 * or problem(), and resolves each symbol the engine uses into one Functions table held in a
 * function-local static. All three entry points read that single load result. functions() hands
 * the table out only when the result's ok() holds. loaded() hands it out unchecked. problem()
 * gives the reason text carried with the result.
 */
#include "engine/SqliteLibrary.h"

#include "common/SharedLibrary.h"

namespace Marrowick::SqliteLibrary {

namespace {

// The name the library's package installs it under, as the driver's plugin names it.
const LoadedFunctions<Functions>& once() {
    // The static is initialised once, on the first call. Later calls, from any of the three
    // functions below, reuse that result, a failed load included, without loading again.
    static const auto loaded = loadFunctions<Functions>(
        "SQLite's library", "libsqlite3.so.0", "the Debian package libsqlite3-0", [](SharedLibrary& library, Functions& f) {
            // Each sqlite3_ symbol goes into the Functions field declared with its type. A field
            // added to Functions is filled only by adding its line here.
            library.resolve("sqlite3_backup_finish", f.backupFinish);
            library.resolve("sqlite3_backup_init", f.backupInit);
            library.resolve("sqlite3_backup_step", f.backupStep);
            library.resolve("sqlite3_bind_blob", f.bindBlob);
            library.resolve("sqlite3_bind_double", f.bindDouble);
            library.resolve("sqlite3_bind_int64", f.bindInt64);
            library.resolve("sqlite3_bind_null", f.bindNull);
            library.resolve("sqlite3_bind_parameter_count", f.bindParameterCount);
            library.resolve("sqlite3_bind_text16", f.bindText16);
            library.resolve("sqlite3_changes", f.changes);
            library.resolve("sqlite3_column_blob", f.columnBlob);
            library.resolve("sqlite3_column_bytes", f.columnBytes);
            library.resolve("sqlite3_column_bytes16", f.columnBytes16);
            library.resolve("sqlite3_column_count", f.columnCount);
            library.resolve("sqlite3_column_double", f.columnDouble);
            library.resolve("sqlite3_column_int64", f.columnInt64);
            library.resolve("sqlite3_column_text", f.columnText);
            library.resolve("sqlite3_column_text16", f.columnText16);
            library.resolve("sqlite3_column_type", f.columnType);
            library.resolve("sqlite3_column_value", f.columnValue);
            library.resolve("sqlite3_errmsg", f.errmsg);
            library.resolve("sqlite3_errstr", f.errstr);
            library.resolve("sqlite3_extended_errcode", f.extendedErrcode);
            library.resolve("sqlite3_finalize", f.finalize);
            library.resolve("sqlite3_get_autocommit", f.getAutocommit);
            library.resolve("sqlite3_prepare_v2", f.prepareV2);
            library.resolve("sqlite3_reset", f.reset);
            library.resolve("sqlite3_step", f.step);
            library.resolve("sqlite3_table_column_metadata", f.tableColumnMetadata);
            library.resolve("sqlite3_total_changes64", f.totalChanges64);
            library.resolve("sqlite3_value_bytes", f.valueBytes);
            library.resolve("sqlite3_value_double", f.valueDouble);
            library.resolve("sqlite3_value_int64", f.valueInt64);
            library.resolve("sqlite3_value_text", f.valueText);
            library.resolve("sqlite3_value_type", f.valueType);
        });
    return loaded;
}

} // namespace

const Functions* functions() {
    // On a failed load callers get nullptr and read problem() for the reason.
    return once().ok() ? &once().functions : nullptr;
}

const Functions& loaded() {
    // Skips the ok() check, so it is only for code that already had a non-null table from
    // functions(), or a handle that came through a path that loaded the library first.
    return once().functions;
}

// The text loadFunctions recorded, built from the library and package names given above.
QString problem() {
    return once().problem;
}

} // namespace Marrowick::SqliteLibrary
