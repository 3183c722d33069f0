#pragma once

#include "common/Result.h"
#include "jet/JetColumn.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace Marrowick {

// Reads Jet (.mdb) and ACE (.accdb) database files, read-only. The file is read by a worker process
// (see JetWorker.h), so a damaged file that hangs or crashes the Jet library gives a message naming
// the file instead. Values come as JetColumn.h describes them, decoded from the file's own bytes where
// the library gets them wrong; columns in the table's display order; rows in the order the file
// stores them, which is not the order of any index.
namespace Jet {

// The file's user tables, sorted without regard to letter case. Fails with a message naming the
// file when it is missing or cannot be read as a Jet file (damaged, or encrypted with a password).
// stopRequested, when given, is asked while the reader is silent (see JetWorker.h).
Result<QStringList> userTables(const QString& path, const std::function<bool()>& stopRequested = {});

class WorkerProcess;

class TableReader {
public:
    // Opens one table of the file for a pass over its rows.
    // stopRequested, when given, is asked while the reader is silent (see JetWorker.h).
    static Result<std::unique_ptr<TableReader>> open(const QString& path, const QString& table,
                                                     std::function<bool()> stopRequested = {});
    ~TableReader();
    TableReader(const TableReader&) = delete;
    TableReader& operator=(const TableReader&) = delete;

    const QString& tableName() const { return m_table; }
    const QStringList& columnNames() const { return m_columns; }
    const QList<ColumnKind>& columnKinds() const { return m_kinds; }
    int columnCount() const { return static_cast<int>(m_columns.size()); }
    // The row count the file keeps for the table.
    qint64 storedRowCount() const { return m_storedRows; }

    // Moves to the next row; false at the end of the table or when reading failed (see status()).
    bool next();
    // Starts the pass again at the first row.
    void rewind();
    // Why the pass ended early, naming the file; success while reading and at the normal end.
    const Status& status() const { return m_status; }
    // The peak memory of the worker in kB, once the pass reached its end.
    long workerPeakMemoryKb() const { return m_workerPeakKb; }

    // The current row's cell; an invalid QVariant for NULL.
    const QVariant& value(int column) const { return m_row[static_cast<std::size_t>(column)]; }
    // The cell as the grid shows it and the export writes it (NULL as empty text).
    QString text(int column) const;

private:
    TableReader() = default;
    Status start();
    bool readFrame();

    QString m_path;
    QString m_table;
    std::function<bool()> m_stopRequested;
    QStringList m_columns;
    QList<ColumnKind> m_kinds;
    qint64 m_storedRows = 0;
    std::unique_ptr<WorkerProcess> m_worker;
    QByteArray m_frame;
    std::unique_ptr<class QDataStream> m_rows;
    qsizetype m_cellsRead = 0; // where in m_frame the next row's cells start
    int m_rowsLeftInFrame = 0;
    bool m_atEnd = false;
    Status m_status = Status::success();
    long m_workerPeakKb = 0;
    std::vector<QVariant> m_row;
};

} // namespace Jet
} // namespace Marrowick
