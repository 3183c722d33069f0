#pragma once

// The benchmark program's registry, shared fixture and timing helpers. An area adds its cases in its
// own bench_<area>.cpp:
//
//     MARROWICK_BENCH_CASE(order_list_fill) {
//         const QString path = Marrowick::Bench::storesDatabase();
//         Marrowick::Bench::compare("order list fill", [&] { ... }, [&] { ... });
//     }
//
// Cases print figures; they assert nothing about time.
//
// A case registered with MARROWICK_BENCH_SERVER_CASE also runs on a stores database on a PostgreSQL server
// when the program is started with --server: first on the file, then again on the server, where
// storesDatabase(), baselineConnection() and the rest hand out server databases and its figures are
// labelled "[server]". Such a case writes its plain SQL for both engines: names quoted as the server
// spells them, and keys compared with keyEquals() and keyOrder() so that the case-blind indexes serve them.

#include "common/Result.h"
#include "common/Services.h"
#include "engine/Engine.h"

#include <QSqlDatabase>
#include <QString>

#include <cstdio>
#include <functional>

namespace Marrowick::Bench {

using CaseFunction = void (*)();

struct Registrar {
    Registrar(const char* name, CaseFunction function, bool alsoOnServer = false);
};

#define MARROWICK_BENCH_CASE(name)                                                                                     \
    static void name();                                                                                                \
    static const ::Marrowick::Bench::Registrar name##_registrar(#name, &name);                                         \
    static void name()

#define MARROWICK_BENCH_SERVER_CASE(name)                                                                              \
    static void name();                                                                                                \
    static const ::Marrowick::Bench::Registrar name##_registrar(#name, &name, true);                                   \
    static void name()

// --- the engine the running case measures -----------------------------------------------------------
// True while a case runs its server pass.
bool onServer();
void setServerPass(bool on);
// "[server] " on the server pass, else empty: the start of every figure line a case prints.
QString label();

// The server the run uses: the location of a database on it from which the bench may create and drop
// databases of its own (bench_<pid>_<n>); given with --server=LOCATION, or that of a throwaway cluster the
// bench starts in a temporary folder for --server alone. Only called on the server pass.
void useServer(const QString& location);
// Starts a throwaway cluster with the tests' stores-server.sh; false (having said why) when none can be had.
bool startOwnServer();
// Drops the databases the run made on the server and stops a cluster the bench started.
void finishServer();

// A step of a case that must not fail: a failure would time something else.
inline void mustSucceed(const Status& status) {
    if (!status)
        qFatal("%s", qPrintable(status.error()));
}

// True when the run was asked (--scale) for the figures at ten times the sizes that take long to build
// (ten million order lines); the cases of a million tools run always.
bool scaled();
void setScaled(bool on);

// Sizes of the shared stores database.
inline constexpr int ToolCount = 100000;
inline constexpr int FormatCount = 2000;
inline constexpr int SupplierCount = 5000;
inline constexpr int OrderListCount = 2000;
inline constexpr int LinesPerOrderList = 500;

// The shared stores database, built on first use (once per run and engine) in a temporary folder or on
// the server:
// ToolCount tools "F0000 000000" ... (PartRef "F<format> <number>"), FormatCount formats "F0000"...,
// SupplierCount suppliers "SUPPLIER 0000"..., and OrderListCount order lists "100000"... of
// LinesPerOrderList lines each, whose lines were added in turns (line i belongs to list i % lists).
// Cases must not change it; they make their own files for writing.
const QString& storesDatabase();

// A stores database with the given number of order lists of LinesPerOrderList lines, laid out as in
// storesDatabase() and otherwise empty; built once per size.
QString orderItemsDatabase(int orderLists);

// A stores database laid out as storesDatabase() with tools tools over FormatCount formats, suppliers
// suppliers and orderLists order lists: the fixture of the larger lists (a million tools, fifty thousand
// suppliers). Built once per size in the run's temporary folder, on the file only.
QString listsDatabase(int tools, int suppliers, int orderLists);

// The process's peak resident memory in megabytes (VmHWM); resetPeakMemory() gives memory freed by
// the cases before back to the system and makes the peak start again from what the process holds now,
// where the system allows it (false otherwise).
double peakMemoryMb();
bool resetPeakMemory();
// The resident memory now (VmRSS), in megabytes.
double memoryMb();

// A fresh empty stores database in the run's temporary folder (a new database on the server).
QString newStoresDatabase(const QString& name);

// A copy of the shared stores database to write in: a file of that name in the run's temporary folder
// (replacing one left there), or a new database on the server made from the same contents.
QString writableStoresDatabase(const QString& name);

// Gives up a database that writableStoresDatabase() or newStoresDatabase() made: closes the program's
// connection to it and removes the file, or drops the database on the server.
void discardDatabase(const QString& location);

// The run's temporary folder.
QString temporaryFolder();

// A connection of its own to the file (not the program's shared one), with the same synchronous
// setting, for plain SQL baselines; for a server location, a connection of its own to that database
// (lock_timeout as the program's bookings set it, for the session).
QSqlDatabase baselineConnection(const QString& location);

// The engine of the pass, whose case-blind expressions the stores indexes are built on.
inline const Engine& engine() {
    return onServer() ? Engine::server() : Engine::file();
}
// The record id and every field of a stores table, in that order ("rowid, *" on the file, where the
// record id is no column of *; "*" on the server, where it is the first).
inline QString allColumns() {
    return onServer() ? QStringLiteral("*") : QStringLiteral("rowid, *");
}
// "field = ?" compared case-blind, served by field's index (field quoted).
inline QString keyEquals(const QString& field) {
    return engine().caseBlind(field) + QStringLiteral(" = ") + engine().caseBlindValue();
}
// The order of field's case-blind index, equal keys in record id order.
inline QString keyOrder(const QString& field) {
    return engine().keyOrder(field, false);
}

// Windows under measurement answer no dialogs: a message is a failure of the case, printed and counted.
class PrintingMessageBox final : public MessageBoxService {
public:
    MessageAnswer show(const MessageRequest& request) override {
        std::printf("  message: %s\n", qPrintable(request.text));
        ++shown;
        return MessageAnswer::Ok;
    }
    int shown = 0;
};

// The order list number of list n.
QString orderListNumber(int n);

// Milliseconds the work takes: the best of repeats runs.
double timeMs(const std::function<void()>& work, int repeats = 3);

// Wall and process CPU milliseconds of the work, each the best of repeats runs. On the server pass the
// server's own work is done in its processes, not counted in cpuMs: wall time is the fair figure there.
struct Timing {
    double wallMs = 0;
    double cpuMs = 0;
};
Timing timeWork(const std::function<void()>& work, int repeats = 3);

// Times both and prints "case: cursor X ms (cpu C), SQL baseline Y ms (cpu D), ratio Z (cpu ratio W)",
// labelled on the server pass.
void compare(const QString& caseName, const std::function<void()>& cursorWork,
             const std::function<void()>& baselineWork, int repeats = 3);
// Prints a figure of its own: "case: X ms".
void report(const QString& caseName, double ms);

} // namespace Marrowick::Bench
