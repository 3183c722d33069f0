/*
 * Both sides of the Jet worker. runWorker runs in the child. It reads the file through the library
 * and writes frames to standard output, each a 4-byte little-endian length followed by a payload
 * that starts with its kind byte. A table gives a Header frame, Rows frames and an End frame.
 * WorkerProcess, in the program, starts the worker with posix_spawn and pipes for its output and
 * errors. It waits on both pipes with poll under a silence timeout and a stop callback, caps
 * output by file size and error output by a fixed limit, and cuts frames out of a buffer. The
 * worker program and limits are process-wide settings. Each worker copies the limits when it
 * starts.
 */
#include "jet/JetWorker.h"

#include "jet/JetCells.h"
#include "jet/JetLibrary.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

// The process environment, copied below into the worker's environment without MDBICONV.
extern char** environ;

namespace Marrowick::Jet {

namespace {

// Serves three purposes: the writer's flush threshold, the byte limit of a Rows frame, and the
// point at which the reader compacts its buffer.
constexpr qsizetype FlushAt = 64 * 1024;
constexpr int RowsPerFrame = 256;
constexpr qsizetype ReadChunk = 64 * 1024;
// Only the start of the worker's error output is kept, for the failure messages.
constexpr int KeptErrorBytes = 2048;
constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_0;
// The output a table of the file can give, per byte of the file (text grows when it is decoded).
constexpr qint64 OutputPerFileByte = 16;

QString& programOverride() {
    static QString path;
    return path;
}

WorkerLimits& limits() {
    static WorkerLimits current;
    return current;
}

// Frames go to standard output in large writes.
class FrameWriter {
public:
    // runWorker returns while this writer is still buffering, so its last frames reach standard
    // output only through this flush.
    ~FrameWriter() { flush(); }

    // The length is little-endian: a 300-byte payload gets the prefix 2C 01 00 00.
    void frame(const QByteArray& payload) {
        const auto length = static_cast<quint32>(payload.size());
        const char prefix[4] = {static_cast<char>(length & 0xff), static_cast<char>((length >> 8) & 0xff),
                                static_cast<char>((length >> 16) & 0xff), static_cast<char>((length >> 24) & 0xff)};
        m_out.append(prefix, 4);
        m_out.append(payload);
        if (m_out.size() >= FlushAt)
            flush();
    }

    // Writes can be partial, so it loops until the buffer is empty. _exit skips destructors, so
    // the writer's own destructor does not try to flush again.
    void flush() {
        qsizetype written = 0;
        while (written < m_out.size()) {
            const ssize_t n =
                ::write(STDOUT_FILENO, m_out.constData() + written, static_cast<size_t>(m_out.size() - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                ::_exit(3); // the program stopped listening
            written += n;
        }
        m_out.clear();
    }

private:
    QByteArray m_out;
};

QByteArray payload(char kind, const std::function<void(QDataStream&)>& fill) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(StreamVersion);
    stream << static_cast<qint8>(kind);
    fill(stream);
    return bytes;
}

// The worker still exits 0, and no End frame follows. The reader takes the Error frame as the
// answer.
int writeError(FrameWriter& out, const QString& message) {
    out.frame(payload(Frame::Error, [&](QDataStream& s) { s << message; }));
    return 0;
}

} // namespace

int runWorker(const QStringList& arguments) {
    FrameWriter out;
    const QString mode = arguments.value(0);
    const QString file = arguments.value(1);
    if (mode == QLatin1String("tables") && arguments.size() == 2) {
        const Result<QStringList> tables = libraryUserTables(file);
        if (!tables)
            return writeError(out, tables.error());
        out.frame(payload(Frame::Tables, [&](QDataStream& s) { s << *tables; }));
        out.frame(payload(Frame::End, [](QDataStream&) {}));
        return 0;
    }
    if (mode == QLatin1String("table") && arguments.size() == 3) {
        // The table is read with complex-column summaries, the default.
        auto reader = LibraryTableReader::open(file, arguments.at(2));
        if (!reader)
            return writeError(out, reader.error());
        LibraryTableReader& r = **reader;
        // The field order must match what TableReader::start reads: names, kinds, then the stored
        // row count.
        out.frame(payload(Frame::Header, [&](QDataStream& s) {
            QList<qint32> kinds;
            for (ColumnKind kind : r.columnKinds())
                kinds.append(static_cast<qint32>(kind));
            s << r.columnNames() << kinds << r.storedRowCount();
        }));
        const int columns = r.columnCount();
        QByteArray rows;
        int inFrame = 0;
        // The cells are written raw, without a length, so the reader finds them right after the
        // kind byte and the count.
        const auto sendRows = [&] {
            out.frame(payload(Frame::Rows, [&](QDataStream& s) {
                s << static_cast<qint32>(inFrame);
                s.writeRawData(rows.constData(), static_cast<int>(rows.size()));
            }));
            rows.clear();
            inFrame = 0;
        };
        while (r.next()) {
            for (int c = 0; c < columns; ++c)
                Cells::append(rows, r.value(c));
            // A frame is sent at 256 rows or 64 KiB of cells, whichever comes first. For example,
            // rows of 1 KiB each are sent 64 to a frame.
            if (++inFrame == RowsPerFrame || rows.size() >= FlushAt)
                sendRows();
        }
        if (inFrame > 0)
            sendRows();
        out.frame(payload(Frame::End, [](QDataStream&) {}));
        return 0;
    }
    return writeError(out, QStringLiteral("The Jet reader was started with unknown arguments."));
}

void setWorkerProgram(const QString& path) {
    programOverride() = path;
}

// The order of choice is the set path, then MARROWICK_JET_WORKER, then the reader beside the
// program or in ../libexec/marrowick/, and finally the program itself.
QString workerProgram() {
    if (!programOverride().isEmpty())
        return programOverride();
    const QString fromEnvironment = qEnvironmentVariable("MARROWICK_JET_WORKER");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QDir programFolder(QCoreApplication::applicationDirPath());
    for (const QString& reader : {programFolder.filePath(QLatin1String(ReaderName)),
                                  programFolder.filePath(QStringLiteral("../libexec/marrowick/") + QLatin1String(ReaderName))}) {
        if (QFileInfo(reader).isExecutable())
            return QDir::cleanPath(reader);
    }
    return QCoreApplication::applicationFilePath();
}

void setWorkerLimits(const WorkerLimits& newLimits) {
    limits() = newLimits;
}

WorkerLimits workerLimits() {
    return limits();
}

Result<std::unique_ptr<WorkerProcess>> WorkerProcess::start(const QString& file, const QStringList& arguments,
                                                            StopRequested stopRequested) {
    using R = Result<std::unique_ptr<WorkerProcess>>;
    const QString program = workerProgram();
    const auto cannotStart = [&](const QString& reason) {
        return R::failure(
            QStringLiteral("The Jet (Access) database file %1 cannot be read: the reader %2 cannot be started: %3")
                .arg(file, program, reason));
    };
    int out[2];
    int err[2];
    // O_CLOEXEC keeps the parent's pipe ends out of the worker. The dup2 copies on its stdout and
    // stderr do not carry the flag, so they stay open in the worker.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return cannotStart(QString::fromLocal8Bit(strerror(errno)));
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return cannotStart(QString::fromLocal8Bit(strerror(errno)));
    }

