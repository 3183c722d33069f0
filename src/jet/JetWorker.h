#pragma once

#include "common/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace Marrowick::Jet {

// The Jet library loops for ever or crashes on some damaged files, so the program never runs it in its
// own process: a worker process (the Jet reader, ReaderName, started with WorkerOption) reads the file
// and sends what it read through a pipe. The reader is a small executable of its own that loads Qt Core and
// the Jet library only, so that a worker starts quickly; without it beside the program, the program's own
// executable serves, started with the same option. The program waits for it only so long and takes only so
// much from it, so a hang or a crash of the library becomes a message naming the file.

inline constexpr char WorkerOption[] = "--jet-worker";
inline constexpr char ReaderName[] = "marrowick-jet-reader";

// Runs the worker: arguments are "tables FILE" or "table FILE TABLE" (what follows WorkerOption).
// Writes its answer to standard output and returns the process's exit code.
int runWorker(const QStringList& arguments);

struct WorkerLimits {
    // The longest wait for the worker's next piece of output.
    int silenceMs = 15000;
    // The most output taken from one worker, above what the file's size allows for.
    qint64 outputBytes = 64LL << 20;
    // The most error output the library may write before the worker counts as stuck.
    qint64 errorBytes = 1LL << 20;
};

// Asked while the worker is silent, at least every WaitSliceMs: true when its answer is no longer wanted,
// which stops the worker at once instead of at the end of the silence limit.
using StopRequested = std::function<bool()>;
inline constexpr int WaitSliceMs = 100;

// The executable started as worker: set here, else the MARROWICK_JET_WORKER environment variable, else the
// Jet reader beside this program (as built) or in its libexec folder (as installed), else this program.
void setWorkerProgram(const QString& path);
QString workerProgram();
void setWorkerLimits(const WorkerLimits& limits);
WorkerLimits workerLimits();

// One running worker, read frame by frame. Killed when destroyed.
class WorkerProcess {
public:
    // Starts the worker on the file; the file names every message.
    static Result<std::unique_ptr<WorkerProcess>> start(const QString& file, const QStringList& arguments,
                                                        StopRequested stopRequested = {});
    ~WorkerProcess();
    WorkerProcess(const WorkerProcess&) = delete;
    WorkerProcess& operator=(const WorkerProcess&) = delete;

    // The next frame the worker sent, or why there is none (a time or output limit, a crash).
    Result<QByteArray> nextFrame();
    // Waits for the worker to end after its last frame. Afterwards peakMemoryKb() is known.
    void finish();
    // The worker's peak resident memory in kB, once it has ended (0 before).
    long peakMemoryKb() const { return m_peakKb; }

private:
    WorkerProcess() = default;
    Status fill();
    Status fail(const QString& reason);
    void stop(bool kill);

    QString m_file;
    int m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    bool m_outClosed = false;
    QByteArray m_buffer;
    qsizetype m_offset = 0;
    qint64 m_outputTaken = 0;
    qint64 m_outputLimit = 0;
    qint64 m_errorTaken = 0;
    QByteArray m_errorHead;
    WorkerLimits m_limits;
    StopRequested m_stopRequested;
    long m_peakKb = 0;
    int m_exitStatus = 0;
};

// Frame kinds, the first byte of each frame.
namespace Frame {
inline constexpr char Tables = 'T';
inline constexpr char Header = 'H';
inline constexpr char Rows = 'R';
inline constexpr char End = 'E';
inline constexpr char Error = 'X';
} // namespace Frame

} // namespace Marrowick::Jet
