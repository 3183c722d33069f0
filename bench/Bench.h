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

#include "common/Result.h"
#include "common/Services.h"

#include <QSqlDatabase>
#include <QString>

#include <cstdio>
#include <functional>

namespace Marrowick::Bench {

using CaseFunction = void (*)();

struct Registrar {
    Registrar(const char* name, CaseFunction function);
};

#define MARROWICK_BENCH_CASE(name)                                                                                     \
    static void name();                                                                                                \
    static const ::Marrowick::Bench::Registrar name##_registrar(#name, &name);                                         \
    static void name()

// A step of a case that must not fail: a failure would time something else.
inline void mustSucceed(const Status& status) {
    if (!status)
        qFatal("%s", qPrintable(status.error()));
}

// Sizes of the shared stores database.
inline constexpr int ToolCount = 100000;
inline constexpr int FormatCount = 2000;
inline constexpr int SupplierCount = 5000;
inline constexpr int OrderListCount = 2000;
inline constexpr int LinesPerOrderList = 500;

// The shared stores database, built on first use (once per run) in a temporary folder:
// ToolCount tools "F0000 000000" ... (PartRef "F<format> <number>"), FormatCount formats "F0000"...,
// SupplierCount suppliers "SUPPLIER 0000"..., and OrderListCount order lists "100000"... of
// LinesPerOrderList lines each, whose lines were added in turns (line i belongs to list i % lists).
// Cases must not change it; they make their own files for writing.
const QString& storesDatabase();

// A stores database with the given number of order lists of LinesPerOrderList lines, laid out as in
// storesDatabase() and otherwise empty; built once per size.
QString orderItemsDatabase(int orderLists);

// A fresh empty stores database in the run's temporary folder.
QString newStoresDatabase(const QString& name);

// The run's temporary folder.
QString temporaryFolder();

// A connection of its own to the file (not the program's shared one), with the same synchronous
// setting, for plain SQL baselines.
QSqlDatabase baselineConnection(const QString& path);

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

// Times both and prints "case: cursor X ms, SQL baseline Y ms, ratio Z".
void compare(const QString& caseName, const std::function<void()>& cursorWork,
             const std::function<void()>& baselineWork, int repeats = 3);
// Prints a figure of its own: "case: X ms".
void report(const QString& caseName, double ms);

} // namespace Marrowick::Bench
