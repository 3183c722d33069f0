// Table viewer benchmark: exports a 1,000,000-row, 9-column OrderItems table to CSV and compares the
// time with the sqlite3 command-line shell's own CSV output of the same table, measured in the same
// run; reports the peak resident memory before and after the export, and the time the grid's model
// takes to open the table.

#include "Bench.h"
#include "Floor.h"
#include "ChildRun.h"

#include "tableview/EditableTableModel.h"
#include "tableview/TableExport.h"
#include "tableview/ViewedDatabase.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>

using namespace Marrowick;
using namespace Marrowick::Bench;

namespace {

qint64 peakRssKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace

MARROWICK_BENCH_CASE(viewer_export_csv) {
    // OrderItems of 2000 order lists x 500 lines: 1,000,000 rows of 9 columns.
    const QString path = orderItemsDatabase(OrderListCount);
    const int rows = OrderListCount * LinesPerOrderList;
    const QString ours = temporaryFolder() + QStringLiteral("/OrderItems.csv");
    const QString theirs = temporaryFolder() + QStringLiteral("/OrderItems-sqlite3.csv");
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    std::printf("OrderItems: %d rows x 9 columns, file %.1f MB\n", rows, QFileInfo(path).size() / 1e6);

    // The grid's model opens the table without reading all of it; the jump to the last row at a tenth of
    // the rows and at all of them: its time should not grow with the table.
    for (const QString& viewedPath : {orderItemsDatabase(OrderListCount / 10), path}) {
        const Result<ViewedDatabase> viewed = ViewedDatabase::open(viewedPath);
        if (!viewed)
            qFatal("%s", qPrintable(viewed.error()));
        QElapsedTimer timer;
        timer.start();
        auto model = EditableTableModel::open(*viewed->connection(), QStringLiteral("OrderItems"));
        if (!model)
            qFatal("%s", qPrintable(model.error()));
        std::printf("open the grid on OrderItems: %.1f ms (%d rows counted, %d read)\n", timer.nsecsElapsed() / 1e6,
                    (*model)->rowCount(), (*model)->rowsRead());
        // Ctrl+End: the last record, read by its position without the rows before it.
        timer.restart();
        const QString last = (*model)->index((*model)->rowCount() - 1, 0).data().toString();
        std::printf("Ctrl+End, the last of %d rows: %.1f ms (%d rows read, last OrderItemsId %s)\n",
                    (*model)->rowCount(), timer.nsecsElapsed() / 1e6, (*model)->rowsRead(), qPrintable(last));
    }
    const Result<ViewedDatabase> viewed = ViewedDatabase::open(path);
    if (!viewed)
        qFatal("%s", qPrintable(viewed.error()));
    std::vector<Timing> programRuns;
    std::vector<Timing> shellRuns;

    // Each side runs three times, in turns, so both find the file in the page cache; the best run counts,
    // in wall time and in CPU time (the shell's own from wait4, this process's from its CPU clock).
    double baselineMs = -1;
    double baselineCpuMs = -1;
    double exportMs = -1;
    double exportCpuMs = -1;
    const auto keepLeast = [](double& best, double value) { best = best < 0 ? value : std::min(best, value); };
    const qint64 hwmBefore = peakRssKb();
    for (int round = 0; round < 3; ++round) {
        if (!sqlite3.isEmpty()) {
            const ChildRun shell =
                runChild(sqlite3, {QStringLiteral("-csv"), path, QStringLiteral("SELECT * FROM OrderItems;")}, theirs);
            if (!shell.ok)
                qFatal("sqlite3 -csv failed");
            shellRuns.push_back({shell.wallMs, shell.cpuMs});
            keepLeast(baselineMs, shell.wallMs);
            keepLeast(baselineCpuMs, shell.cpuMs);
        }
        const double wallStart = wallMsNow();
        const double cpuStart = processCpuMs();
        auto source = viewed->rows(QStringLiteral("OrderItems"));
        if (!source)
            qFatal("%s", qPrintable(source.error()));
        const auto outcome = exportCsv(*source.value(), ours);
        if (!outcome)
            qFatal("%s", qPrintable(outcome.error()));
        programRuns.push_back({wallMsNow() - wallStart, processCpuMs() - cpuStart});
        keepLeast(exportCpuMs, processCpuMs() - cpuStart);
        keepLeast(exportMs, wallMsNow() - wallStart);
    }
    const qint64 hwmAfter = peakRssKb();
    std::printf("sqlite3 -csv of OrderItems (baseline, %.1f MB): %.1f ms (cpu %.1f ms)\n",
                QFileInfo(theirs).size() / 1e6, baselineMs, baselineCpuMs);
    std::printf("CSV export of OrderItems (%.1f MB): %.1f ms (cpu %.1f ms)\n", QFileInfo(ours).size() / 1e6, exportMs,
                exportCpuMs);
    if (baselineMs > 0)
        std::printf("ratio export / sqlite3 -csv: %.2f (cpu ratio %.2f)\n", exportMs / baselineMs,
                    exportCpuMs / baselineCpuMs);
    // The floor of an export is the engine's own shell writing the same CSV (its CPU time from wait4).
    if (!shellRuns.empty())
        floorRatio(QStringLiteral("CSV export %1 x 9").arg(rows), programRuns, shellRuns);
    std::printf("peak RSS (VmHWM) before the exports %lld kB, after %lld kB, growth %lld kB\n",
                static_cast<long long>(hwmBefore), static_cast<long long>(hwmAfter),
                static_cast<long long>(hwmAfter - hwmBefore));
    QFile::remove(ours);
    QFile::remove(theirs);
}
