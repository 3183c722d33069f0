// Start-up: the program started on a ready program folder until it shows its main menu and waits for the
// user, against a bare Qt window with a menu bar started the same way. Both run under the platform the
// bench runs on (offscreen when no display is named). Each is taken to have started when it has used no
// CPU for a while; it is then stopped, and its CPU time read from the system's accounting of it.

#include "Bench.h"
#include "ChildRun.h"
#include "Floor.h"

#include "settings/SettingsFile.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <thread>

using namespace Marrowick;
using namespace Marrowick::Bench;

namespace {

// The CPU clock ticks a running process has used, from /proc; -1 when it cannot be read.
long ticksOf(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command's name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return fields.at(11).toLong() + fields.at(12).toLong(); // utime and stime
}

// Starts program with arguments and stops it once it has used no CPU for IdleMs: its CPU and wall time
// to that point (the idle wait taken off the wall time).
Timing startUntilIdle(const QString& program, const QStringList& arguments) {
    constexpr int PollMs = 20;
    constexpr int IdleMs = 600;
    std::vector<QByteArray> bytes = commandLine(program, arguments);
    std::vector<char*> argv = argumentsOf(bytes);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const double started = wallMsNow();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, bytes[0].constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        qFatal("cannot start %s", qPrintable(program));
    long last = -1;
    double lastChange = wallMsNow();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(PollMs));
        const long ticks = ticksOf(pid);
        const double now = wallMsNow();
        if (ticks < 0)
            break; // it ended by itself
        if (ticks != last) {
            last = ticks;
            lastChange = now;
        } else if (now - lastChange >= IdleMs) {
            break;
        }
    }
    const double settled = lastChange;
    kill(pid, SIGKILL);
    struct rusage usage {};
    int status = 0;
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        qFatal("%s ended by itself with code %d before it was stopped", qPrintable(program), WEXITSTATUS(status));
    return Timing{settled - started, cpuMsOf(usage)};
}

} // namespace

MARROWICK_BENCH_CASE(start_up) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A ready program folder: its StoresPos.ini names the bench's stores database.
    const QString folder = temporaryFolder() + QStringLiteral("/start_up_folder");
    QDir().mkpath(folder);
    if (Status written = SettingsFile::replace(folder + QStringLiteral("/StoresPos.ini"), {storesDatabase()});
        !written)
        qFatal("%s", qPrintable(written.error()));
    const QString program = QStringLiteral(MARROWICK_PROGRAM_PATH);
    const QString bare = QStringLiteral(MARROWICK_BARE_WINDOW_PATH);
    // Once each first, untimed, so that both start from the same warm file cache.
    (void)startUntilIdle(bare, {});
    (void)startUntilIdle(program, {QStringLiteral("--folder"), folder});
    // Taking turns, so that a machine slowing down or speeding up weighs on both alike; the ratio of each
    // pair is printed beside the ratio of the medians, as a check on it.
    std::vector<Timing> programRuns, bareRuns;
    std::vector<double> pairRatios;
    for (int run = 0; run < 15; ++run) {
        bareRuns.push_back(startUntilIdle(bare, {}));
        programRuns.push_back(startUntilIdle(program, {QStringLiteral("--folder"), folder}));
        // The program folder's lock goes with the process; its file is left for the next start to take.
        pairRatios.push_back(programRuns.back().cpuMs / bareRuns.back().cpuMs);
    }
    floorRatio(QStringLiteral("start to the main menu, against a bare Qt window"), programRuns, bareRuns);
    std::sort(pairRatios.begin(), pairRatios.end());
    std::printf("  cpu ratio of each start to the bare window's beside it: median %.2f (from %.2f to %.2f)\n",
                pairRatios[pairRatios.size() / 2], pairRatios.front(), pairRatios.back());
}
