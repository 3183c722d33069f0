#pragma once

// PostgreSQL's client library (libpq), loaded the first time a server location is read or a server
// connection is used, not when the program starts: a storekeeper on a file never loads it, nor the
// security libraries it brings. Qt SQL's PostgreSQL driver loads the same library (by the same name) when
// it connects, so a connection the driver made is one these functions may use.
//
// Its declarations come from libpq-fe.h; call each function through pq():
//
//     if (const ClientLibrary::Functions* pq = ClientLibrary::functions())
//         pq->status(connection);

#include <QString>

#include <libpq-fe.h>

namespace Marrowick::ClientLibrary {

struct Functions {
    decltype(&::PQconninfoParse) conninfoParse;
    decltype(&::PQconninfoFree) conninfoFree;
    decltype(&::PQfreemem) freemem;
    decltype(&::PQstatus) status;
    decltype(&::PQtransactionStatus) transactionStatus;
    decltype(&::PQbackendPID) backendPID;
    decltype(&::PQerrorMessage) errorMessage;
    decltype(&::PQprepare) prepare;
    decltype(&::PQexecPrepared) execPrepared;
    decltype(&::PQresultStatus) resultStatus;
    decltype(&::PQresultErrorField) resultErrorField;
    decltype(&::PQresultErrorMessage) resultErrorMessage;
    decltype(&::PQclear) clear;
    decltype(&::PQntuples) ntuples;
    decltype(&::PQnfields) nfields;
    decltype(&::PQftype) ftype;
    decltype(&::PQgetvalue) getvalue;
    decltype(&::PQgetlength) getlength;
    decltype(&::PQgetisnull) getisnull;
    decltype(&::PQcmdTuples) cmdTuples;
    decltype(&::PQnotifies) notifies;
    decltype(&::PQunescapeBytea) unescapeBytea;
};

// The library's functions, loaded on the first call; nullptr when it cannot be loaded (problem() says why).
const Functions* functions();
// Why the library could not be loaded, naming the package that brings it; empty once it is.
QString problem();

} // namespace Marrowick::ClientLibrary
