#pragma once

// SQLite's library, loaded the first time a file's connection is read through the engine's own interface,
// not when the program starts: a start binds none of its symbols. Qt SQL's SQLite driver loads the same
// library (by the same name) when it opens a file, so a handle the driver holds is one these functions may
// be given. Reach a file's handle through FileStatement::handleOf(), which loads the library first: any
// code holding a handle from there may call through loaded().
//
// Its declarations come from sqlite3.h; call each function through the table:
//
//     if (const SqliteLibrary::Functions* sqlite = SqliteLibrary::functions())
//         sqlite->step(statement);

#include <QString>

#include <sqlite3.h>

namespace Marrowick::SqliteLibrary {

struct Functions {
    decltype(&::sqlite3_backup_finish) backupFinish;
    decltype(&::sqlite3_backup_init) backupInit;
    decltype(&::sqlite3_backup_step) backupStep;
    decltype(&::sqlite3_bind_blob) bindBlob;
    decltype(&::sqlite3_bind_double) bindDouble;
    decltype(&::sqlite3_bind_int64) bindInt64;
    decltype(&::sqlite3_bind_null) bindNull;
    decltype(&::sqlite3_bind_parameter_count) bindParameterCount;
    decltype(&::sqlite3_bind_text16) bindText16;
    decltype(&::sqlite3_changes) changes;
    decltype(&::sqlite3_column_blob) columnBlob;
    decltype(&::sqlite3_column_bytes) columnBytes;
    decltype(&::sqlite3_column_bytes16) columnBytes16;
    decltype(&::sqlite3_column_count) columnCount;
    decltype(&::sqlite3_column_double) columnDouble;
    decltype(&::sqlite3_column_int64) columnInt64;
    decltype(&::sqlite3_column_text) columnText;
    decltype(&::sqlite3_column_text16) columnText16;
    decltype(&::sqlite3_column_type) columnType;
    decltype(&::sqlite3_column_value) columnValue;
    decltype(&::sqlite3_errmsg) errmsg;
    decltype(&::sqlite3_errstr) errstr;
    decltype(&::sqlite3_extended_errcode) extendedErrcode;
    decltype(&::sqlite3_finalize) finalize;
    decltype(&::sqlite3_get_autocommit) getAutocommit;
    decltype(&::sqlite3_prepare_v2) prepareV2;
    decltype(&::sqlite3_reset) reset;
    decltype(&::sqlite3_step) step;
    decltype(&::sqlite3_table_column_metadata) tableColumnMetadata;
    decltype(&::sqlite3_total_changes64) totalChanges64;
    decltype(&::sqlite3_value_bytes) valueBytes;
    decltype(&::sqlite3_value_double) valueDouble;
    decltype(&::sqlite3_value_int64) valueInt64;
    decltype(&::sqlite3_value_text) valueText;
    decltype(&::sqlite3_value_type) valueType;
};

// The library's functions, loaded on the first call; nullptr when it cannot be loaded (problem() says why).
const Functions* functions();
// The functions of a library already loaded (after functions() gave them), without the check.
const Functions& loaded();
// Why the library could not be loaded, naming the package that brings it; empty once it is.
QString problem();

} // namespace Marrowick::SqliteLibrary
