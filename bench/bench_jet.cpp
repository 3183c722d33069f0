// Jet conversion benchmark: converts the large Jet stores database (10,000 tools, 100,000 order lines)
// into a new stores database and compares the time with the mdbtools command mdb-export writing its four
// tables plus the sqlite3 shell importing them (.import), measured in the same run, in wall and CPU time. Reports the peak memory of
// the Jet reader's worker process and of this process for the small and the large file.

#include "Bench.h"
#include "ChildRun.h"
#include "Floor.h"

#include "db/Schema.h"
#include "db/StoresDatabase.h"
#include "engine/Engine.h"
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

// A copy in the run's temporary folder of the named file of the benchmark data: the data folder is only read.
QString jetFile(const char* name) {
    const QString fromEnvironment = qEnvironmentVariable("MARROWICK_JET_BENCH_DATA");
    for (const QString& folder : {fromEnvironment, QStringLiteral(MARROWICK_JET_BENCH_DATA)}) {
        const QString found = QDir(folder).filePath(QLatin1String(name));
        if (folder.isEmpty() || !QFileInfo::exists(found))
            continue;
        const QString copy = QDir(temporaryFolder()).filePath(QLatin1String(name));
        QFile::remove(copy);
        if (!QFile::copy(found, copy))
            qFatal("%s cannot be copied to %s", qPrintable(found), qPrintable(copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        return copy;
    }
    return QString();
}

// The baseline: mdb-export writes each table to CSV, then the sqlite3 shell imports the four files into a
// stores file (its tables and named indexes made before timing starts), with the settings of the
// conversion's file under construction.
struct Baseline {
    double exportWallMs = 0;
    double exportCpuMs = 0;
    double importWallMs = 0;
    double importCpuMs = 0;
};

// A stores file with the tables and named indexes only, each record id the table's built-in one, as the
// shell's .import fills it from mdb-export's columns (it takes no column the CSV lacks).
QString plainStoresFile(const QString& name) {
    const QString path = temporaryFolder() + QLatin1Char('/') + name;
    QFile::remove(path);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain-stores"));
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("%s", qPrintable(db.lastError().text()));
        QSqlQuery query(db);
        const Engine& engine = Engine::file();
        for (const Schema::TableSpec& table : Schema::storesTables()) {
            QStringList columns;
            for (const Schema::FieldSpec& field : table.fields)
                columns.append(quoteIdentifier(field.name) + QLatin1Char(' ') +
                               (field.kind == Schema::FieldKind::Number ? engine.numberType() : engine.textType()));
            for (const QString& statement :
                 {QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(table.name), columns.join(", ")),
                  engine.createIndex(table.index.name, table.name, table.index.field, table.index.unique)}) {
                if (!query.exec(statement))
                    qFatal("%s", qPrintable(query.lastError().text()));
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("plain-stores"));
    return path;
}

Baseline exportAndImport(const QString& mdbExport, const QString& sqlite3, const QString& path, const QString& target) {
    Baseline baseline;
    QString script = QStringLiteral(".bail on\nPRAGMA synchronous = OFF;\nPRAGMA journal_mode = OFF;\nBEGIN;\n");
    for (const QString& table : storesTables) {
        const QString csv = temporaryFolder() + QStringLiteral("/mdb-export-") + table + QStringLiteral(".csv");
        const ChildRun exported = runChild(mdbExport, {path, table}, csv);
        if (!exported.ok)
            qFatal("mdb-export of %s failed", qPrintable(table));
        baseline.exportWallMs += exported.wallMs;
        baseline.exportCpuMs += exported.cpuMs;
        script += QStringLiteral(".import --csv --skip 1 '%1' %2\n").arg(csv, table);
    }
    script += QStringLiteral("COMMIT;\n");
    const QString scriptPath = temporaryFolder() + QStringLiteral("/import.sql");
    QFile scriptFile(scriptPath);
    if (!scriptFile.open(QIODevice::WriteOnly) || scriptFile.write(script.toUtf8()) < 0)
        qFatal("the import script cannot be written");
    scriptFile.close();
    const ChildRun imported =
        runChild(sqlite3, {target}, temporaryFolder() + QStringLiteral("/import.out"), scriptPath);
    if (!imported.ok)
        qFatal("sqlite3 .import failed");
    baseline.importWallMs = imported.wallMs;
    baseline.importCpuMs = imported.cpuMs;
    return baseline;
}

} // namespace

MARROWICK_BENCH_CASE(jet_convert) {
    // The program starts its Jet reader beside it, as it would here.
    Jet::setWorkerProgram(QStringLiteral(MARROWICK_JET_READER_PATH));
    const QString small = jetFile("StoresJet4.mdb");
    const QString big = jetFile("StoresBigJet4.mdb");
    const QString mdbExport = QStandardPaths::findExecutable(QStringLiteral("mdb-export"));
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (small.isEmpty() || big.isEmpty() || mdbExport.isEmpty() || sqlite3.isEmpty()) {
        std::printf("jet_convert: skipped (needs StoresJet4.mdb and StoresBigJet4.mdb in MARROWICK_JET_BENCH_DATA, "
                    "mdb-export and sqlite3)\n");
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

    // The conversion's CPU is this process's and that of the Jet reader's worker processes, which it waits for.
    std::vector<Timing> ours, baseline;
    Baseline last;
    for (int round = 0; round < floorRuns(); ++round) {
        const double wallStart = wallMsNow();
        const double cpuStart = processCpuMs() + childrenCpuMs();
        convert(big);
        ours.push_back(Timing{wallMsNow() - wallStart, processCpuMs() + childrenCpuMs() - cpuStart});

        const QString target = plainStoresFile(QStringLiteral("baseline-%1.mdb").arg(round));
        last = exportAndImport(mdbExport, sqlite3, big, target);
        baseline.push_back(Timing{last.exportWallMs + last.importWallMs, last.exportCpuMs + last.importCpuMs});
    }
    // The conversion's CPU is this process's and its Jet reader's; the baseline's that of both programs.
    floorRatio(QStringLiteral("Jet conversion of %1, against mdb-export + sqlite3 .import")
                   .arg(QFileInfo(big).fileName()),
               ours, baseline);
    std::printf("  of the baseline's last run: mdb-export %.1f ms cpu, .import %.1f ms cpu\n", last.exportCpuMs,
                last.importCpuMs);
}
