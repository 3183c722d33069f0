/*
 * The program's side of the worker protocol. Each operation starts a worker process and reads
 * length-prefixed frames from it. Each frame is a QDataStream payload whose first byte is its
 * kind. userTables needs only one Tables frame. A table pass reads one Header frame (column names,
 * kinds as qint32, stored row count), then Rows frames, each a qint32 row count followed by raw
 * cells, until an End frame. An Error frame carries the worker's own message, and any other answer
 * is reported as malformed. The worker only streams forward, so rewind starts a new one.
 */
#include "jet/JetReader.h"

#include "jet/JetCells.h"
#include "jet/JetWorker.h"
#include "tabletext/CellText.h"

#include <QDataStream>
#include <QFileInfo>

namespace Marrowick::Jet {

namespace {

// Must equal the worker's stream version, since both sides serialize QString and QStringList with
// it.
constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_0;

// Sets the version on the stream before the first read, so the reads that follow use it too.
char readKind(QDataStream& stream) {
    stream.setVersion(StreamVersion);
    qint8 kind = 0;
    stream >> kind;
    return static_cast<char>(kind);
}

// The message of a frame in which the worker reports that it could not read the file.
Status reportedError(QDataStream& stream) {
    QString message;
    stream >> message;
    return Status::failure(message);
}

// Used whenever a frame has an unexpected kind, a short or bad body, or cells that do not parse.
Status malformed(const QString& path) {
    return Status::failure(
        QStringLiteral("The Jet (Access) database file %1 cannot be read: its reader gave an answer that makes no "
                       "sense. The file may be damaged.")
            .arg(path));
}

// A missing file is said as such before any worker is started.
Status checkReadable(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return Status::failure(QStringLiteral("The database file %1 does not exist.").arg(path));
    return Status::success();
}

} // namespace

// Only the first frame is read. The trailing End frame is never awaited: the worker is killed and
// reaped when worker leaves scope.
Result<QStringList> userTables(const QString& path, const std::function<bool()>& stopRequested) {
    if (Status readable = checkReadable(path); !readable)
        return readable;
    auto worker = WorkerProcess::start(path, {QStringLiteral("tables"), path}, stopRequested);
    if (!worker)
        return worker.status();
    const Result<QByteArray> frame = (*worker)->nextFrame();
    if (!frame)
        return frame.status();
    QDataStream stream(*frame);
    const char kind = readKind(stream);
    if (kind == Frame::Error)
        return reportedError(stream);
    QStringList tables;
    // Read before the kind check. A wrong kind or short body then fails through the combined test
    // below.
    stream >> tables;
    if (kind != Frame::Tables || stream.status() != QDataStream::Ok)
        return malformed(path);
    return tables;
}

Result<std::unique_ptr<TableReader>> TableReader::open(const QString& path, const QString& table,
                                                       std::function<bool()> stopRequested) {
    if (Status readable = checkReadable(path); !readable)
        return readable;
    std::unique_ptr<TableReader> reader(new TableReader());
    reader->m_path = path;
    reader->m_table = table;
    reader->m_stopRequested = std::move(stopRequested);
    if (Status started = reader->start(); !started)
        return started;
    return Result<std::unique_ptr<TableReader>>(std::move(reader));
}

TableReader::~TableReader() = default;

// Resets every pass field, so rewind can call this again on a used reader.
Status TableReader::start() {
    m_rows.reset();
    m_rowsLeftInFrame = 0;
    m_atEnd = false;
    m_status = Status::success();
    auto worker = WorkerProcess::start(m_path, {QStringLiteral("table"), m_path, m_table}, m_stopRequested);
    if (!worker)
        return worker.status();
    m_worker = std::move(worker).value();
    const Result<QByteArray> frame = m_worker->nextFrame();
    if (!frame)
        return frame.status();
    QDataStream stream(*frame);
    const char kind = readKind(stream);
    if (kind == Frame::Error)
        return reportedError(stream);
    QStringList columns;
    QList<qint32> kinds;
    qint64 storedRows = 0;
    stream >> columns >> kinds >> storedRows;
    // The kinds list must have one entry per column name, or the header counts as malformed.
    if (kind != Frame::Header || stream.status() != QDataStream::Ok || kinds.size() != columns.size())
        return malformed(m_path);
    m_columns = columns;
    m_kinds.clear();
    for (qint32 k : kinds)
        m_kinds.append(static_cast<ColumnKind>(k));
    m_storedRows = storedRows;
    // Sized once per pass. next() overwrites these cells in place for each row.
    m_row.assign(static_cast<std::size_t>(columns.size()), QVariant());
    return Status::success();
}

// The old worker is killed first. If the restart fails, the failure is kept in m_status and
// m_atEnd is set, so next() returns false.
void TableReader::rewind() {
    m_worker.reset();
    if (Status started = start(); !started) {
        m_status = started;
        m_atEnd = true;
    }
}

// Returns false both at End (status still success) and on failure (status set). At End, finish()
// drains and reaps the worker so its peak memory can be kept. The cells start after the 1-byte
// kind and 4-byte count, so m_cellsRead is 5.
bool TableReader::readFrame() {
    const Result<QByteArray> frame = m_worker->nextFrame();
    if (!frame) {
        m_status = frame.status();
        return false;
    }
    m_frame = *frame;
    m_rows = std::make_unique<QDataStream>(m_frame);
    const char kind = readKind(*m_rows);
    if (kind == Frame::End) {
        m_worker->finish();
        m_workerPeakKb = m_worker->peakMemoryKb();
        m_worker.reset();
        m_atEnd = true;
        return false;
    }
    if (kind == Frame::Error) {
        m_status = reportedError(*m_rows);
        return false;
    }
    qint32 count = 0;
    *m_rows >> count;
    if (kind != Frame::Rows || count <= 0 || m_rows->status() != QDataStream::Ok) {
        m_status = malformed(m_path);
        return false;
    }
    // The cells follow, as Cells gives them.
    m_cellsRead = m_rows->device()->pos();
    m_rowsLeftInFrame = count;
    return true;
}

// Rows are parsed straight from the frame's raw bytes, one frame at a time. A new frame is read
// only when the current one has no rows left.
bool TableReader::next() {
    // Past the last row, or after a failure, the row holds no values. A row read overwrites every value.
    const auto noRow = [this] {
        std::fill(m_row.begin(), m_row.end(), QVariant());
        return false;
    };
    if (m_atEnd || !m_status.ok() || !m_worker)
        return noRow();
    if (m_rowsLeftInFrame == 0 && !readFrame()) {
        // At a normal End the worker was already reset in readFrame. Only a failure needs it
        // dropped here.
        if (!m_status.ok()) {
            m_worker.reset();
            m_atEnd = true;
        }
        return noRow();
    }
    const char* at = m_frame.constData() + m_cellsRead;
    const char* const end = m_frame.constData() + m_frame.size();
    bool whole = true;
    for (QVariant& cell : m_row) {
        if (!(whole = Cells::read(at, end, cell)))
            break;
    }
    // Saved even on failure. It is unused then, because the pass is closed below.
    m_cellsRead = at - m_frame.constData();
    if (!whole) {
        m_status = malformed(m_path);
        m_worker.reset();
        m_atEnd = true;
        return noRow();
    }
    --m_rowsLeftInFrame;
    return true;
}

QString TableReader::text(int column) const {
    return cellText(value(column));
}

} // namespace Marrowick::Jet
