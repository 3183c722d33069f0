// Table viewer benchmark: exports a 1,000,000-row, 9-column OrderItems table to CSV and compares the
// time with the sqlite3 command-line shell's own CSV output of the same table, measured in the same
// run; reports the peak resident memory before and after the export, and the time the grid's model
// takes to open the table.

#include "db/StoresDatabase.h"
#include "utilities/EditableTableModel.h"
#include "utilities/TableExport.h"
#include "utilities/ViewedDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

using namespace Marrowick;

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

bool fill(const QString& path, int rows) {
    return StoresDatabase::inTransaction(
               path, QStringLiteral("fill OrderItems"),
               [&]() -> Status {
                   QSqlQuery insert(*StoresDatabase::connection(path));
                   insert.prepare(QStringLiteral(
                       "INSERT INTO OrderItems (OrderItemsId, Date, RqDate, ClockNo, Quantity, OutstandingQuantity, "
                       "Comment, PartRef, UnitValue) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
                   for (int i = 0; i < rows; ++i) {
                       insert.bindValue(0, QString::number(1000 + i / 20));
                       insert.bindValue(1, QStringLiteral("14/03/2026"));
                       insert.bindValue(2, i % 7 == 0 ? QStringLiteral("next week, Friday") : QStringLiteral("Fri"));
                       insert.bindValue(3, QString());
                       insert.bindValue(4, QString::number(i % 50 + 1));
                       insert.bindValue(5, QString::number(i % 13));
                       insert.bindValue(6, i % 5 == 0 ? QStringLiteral("ALLOCATED for jig 4") : QString());
                       insert.bindValue(7, QStringLiteral("DRILL %1 HSS").arg(i % 300, 5, 10, QLatin1Char('0')));
                       insert.bindValue(8, QString::number((i % 1000) / 8.0));
                       if (!insert.exec())
                           return Status::failure(insert.lastError().text());
                   }
                   return Status::success();
               })
        .ok();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 1000000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Stores.mdb"));
    if (!StoresDatabase::create(path).ok() || !fill(path, rows)) {
        std::fprintf(stderr, "cannot prepare the benchmark database\n");
        return 1;
    }
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    std::printf("table viewer export: OrderItems, %d rows x 9 columns, file %.1f MB\n", rows,
                QFileInfo(path).size() / 1e6);

    // The grid's model opens the table without reading all of it.
    {
        const Result<ViewedDatabase> viewed = ViewedDatabase::open(path);
        QElapsedTimer timer;
        timer.start();
        EditableTableModel model(*viewed->connection());
        model.setTable(QStringLiteral("OrderItems"));
        model.select();
        std::printf("open grid model:        %8.1f ms (%d rows fetched)\n", timer.nsecsElapsed() / 1e6,
                    model.rowCount());
    }

    // Each side runs twice, alternating, so both find the file in the page cache; the better run counts.
    double baselineMs = -1;
    double oursMs = -1;
    qint64 hwmBefore = 0;
    qint64 hwmAfter = 0;
    qint64 ourBytes = 0;
    qint64 theirBytes = 0;
    for (int round = 0; round < 2; ++round) {
        if (!sqlite3.isEmpty()) {
            QProcess shell;
            shell.setStandardOutputFile(dir.filePath(QStringLiteral("sqlite3.csv")));
            QElapsedTimer timer;
            timer.start();
            shell.start(sqlite3, {QStringLiteral("-csv"), path, QStringLiteral("SELECT * FROM OrderItems;")});
            shell.waitForFinished(-1);
            const double ms = timer.nsecsElapsed() / 1e6;
            baselineMs = baselineMs < 0 ? ms : std::min(baselineMs, ms);
            theirBytes = QFileInfo(dir.filePath(QStringLiteral("sqlite3.csv"))).size();
        }
        const Result<ViewedDatabase> viewed = ViewedDatabase::open(path);
        auto source = viewed->rows(QStringLiteral("OrderItems"));
        if (!source) {
            std::fprintf(stderr, "%s\n", qPrintable(source.error()));
            return 1;
        }
        if (round == 0)
            hwmBefore = peakRssKb();
        QElapsedTimer timer;
        timer.start();
        const auto outcome = exportCsv(*source.value(), dir.filePath(QStringLiteral("OrderItems.csv")));
        const double ms = timer.nsecsElapsed() / 1e6;
        if (!outcome) {
            std::fprintf(stderr, "%s\n", qPrintable(outcome.error()));
            return 1;
        }
        oursMs = oursMs < 0 ? ms : std::min(oursMs, ms);
        hwmAfter = peakRssKb();
        ourBytes = QFileInfo(dir.filePath(QStringLiteral("OrderItems.csv"))).size();
    }
    std::printf("sqlite3 -csv (baseline): %8.1f ms (%.1f MB)\n", baselineMs, theirBytes / 1e6);
    std::printf("exportCsv:               %8.1f ms (%.1f MB)\n", oursMs, ourBytes / 1e6);
    if (baselineMs > 0)
        std::printf("ratio export / sqlite3:  %8.2f (target at most 2.00)\n", oursMs / baselineMs);
    std::printf("peak RSS (VmHWM) before export: %lld kB, after: %lld kB, growth %lld kB\n",
                static_cast<long long>(hwmBefore), static_cast<long long>(hwmAfter),
                static_cast<long long>(hwmAfter - hwmBefore));
    return 0;
}
