/*
 * Exports a table's rows to a CSV file and adapts the Jet reader to RowSource. exportCsv pulls
 * rows with next(), writes each cell through writeCell, and flushes and reports progress every
 * ProgressEvery rows. Output goes to a QSaveFile that is cancelled on any failure, cancellation or
 * empty table, and is committed through FileReplace only after the last flush.
 */
#include "tableview/TableExport.h"

#include "jet/JetReader.h"
#include "settings/FileReplace.h"
#include "tabletext/CsvWriter.h"

#include <QSaveFile>

namespace Marrowick {

namespace {

// Rows between flushes and progress calls: with 5000 rows, flushes follow rows 2048 and 4096, then
// one more after the loop.
constexpr qint64 ProgressEvery = 2048;

class JetRowSource final : public RowSource {
public:
    explicit JetRowSource(std::unique_ptr<Jet::TableReader> reader) : m_reader(std::move(reader)) {}
    int columnCount() const override { return m_reader->columnCount(); }
    qint64 expectedRows() const override { return m_reader->storedRowCount(); }
    bool next() override { return m_reader->next(); }
    QString text(int column) const override { return m_reader->text(column); }
    Status status() const override { return m_reader->status(); }

private:
    std::unique_ptr<Jet::TableReader> m_reader;
};

} // namespace

// The default: the cell as its QString text.
void RowSource::writeCell(int column, CsvWriter& writer) const {
    writer.addCell(text(column));
}

Result<std::unique_ptr<RowSource>> jetRowSource(const QString& path, const QString& table) {
    auto reader = Jet::TableReader::open(path, table);
    if (!reader)
        return reader.status();
    return Result<std::unique_ptr<RowSource>>(std::make_unique<JetRowSource>(std::move(reader).value()));
}

Result<ExportOutcome> exportCsv(RowSource& rows, const QString& path, const ExportProgress& progress) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Result<ExportOutcome>::failure(
            QStringLiteral("The file %1 cannot be written: %2").arg(path, file.errorString()));
    const auto fail = [&](const QString& reason) {
        file.cancelWriting();
        return Result<ExportOutcome>::failure(QStringLiteral("The file %1 cannot be written: %2").arg(path, reason));
    };

    CsvWriter writer(&file);
    const int columns = rows.columnCount();
    const qint64 expected = rows.expectedRows();
    // next() is false both at the end and after a read error; status() after the loop tells the
    // two apart.
    while (rows.next()) {
        for (int c = 0; c < columns; ++c)
            rows.writeCell(c, writer);
        writer.endRow();
        // rowsWritten() counts rows ended so far, so this is true once every ProgressEvery rows.
        if (writer.rowsWritten() % ProgressEvery == 0) {
            if (Status flushed = writer.flush(); !flushed)
                return fail(flushed.error());
            if (progress && !progress(writer.rowsWritten(), expected)) {
                file.cancelWriting();
                return ExportOutcome::Cancelled;
            }
        }
    }
    if (Status read = rows.status(); !read) {
        file.cancelWriting();
        return Result<ExportOutcome>::failure(
            QStringLiteral("The export to %1 was stopped: %2").arg(path, read.error()));
    }
    // Checked after status(), so a failure on the first read is an error, not an empty table.
    if (writer.rowsWritten() == 0) {
        file.cancelWriting();
        return ExportOutcome::NoRecords;
    }
    if (Status flushed = writer.flush(); !flushed)
        return fail(flushed.error());
    // The answer is ignored here: every row is already written, so the export can no longer be
    // cancelled.
    if (progress)
        progress(writer.rowsWritten(), expected);
    if (Status committed = FileReplace::commit(file); !committed)
        return Result<ExportOutcome>::failure(
            QStringLiteral("The file %1 cannot be written: %2").arg(path, committed.error()));
    return ExportOutcome::Written;
}

} // namespace Marrowick
