#pragma once

#include "common/Result.h"

#include <QString>

#include <functional>
#include <memory>

namespace Marrowick {

class CsvWriter;

// The rows of one table, read in one pass, cell by cell as the table viewer shows them.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual int columnCount() const = 0;
    // About how many rows the pass will give (for a progress bar); -1 when unknown.
    virtual qint64 expectedRows() const = 0;
    // Moves to the next row; false at the end or when reading failed (see status()).
    virtual bool next() = 0;
    virtual QString text(int column) const = 0;
    // Adds the cell to the CSV writer, as text(column) gives it. A source that holds the engine's own
    // bytes writes them without a QString between.
    virtual void writeCell(int column, CsvWriter& writer) const;
    // Why the pass ended early, naming the table and file; success at the normal end.
    virtual Status status() const = 0;
};

// Reads a table of a Jet file through the Jet reader.
Result<std::unique_ptr<RowSource>> jetRowSource(const QString& path, const QString& table);

enum class ExportOutcome {
    Written,   // the file holds every row
    NoRecords, // the table had no row: no file was written
    Cancelled, // the user stopped it: no file was written, an existing file is unchanged
};

// Told how many rows are written so far and how many are expected (-1 when unknown), now and then;
// returning false stops the export.
using ExportProgress = std::function<bool(qint64 rowsDone, qint64 rowsExpected)>;

// Writes every row of the source to the CSV file at path (CsvWriter layout). The rows go to a
// temporary file beside it that replaces the file only when all of them are written, so a failed or
// cancelled export leaves no partial file and an old file unchanged. Errors name the file.
Result<ExportOutcome> exportCsv(RowSource& rows, const QString& path, const ExportProgress& progress = {});

} // namespace Marrowick
