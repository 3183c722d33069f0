#pragma once

// Runs a command-line program as a baseline and measures it as the cases measure their own work: wall
// time and the child's own CPU time (user and system, from wait4), so that a ratio of CPU times compares
// the work of both sides whatever else the machine is doing.

#include <QFile>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace Marrowick::Bench {

struct ChildRun {
    double wallMs = 0;
    double cpuMs = 0;
    bool ok = false; // started and exited with code 0
};

inline double cpuMsOf(const struct rusage& usage) {
    return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 + usage.ru_stime.tv_sec * 1e3 +
           usage.ru_stime.tv_usec / 1e3;
}

// This process's CPU milliseconds so far (every thread).
inline double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// CPU milliseconds of the children of this process that have ended and been waited for.
inline double childrenCpuMs() {
    struct rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return cpuMsOf(usage);
}

inline double wallMsNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The program's path and its arguments as a child process is given them.
inline std::vector<QByteArray> commandLine(const QString& program, const QStringList& arguments) {
    std::vector<QByteArray> bytes{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        bytes.push_back(argument.toUtf8());
    return bytes;
}

// The argument vector of a command line, ended by a null pointer; it points into bytes.
inline std::vector<char*> argumentsOf(std::vector<QByteArray>& bytes) {
    std::vector<char*> argv;
    for (QByteArray& argument : bytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return argv;
}

// Runs program with arguments, its standard output to outputFile (when given) and its standard input from
// inputFile (when given, else /dev/null), and waits for it.
inline ChildRun runChild(const QString& program, const QStringList& arguments, const QString& outputFile = {},
                         const QString& inputFile = {}) {
    std::vector<QByteArray> bytes = commandLine(program, arguments);
    std::vector<char*> argv = argumentsOf(bytes);
    const QByteArray out = QFile::encodeName(outputFile);
    const QByteArray in = QFile::encodeName(inputFile);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, inputFile.isEmpty() ? "/dev/null" : in.constData(),
                                     O_RDONLY, 0);
    if (!outputFile.isEmpty())
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    ChildRun run;
    const double started = wallMsNow();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, bytes[0].constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    struct rusage usage {};
    int status = 0;
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.wallMs = wallMsNow() - started;
    run.cpuMs = cpuMsOf(usage);
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

} // namespace Marrowick::Bench
