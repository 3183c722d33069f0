// Jet conversion benchmark: converts the large Jet stores database (10,000 tools, 100,000 order lines)
// into a new stores database and compares the time with the mdbtools command mdb-export writing its four
// tables plus plain SQL inserts of the same rows, measured in the same run. Reports the peak memory of
// the Jet reader's worker process and of this process for the small and the large file.

#include "Bench.h"

#include "db/StoresDatabase.h"
#include "jet/JetConversion.h"
#include "jet/JetReader.h"
#include "jet/JetWorker.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>

using namespace Marrowick;
using namespace Marrowick::Bench;

namespace {

const QStringList storesTables{QStringLiteral("IDFormat"), QStringLiteral("OrderItems"), QStringLiteral("Supplier"),
                               QStringLiteral("Tools")};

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

QString jetFile(const char* name) {
    const QString fromEnvironment = qEnvironmentVariable("MARROWICK_JET_BENCH_DATA");
    for (const QString& folder : {fromEnvironment, QStringLiteral(MARROWICK_JET_BENCH_DATA)}) {
        if (!folder.isEmpty() && QFileInfo::exists(QDir(folder).filePath(QLatin1String(name))))
            return QDir(folder).filePath(QLatin1String(name));
    }
    return QString();
}

struct TableRows {
    QString table;
    QStringList columns;
    QList<QVariantList> rows;
};

// The rows as the baseline inserts them, read before timing starts.
QList<TableRows> readRows(const QString& path) {
    QList<TableRows> all;
    for (const QString& table : storesTables) {
        auto reader = Jet::TableReader::open(path, table);
        if (!reader)
            qFatal("%s", qPrintable(reader.error()));
        TableRows rows{table, (*reader)->columnNames(), {}};
        while ((*reader)->next()) {
            QVariantList row;
            for (int c = 0; c < (*reader)->columnCount(); ++c)
                row.append((*reader)->text(c));
            rows.rows.append(row);
        }
        all.append(rows);
    }
    return all;
}

void insertRows(const QString& path, const QList<TableRows>& all) {
    QSqlDatabase db = baselineConnection(path);
    QSqlQuery query(db);
    // The same settings as the conversion's file under construction.
    query.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    query.exec(QStringLiteral("PRAGMA journal_mode = OFF"));
    query.exec(QStringLiteral("BEGIN"));
    for (const TableRows& rows : all) {
        QStringList quoted;
        QStringList marks;
        for (const QString& column : rows.columns) {
            quoted.append(quoteIdentifier(column));
            marks.append(QStringLiteral("?"));
        }
        QSqlQuery insert(db);
        if (!insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(quoteIdentifier(rows.table), quoted.join(", "), marks.join(", "))))
            qFatal("%s", qPrintable(insert.lastError().text()));
        for (const QVariantList& row : rows.rows) {
            for (int c = 0; c < row.size(); ++c)
                insert.bindValue(c, row[c]);
            if (!insert.exec())
                qFatal("%s", qPrintable(insert.lastError().text()));
        }
    }
    query.exec(QStringLiteral("COMMIT"));
}

double exportWithMdbExport(const QString& mdbExport, const QString& path) {
    QElapsedTimer timer;
    timer.start();
    for (const QString& table : storesTables) {
        QProcess process;
        process.setStandardOutputFile(temporaryFolder() + QStringLiteral("/mdb-export-") + table + ".csv");
        process.start(mdbExport, {path, table});
        process.waitForFinished(-1);
    }
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

MARROWICK_BENCH_CASE(jet_convert) {
    Jet::setWorkerProgram(QStringLiteral(MARROWICK_PROGRAM_PATH));
    const QString small = jetFile("StoresJet4.mdb");
    const QString big = jetFile("StoresBigJet4.mdb");
    const QString mdbExport = QStandardPaths::findExecutable(QStringLiteral("mdb-export"));
    if (small.isEmpty() || big.isEmpty() || mdbExport.isEmpty()) {
        std::printf("jet_convert: skipped (needs StoresJet4.mdb and StoresBigJet4.mdb in MARROWICK_JET_BENCH_DATA, "
                    "and mdb-export)\n");
        return;
    }
    int made = 0;
    const auto convert = [&](const QString& path) {
        const QString target = temporaryFolder() + QStringLiteral("/converted-%1.mdb").arg(++made);
        const Result<ConversionReport> report = convertJetFile(path, target);
        if (!report)
            qFatal("%s", qPrintable(report.error()));
        return *report;
    };

    // Memory first, small file then large: a flat peak shows the rows are streamed, not held.
    const ConversionReport smallReport = convert(small);
    const qint64 afterSmall = peakRssKb();
    const ConversionReport bigReport = convert(big);
    const qint64 afterBig = peakRssKb();
    std::printf("jet_convert memory: reader worker peak %ld kB (small file, %.1f MB) vs %ld kB (large file, %.1f MB); "
                "this process peak %lld kB after the small file, %lld kB after the large one\n",
                smallReport.readerPeakMemoryKb, QFileInfo(small).size() / 1e6, bigReport.readerPeakMemoryKb,
                QFileInfo(big).size() / 1e6, static_cast<long long>(afterSmall), static_cast<long long>(afterBig));
    std::printf("jet_convert large file: %s\n", qPrintable(conversionReportText(bigReport).replace('\n', "; ")));

    const QList<TableRows> rows = readRows(big);
    double oursMs = -1;
    double baselineMs = -1;
    double exportMs = -1;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        convert(big);
        const double ms = timer.nsecsElapsed() / 1e6;
        oursMs = oursMs < 0 ? ms : std::min(oursMs, ms);

        const double exported = exportWithMdbExport(mdbExport, big);
        const QString target = newStoresDatabase(QStringLiteral("baseline-%1.mdb").arg(round));
        QElapsedTimer inserts;
        inserts.start();
        insertRows(target, rows);
        const double total = exported + inserts.nsecsElapsed() / 1e6;
        if (baselineMs < 0 || total < baselineMs) {
            baselineMs = total;
            exportMs = exported;
        }
    }
    std::printf("jet_convert: conversion %.1f ms, baseline mdb-export %.1f ms + SQL inserts %.1f ms = %.1f ms, "
                "ratio %.2f\n",
                oursMs, exportMs, baselineMs - exportMs, baselineMs, oursMs / baselineMs);
}