    // argv points into these byte arrays, so they must outlive the posix_spawn call.
    std::vector<QByteArray> argumentBytes{QFile::encodeName(program), QByteArray(WorkerOption)};
    for (const QString& argument : arguments)
        argumentBytes.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& argument : argumentBytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The worker gets this environment without a character set for the library, which would garble text.
    std::vector<char*> envp;
    // The pointers refer to the environment strings themselves, not to copies.
    for (char** variable = environ; *variable; ++variable) {
        if (qstrncmp(*variable, "MDBICONV=", 9) != 0)
            envp.push_back(*variable);
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    pid_t pid = -1;
    // posix_spawn returns its error number instead of setting errno, hence strerror(spawned).
    const int spawned = posix_spawn(&pid, argumentBytes[0].constData(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
        ::close(out[0]);
        ::close(err[0]);
        return cannotStart(QString::fromLocal8Bit(strerror(spawned)));
    }

    std::unique_ptr<WorkerProcess> worker(new WorkerProcess());
    worker->m_file = file;
    worker->m_pid = pid;
    worker->m_out = out[0];
    worker->m_err = err[0];
    worker->m_limits = limits();
    worker->m_stopRequested = std::move(stopRequested);
    // For example, a 10 MB file allows outputBytes plus 160 MB.
    worker->m_outputLimit = worker->m_limits.outputBytes + OutputPerFileByte * QFileInfo(file).size();
    return R(std::move(worker));
}

WorkerProcess::~WorkerProcess() {
    stop(true);
}

// The pipes are closed before the wait, so a worker still writing fails instead of blocking on a
// full pipe. wait4 reaps the worker and collects its resource use. On Linux, ru_maxrss is in
// kilobytes. Setting m_pid to -1 makes a second stop skip the wait.
void WorkerProcess::stop(bool kill) {
    if (m_out >= 0)
        ::close(m_out);
    if (m_err >= 0)
        ::close(m_err);
    m_out = m_err = -1;
    if (m_pid > 0) {
        if (kill)
            ::kill(m_pid, SIGKILL);
        struct rusage usage {};
        int status = 0;
        while (::wait4(m_pid, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        m_exitStatus = status;
        m_peakKb = usage.ru_maxrss;
        m_pid = -1;
    }
}

// If fill fails, it has already killed the worker, and the stop below then only closes.
void WorkerProcess::finish() {
    // Read to the end, so the worker is not stopped by a full pipe before it exits.
    while (!m_outClosed && fill()) {
    }
    stop(false);
}

// Always kills and reaps the worker before it builds the message.
Status WorkerProcess::fail(const QString& reason) {
    stop(true);
    return Status::failure(QStringLiteral("The Jet (Access) database file %1 cannot be read: %2 "
                                          "The file may be damaged.")
                               .arg(m_file, reason));
}

// Waits for more output of the worker: fails when none comes in time, or when it gives too much.
Status WorkerProcess::fill() {
    // The silence clock restarts on each call. The limit applies to each wait for output, not to
    // the whole pass.
    QElapsedTimer silence;
    silence.start();
    char chunk[ReadChunk];
    while (true) {
        const qint64 left = m_limits.silenceMs - silence.elapsed();
        if (left <= 0)
            return fail(QStringLiteral("its reader gave no answer within %1 seconds.")
                            .arg(QString::number(m_limits.silenceMs / 1000.0)));
        if (m_stopRequested && m_stopRequested())
            return fail(QStringLiteral("the reading was stopped."));
        pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
        // With a stop callback, poll wakes at least every WaitSliceMs so the callback is asked
        // again.
        const qint64 slice = m_stopRequested ? std::min<qint64>(left, WaitSliceMs) : left;
        const int ready = ::poll(fds, 2, static_cast<int>(slice)); // a closed stream (fd -1) is skipped
        if (ready < 0 && errno != EINTR)
            return fail(QStringLiteral("its reader cannot be watched."));
        // A timed-out slice or an interrupted poll goes back to the silence and stop checks.
        if (ready <= 0)
            continue;
        // Error output is always drained so the worker never blocks on it, but only its total is
        // counted. Reading it neither returns nor restarts the silence clock.
        if (m_err >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = ::read(m_err, chunk, sizeof chunk);
            if (n <= 0) {
                ::close(m_err);
                m_err = -1;
            } else {
                if (m_errorHead.size() < KeptErrorBytes)
                    m_errorHead.append(chunk, std::min<qsizetype>(n, KeptErrorBytes - m_errorHead.size()));
                m_errorTaken += n;
                if (m_errorTaken > m_limits.errorBytes)
                    return fail(QStringLiteral("its reader wrote error messages without end (%1).")
                                    .arg(QString::fromLocal8Bit(m_errorHead.left(200)).simplified()));
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::read(m_out, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            // End of output is not a failure here. nextFrame decides whether the frames already
            // received were complete.
            if (n <= 0) {
                m_outClosed = true;
                return Status::success();
            }
            m_outputTaken += n;
            if (m_outputTaken > m_outputLimit)
                return fail(QStringLiteral("its reader gave more data than the file can hold."));
            // If the whole buffer has been consumed, it is emptied. If more than 64 KiB of it has
            // been consumed, that prefix is dropped. Either way the buffer does not keep growing
            // with frames already taken.
            if (m_offset > 0 && m_offset == m_buffer.size()) {
                m_buffer.clear();
                m_offset = 0;
            } else if (m_offset > FlushAt) {
                m_buffer.remove(0, m_offset);
                m_offset = 0;
            }
            m_buffer.append(chunk, n);
            return Status::success();
        }
    }
}

Result<QByteArray> WorkerProcess::nextFrame() {
    while (true) {
        const qsizetype available = m_buffer.size() - m_offset;
        if (available >= 4) {
            const auto* p = reinterpret_cast<const unsigned char*>(m_buffer.constData() + m_offset);
            // The length is an unsigned 32-bit little-endian value widened to 64 bits. It is
            // checked against the output limit before the body is awaited.
            const qint64 length = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<qint64>(p[3]) << 24);
            if (length > m_outputLimit)
                return fail(QStringLiteral("its reader gave more data than the file can hold."));
            if (available >= 4 + length) {
                QByteArray frame = m_buffer.mid(m_offset + 4, static_cast<qsizetype>(length));
                m_offset += 4 + static_cast<qsizetype>(length);
                return frame;
            }
        }
        // Reached only when output ended before a whole frame arrived. A normal pass stops at its
        // End frame and calls finish() instead. The worker is reaped, and its signal or exit code
        // goes into the message.
        if (m_outClosed || m_out < 0) {
            stop(false);
            QString how;
            if (WIFSIGNALED(m_exitStatus))
                how = QStringLiteral("its reader stopped with signal %1.").arg(WTERMSIG(m_exitStatus));
            else
                how = QStringLiteral("its reader stopped before its answer was complete (exit code %1).")
                          .arg(WIFEXITED(m_exitStatus) ? WEXITSTATUS(m_exitStatus) : -1);
            if (!m_errorHead.isEmpty())
                how += QStringLiteral(" It said: %1").arg(QString::fromLocal8Bit(m_errorHead.left(200)).simplified());
            return fail(how);
        }
        // A failed fill has already stopped the worker, so its status is returned as it is.
        if (Status more = fill(); !more)
            return more;
    }
}

} // namespace Marrowick::Jet
