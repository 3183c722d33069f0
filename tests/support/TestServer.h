#pragma once

#include <QString>
#include <QTest>

namespace Marrowick::Testing {

// A test executable runs twice under CTest: once on database files, and once as <name>_server against
// the throwaway cluster that tests/server/stores-server.sh starts. The server run finds the cluster's
// folder in MARROWICK_TEST_SERVER; the script leaves there either the file "location" (the cluster's
// postgres database as postgresql://postgres@/postgres?host=<folder>&port=<port>) or the file
// "unavailable" with the reason there is no cluster.

// True when this process is the server run.
bool serverRun();

// A server run may go through the connection pooler in session pooling that the script puts in front of the
// cluster (MARROWICK_TEST_SERVER_POOLED=1, the run named <name>_pooled): then every location given out below
// is the pooler's, which the script leaves in "pooled-location" (or why there is none in
// "pooler-unavailable", and the run skips with it).
bool pooledRun();

// The location of the same database as location, reached through the pooler in transaction pooling that
// the script also starts; empty when there is none.
QString transactionPooledLocation(const QString& location);

// Empty when the cluster is up, else why it cannot be used (also when this is no server run).
QString serverUnavailable();

// The cluster's postgres database in the location form above; empty when the cluster is not up.
QString serverLocation();

// Creates a new empty database on the cluster, named stores_<pid>_<n>, and returns its location:
// postgresql://postgres@/<name>?host=<folder>&port=<port>. On failure it warns why and returns an
// empty string. Tests running at the same time each get databases of their own.
QString freshServerDatabase();

// Drops the databases this process created, even with connections still open on them.
void dropServerDatabases();

} // namespace Marrowick::Testing

// In the server run, skips the test function when there is no cluster, with the reason.
#define MARROWICK_SKIP_WITHOUT_SERVER()                                                                                \
    do {                                                                                                               \
        if (::Marrowick::Testing::serverRun()) {                                                                       \
            const QString marrowickServerReason = ::Marrowick::Testing::serverUnavailable();                           \
            if (!marrowickServerReason.isEmpty())                                                                      \
                QSKIP(qPrintable(marrowickServerReason));                                                              \
        }                                                                                                              \
    } while (false)

// Skips the test function unless it runs against an available cluster.
#define MARROWICK_SERVER_ONLY()                                                                                        \
    do {                                                                                                               \
        if (!::Marrowick::Testing::serverRun())                                                                        \
            QSKIP("runs against a server only");                                                                       \
        MARROWICK_SKIP_WITHOUT_SERVER();                                                                               \
    } while (false)
