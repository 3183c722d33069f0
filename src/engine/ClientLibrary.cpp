/*
 * Loads libpq once and hands out its entry points. once() holds the result in a function-local
 * static, so the first call to functions() or problem() does the loading, and every later call
 * shares that outcome, whether it succeeded or failed.
 */
#include "engine/ClientLibrary.h"

#include "common/SharedLibrary.h"

namespace Marrowick::ClientLibrary {

namespace {

// The name the library's package installs it under, as the driver's plugin names it.
const LoadedFunctions<Functions>& once() {
    // C++ makes this static's initialisation run once, even when first calls come from several
    // threads at once. Each name passed to resolve must be the libpq symbol whose type the
    // matching Functions member takes through decltype.
    static const auto loaded = loadFunctions<Functions>(
        "PostgreSQL's client library", "libpq.so.5", "the Debian package libpq5", [](SharedLibrary& library, Functions& f) {
            library.resolve("PQconninfoParse", f.conninfoParse);
            library.resolve("PQconninfoFree", f.conninfoFree);
            library.resolve("PQfreemem", f.freemem);
            library.resolve("PQstatus", f.status);
            library.resolve("PQtransactionStatus", f.transactionStatus);
            library.resolve("PQbackendPID", f.backendPID);
            library.resolve("PQerrorMessage", f.errorMessage);
            library.resolve("PQprepare", f.prepare);
            library.resolve("PQexecPrepared", f.execPrepared);
            library.resolve("PQresultStatus", f.resultStatus);
            library.resolve("PQresultErrorField", f.resultErrorField);
            library.resolve("PQresultErrorMessage", f.resultErrorMessage);
            library.resolve("PQclear", f.clear);
            library.resolve("PQntuples", f.ntuples);
            library.resolve("PQnfields", f.nfields);
            library.resolve("PQftype", f.ftype);
            library.resolve("PQgetvalue", f.getvalue);
            library.resolve("PQgetlength", f.getlength);
            library.resolve("PQgetisnull", f.getisnull);
            library.resolve("PQcmdTuples", f.cmdTuples);
            library.resolve("PQnotifies", f.notifies);
            library.resolve("PQunescapeBytea", f.unescapeBytea);
        });
    return loaded;
}

} // namespace

const Functions* functions() {
    // Gives the table only when the load reported success; otherwise nullptr, and problem() holds
    // the reason.
    return once().ok() ? &once().functions : nullptr;
}

QString problem() {
    return once().problem;
}

} // namespace Marrowick::ClientLibrary
