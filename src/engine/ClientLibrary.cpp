#include "engine/ClientLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace Marrowick::ClientLibrary {

namespace {

struct Loaded {
    Functions functions{};
    bool ok = false;
    QString problem;
};

template <typename Function>
bool resolve(void* library, const char* name, Function& function, QString& missing) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function && missing.isEmpty())
        missing = QString::fromLatin1(name);
    return function != nullptr;
}

Loaded load() {
    Loaded loaded;
    // The name the library's package installs it under, as the driver's plugin names it.
    void* library = dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        loaded.problem = QStringLiteral("PostgreSQL's client library libpq.so.5 cannot be loaded (%1); it comes with "
                                        "the Debian package libpq5")
                             .arg(QString::fromLocal8Bit(dlerror()));
        return loaded;
    }
    // Kept loaded for the rest of the program's run: connections and their results live as long.
    Functions& f = loaded.functions;
    QString missing;
    resolve(library, "PQconninfoParse", f.conninfoParse, missing);
    resolve(library, "PQconninfoFree", f.conninfoFree, missing);
    resolve(library, "PQfreemem", f.freemem, missing);
    resolve(library, "PQstatus", f.status, missing);
    resolve(library, "PQtransactionStatus", f.transactionStatus, missing);
    resolve(library, "PQbackendPID", f.backendPID, missing);
    resolve(library, "PQerrorMessage", f.errorMessage, missing);
    resolve(library, "PQprepare", f.prepare, missing);
    resolve(library, "PQexecPrepared", f.execPrepared, missing);
    resolve(library, "PQresultStatus", f.resultStatus, missing);
    resolve(library, "PQresultErrorField", f.resultErrorField, missing);
    resolve(library, "PQresultErrorMessage", f.resultErrorMessage, missing);
    resolve(library, "PQclear", f.clear, missing);
    resolve(library, "PQntuples", f.ntuples, missing);
    resolve(library, "PQnfields", f.nfields, missing);
    resolve(library, "PQftype", f.ftype, missing);
    resolve(library, "PQgetvalue", f.getvalue, missing);
    resolve(library, "PQgetlength", f.getlength, missing);
    resolve(library, "PQgetisnull", f.getisnull, missing);
    resolve(library, "PQcmdTuples", f.cmdTuples, missing);
    resolve(library, "PQnotifies", f.notifies, missing);
    resolve(library, "PQunescapeBytea", f.unescapeBytea, missing);
    if (!missing.isEmpty()) {
        loaded.problem =
            QStringLiteral("PostgreSQL's client library libpq.so.5 has no function %1; it is older than the program "
                           "needs (the Debian package libpq5)")
                .arg(missing);
        return loaded;
    }
    loaded.ok = true;
    return loaded;
}

const Loaded& loaded() {
    static const Loaded once = load();
    return once;
}

} // namespace

const Functions* functions() {
    return loaded().ok ? &loaded().functions : nullptr;
}

QString problem() {
    return loaded().problem;
}

} // namespace Marrowick::ClientLibrary
