/*
 * Collects the cases that the static Registrar objects of the bench files register into one map by
 * name, reads the command line, and runs the chosen cases in name order. Each case runs first on
 * the file and, with --server, once more on the server pass, which main() switches with
 * setServerPass() around each call. The server, whether given or started, is set up before the
 * first case, and finishServer() runs after the last; --list and --help return before any server
 * is touched.
 */
#include "Bench.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Marrowick::Bench {

struct Registered {
    CaseFunction function = nullptr;
    bool alsoOnServer = false;
};

// A function-local static, so the map already exists when Registrar objects in other files add to
// it during static initialisation, in whatever order that runs.
static std::map<std::string, Registered>& cases() {
    static std::map<std::string, Registered> registered;
    return registered;
}

Registrar::Registrar(const char* name, CaseFunction function, bool alsoOnServer) {
    // A second registration under the same name replaces the first.
    cases()[name] = {function, alsoOnServer};
}

} // namespace Marrowick::Bench

static const char Usage[] =
    "usage: marrowick_bench [--list] [--scale] [--server[=LOCATION]] [part of a case name...]\n"
    "\n"
    "Runs every case, or those whose names contain one of the given parts, on SQLite files in a\n"
    "temporary folder, each against plain SQL doing the same work in the same run.\n"
    "\n"
    "  --list             names the cases (with --server: those that run on a server)\n"
    "  --scale            also the figures at ten times the sizes whose fixtures take long to build\n"
    "                     (ten million order lines)\n"
    "  --server=LOCATION  runs only the cases that have a server form, each first on the file and then\n"
    "                     on the PostgreSQL server of LOCATION, against plain SQL on that server; LOCATION\n"
    "                     names a database there (e.g. postgresql://postgres@/postgres?host=/dir&port=N)\n"
    "                     from which the bench creates its own databases bench_<pid>_<n> and drops them\n"
    "                     at the end; the account must be allowed to create databases\n"
    "  --server           the same on a throwaway cluster the bench starts in a temporary folder with\n"
    "                     tests/server/stores-server.sh and stops at the end\n"
    "\n"
    "Every read and booking case also prints \"floor ratio <case>: <ratio>\": the program's way over the\n"
    "same work through the engine's own interface (SQLite's C interface, libpq), in CPU time on a file\n"
    "(median of three) and in wall time on a server (median of five, the client's CPU beside it).\n"
    "The peak memory cases (memory_...) are meant to be run alone.\n"
    "Server figures are labelled [server]. Each figure is given in wall time and in this process's CPU\n"
    "time; on a server the server's own work is done in its processes, so wall time is the fair figure.\n";

int main(int argc, char* argv[]) {
    using namespace Marrowick::Bench;
    // Windows are made offscreen unless the environment names a platform, so the bench needs no
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QStringList filters;
    bool listOnly = false;
    bool withServer = false;
    QString serverLocation;
    // Options may appear anywhere; every argument that does not start with '-' is a filter.
    for (const QString& argument : QApplication::arguments().mid(1)) {
        if (argument == QLatin1String("--list")) {
            listOnly = true;
        } else if (argument == QLatin1String("--scale")) {
            setScaled(true);
        } else if (argument == QLatin1String("--server")) {
            withServer = true;
        } else if (argument.startsWith(QLatin1String("--server="))) {
            withServer = true;
            // "--server=" with nothing after it leaves the location empty, which starts a
            // throwaway cluster just as --server does.
            serverLocation = argument.mid(9);
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            std::printf("%s", Usage);
            return 0;
        } else if (argument.startsWith(QLatin1Char('-'))) {
            std::fprintf(stderr, "unknown option %s\n%s", qPrintable(argument), Usage);
            return 2;
        } else {
            filters.append(argument);
        }
    }
    std::vector<std::pair<std::string, Registered>> selected;
    for (const auto& [name, registered] : cases()) {
        const QString caseName = QString::fromStdString(name);
        // With no filters every case is wanted; otherwise a case is wanted when its name contains
        // any filter, as "fill" picks order_list_fill.
        bool wanted = filters.isEmpty();
        for (const QString& filter : filters)
            wanted = wanted || caseName.contains(filter);
        // With --server, cases without a server form are left out of the whole run, their file
        // pass included.
        if (wanted && (!withServer || registered.alsoOnServer))
            selected.emplace_back(name, registered);
    }
    if (listOnly) {
        for (const auto& [name, registered] : selected)
            std::printf("%s%s\n", name.c_str(), registered.alsoOnServer ? "  (also on a server)" : "");
        return 0;
    }
    if (withServer) {
        if (serverLocation.isEmpty()) {
            // Exit code 1 when no cluster can be had; an unknown option has already returned 2.
            if (!startOwnServer())
                return 1;
        } else {
            useServer(serverLocation);
        }
    }
    for (const auto& [name, registered] : selected) {
        // Reset before each case, so that its file pass never runs with a server pass left on.
        setServerPass(false);
        std::printf("== %s\n", name.c_str());
        std::fflush(stdout);
        registered.function();
        if (withServer) {
            setServerPass(true);
            std::printf("== %s [server]\n", name.c_str());
            std::fflush(stdout);
            registered.function();
            setServerPass(false);
        }
    }
    finishServer();
    return 0;
}
