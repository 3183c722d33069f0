#pragma once

#include "common/Result.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace Marrowick {

// Brings a stores database kept in the old Jet (Access) format into a new stores database: the four
// stores tables with the program's schema and named indexes, every other user table with its own
// columns. Rows keep the order the old file gives them (the lines of an order list keep theirs). A row
// the new file refuses (two tool IDs that differ only in letter case under the unique index) goes to a
// CSV file beside the new database, never dropped silently.

struct ConvertedTable {
    QString name;
    qint64 rows = 0;         // rows that came across
    qint64 refused = 0;      // rows the new file refused, written to the refused-rows file
    QStringList refusedRows; // the first cell of the first refused rows, to name them in the report
};

struct ConversionReport {
    QList<ConvertedTable> tables;
    QString refusedRowsFile; // empty when no row was refused
    QString backupFile;      // the copy of the old file, for a conversion in place
    bool cancelled = false;  // stopped by the user: nothing was written
    long readerPeakMemoryKb = 0;

    qint64 refusedRows() const;
};

// Told now and then how far the conversion is (at least every 100 ms while a reader is silent; an empty
// table while the table list is read); returning false cancels it.
using ConversionProgress = std::function<bool(const QString& table, qint64 rowsDone, qint64 rowsExpected)>;

// Converts the Jet file at jetPath into a new stores database at newPath. Refuses an existing newPath.
// The new file is built under a temporary name and takes newPath only when every table came across;
// a failure or a cancel leaves neither it nor the temporary file, and the Jet file is only read.
Result<ConversionReport> convertJetFile(const QString& jetPath, const QString& newPath,
                                        const ConversionProgress& progress = {});

// The backup of a file converted in place: "<name>-jet-<yyyyMMdd-HHmmss><extension>" beside it.
QString jetBackupPath(const QString& path, const QDateTime& when);

// Converts the Jet file at path in place: builds the new stores database beside it, copies the old file to
// its backup (never over an existing file) and renames the new one over path only when every table came
// across, so whatever names path keeps naming the stores database. A failure or a cancel leaves path as it
// was and no backup. Earlier conversions that were killed are cleared away first.
Result<ConversionReport> convertJetInPlace(const QString& path, const QDateTime& when,
                                           const ConversionProgress& progress = {});

// Removes the temporary files that killed conversions to path left beside it ("<name>.converting-XXXXXX"),
// none that a running conversion holds. Returns how many were removed.
int removeStaleConversionFiles(const QString& path);

// The question asked before a conversion in place, naming the file and its backup.
QString conversionQuestion(const QString& path, const QString& backupPath);
// The per-table counts, the refused rows and their file, the backup.
QString conversionReportText(const ConversionReport& report);

inline const QString& conversionTitle() {
    static const QString title = QStringLiteral("Convert Stores Database");
    return title;
}

} // namespace Marrowick
