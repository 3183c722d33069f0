/*
 * Tests conversion of an old Jet stores file into the program's SQLite stores file. They check
 * that every row and value comes across, and that a cancelled, crashed, damaged or refused
 * conversion leaves the folder exactly as it was. Jet rows are read with Jet::TableReader, and
 * SQLite rows through a short-lived named QSQLITE connection. Other helpers copy, patch or zero
 * the bytes of the test data. Some tests swap the reader for a shell script, through
 * Jet::setWorkerProgram or the MARROWICK_JET_WORKER environment variable, to make it crash or
 * stall. Command-line cases start the program itself with --convert-jet.
 */
#include "db/StoresDatabase.h"
#include "jet/JetConversion.h"
#include "jet/JetReader.h"
#include "jet/JetWorker.h"
#include "program/ProgramStart.h"
#include "support/StoredRows.h"
#include "support/TestFolder.h"
#include "tabletext/CellText.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

// A file that cannot be opened gives empty bytes, so it compares like an empty file instead of
// stopping the test.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Only files are listed, hidden ones included, sorted by name, so two listings taken around an
// operation are equal only if no file (backup, temporary or output) was added or removed.
QStringList folderListing(const QString& path) {
    return QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The rows of a table of an SQLite file in stored order, each a list of values.
QList<QVariantList> sqliteQuery(const QString& path, const QString& sql) {
    // Every value is returned as the driver gives it, so callers can check both the value and the
    // kind the file stored it as.
    QList<QVariantList> rows;
    {
        // The connection name is fixed, so calls must not overlap; the inner block ends db and
        // query before removeDatabase, which Qt needs to drop the connection cleanly.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check");
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("%s", qPrintable(db.lastError().text()));
        QSqlQuery query(db);
        if (!query.exec(sql))
            qFatal("%s", qPrintable(query.lastError().text()));
        // A failed open or query calls qFatal, which ends the whole test run rather than just the
        // current test.
        while (query.next()) {
            QVariantList row;
            // Only a column named rowid is skipped; every other value keeps its place, so column c
            // here lines up with column c of the Jet row.
            for (int c = 0; c < query.record().count(); ++c) {
                // The record id a stores table declares is none of its fields.
                if (query.record().fieldName(c) != QLatin1String("rowid"))
                    row.append(query.value(c));
            }
            rows.append(row);
        }
    }
    QSqlDatabase::removeDatabase("check");
    return rows;
}

QList<QVariantList> sqliteRows(const QString& path, const QString& table) {
    // Ordering by rowid gives rows in the order they were written, which the comparisons take to
    // be the Jet order; the table name goes through quoteIdentifier before it is put into the SQL.
    return sqliteQuery(path, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(quoteIdentifier(table)));
}

// Every column of every row is taken in the order the reader yields them; a file or table that
// cannot be opened ends the run through qFatal.
QList<QVariantList> jetRows(const QString& path, const QString& table) {
    QList<QVariantList> rows;
    auto reader = Jet::TableReader::open(path, table);
    if (!reader)
        qFatal("%s", qPrintable(reader.error()));
    while ((*reader)->next()) {
        QVariantList row;
        for (int c = 0; c < (*reader)->columnCount(); ++c)
            row.append((*reader)->value(c));
        rows.append(row);
    }
    return rows;
}

// The expected date text follows the system locale the tests run under, in its short format.
QString shortDate(const QVariant& value) {
    return QLocale::system().toString(value.toDate(), QLocale::ShortFormat);
}

// A copy of the stores file in which one tool ID differs from another only in letter case.
void makeCaseTwin(const QString& path) {
    // The ID is searched for as UTF-16 bytes as QString holds them; 30 bytes are 15 characters of
    // two bytes each, and the new ID has the same length, so nothing after it moves.
    QByteArray bytes = fileBytes(path);
    const auto utf16 = [](const QString& text) {
        return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    };
    const qsizetype at = bytes.indexOf(utf16("DRILL 02.50 HSS")); // its record in Tools comes first
    QVERIFY(at > 0);
    bytes.replace(at, 30, utf16("drill 01.00 hss"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The stores file with one page of 4096 bytes zeroed, written to name in the folder.
QString withPageZeroed(const TestFolder& folder, int page, const QString& name) {
    // Page n starts at byte n × 4096; for example, page 40 covers bytes 163840 to 167935. The
    // original test data is read each time, so a folder copy never carries an earlier change.
    QByteArray bytes = fileBytes(testDataPath("jet/StoresJet4.mdb"));
    bytes.replace(page * 4096, 4096, QByteArray(4096, '\0'));
    folder.write(name, bytes);
    return folder.filePath(name);
}

} // namespace

// Each test makes its own TestFolder, so tests never see one another's files.
class TestJetConversion : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Clearing the worker program after every test keeps a crashing or stalling script from
    // reaching the next test.
    void cleanup() { Jet::setWorkerProgram(QString()); }

    void everyRowAndValueComesAcrossInOrder() {
        TestFolder folder;
        const QString jet = folder.copyTestData("jet/StoresJet4.mdb", "Old.mdb");
        const QString converted = folder.filePath("New.mdb");
        const Result<ConversionReport> report = convertJetFile(jet, converted);
        QVERIFY2(report.ok(), qPrintable(report.error()));
        // The report names tables in name order, one line each with its row count.
        QCOMPARE(conversionReportText(*report),
                 QStringLiteral("IDFormat: 6 rows\nOrderItems: 55 rows\nSupplier: 30 rows\nTools: 57 rows"));
        QVERIFY(report->refusedRowsFile.isEmpty());
        QVERIFY(StoresDatabase::connection(converted).ok()); // the program's own schema

        // Texts as they are; numbers exactly; an empty number stays empty; the date as the old windows showed it.
        for (const QString table : {"IDFormat", "Supplier", "Tools", "OrderItems"}) {
            const QList<QVariantList> before = jetRows(jet, table);
            const QList<QVariantList> after = sqliteRows(converted, table);
            QCOMPARE(after.size(), before.size());
            // Rows and columns are matched by position, which relies on both readers giving the
            // same row order and the same column order.
            for (int r = 0; r < before.size(); ++r) {
                for (int c = 0; c < before[r].size(); ++c) {
                    const QVariant& old = before[r][c];
                    const QVariant& now = after[r][c];
                    // Nulls must stay null. Dates are compared as short locale text. Money columns
                    // (Tools column 2, OrderItems column 8) and doubles are compared as numbers
                    // parsed from the old value's text. Everything else is compared as text.
                    if (old.isNull()) {
                        QVERIFY2(now.isNull(),
                                 qPrintable(QStringLiteral("%1 row %2 column %3").arg(table).arg(r).arg(c)));
                    } else if (old.typeId() == QMetaType::QDate || old.typeId() == QMetaType::QDateTime) {
                        QCOMPARE(now.toString(), shortDate(old));
                    } else if (const bool money = (table == "Tools" && c == 2) || (table == "OrderItems" && c == 8);
                               money || old.typeId() == QMetaType::Double) {
                        QCOMPARE(now.toDouble(), old.toString().toDouble());
                    } else {
                        QCOMPARE(now.toString(), old.toString());
                    }
                }
            }
        }
        // The lines of each order list keep their order, "ALLOCATED " comments their mark.
        const QList<QVariantList> lines = sqliteRows(converted, "OrderItems");
        // The first order line keeps its ID, its date as short locale text and its comment.
        QCOMPARE(lines.first().mid(0, 3), (QVariantList{"1001", shortDate(QDate(2026, 11, 2)), "next week"}));
        QVERIFY(std::any_of(lines.begin(), lines.end(),
                            [](const QVariantList& line) { return line[6].toString().startsWith("ALLOCATED "); }));
        const QList<QVariantList> tools = sqliteRows(converted, "Tools");
        // One known tool checks a non-ASCII description, an exact price and an empty column 4 that
        // stays null.
        const auto tap = std::find_if(tools.begin(), tools.end(),
                                      [](const QVariantList& tool) { return tool[0] == "TAP M6 1.00 HSS-E"; });
        QVERIFY(tap != tools.end());
        QCOMPARE(tap->at(1).toString(), QStringLiteral("Machine tap M6 × 1.00, spiral point"));
        QCOMPARE(tap->at(2).toDouble(), 9.5);
        QVERIFY(tap->at(4).isNull());

        // The stock history starts with every tool's figures as they came across.
        const QList<QVariantList> moves = sqliteRows(converted, "StockMoves");
        QCOMPARE(moves.size(), tools.size());
        for (int t = 0; t < tools.size(); ++t) {
            QCOMPARE(moves[t][3].toString(), QStringLiteral("brought across"));
            QCOMPARE(moves[t][4], tools[t][0]);
            QCOMPARE(moves[t][7].toDouble(), tools[t][3].toDouble());
            QCOMPARE(moves[t][8].toDouble(), tools[t][4].toDouble());
        }
    }

    // A file with tables the program does not know keeps their columns as they were, and still
    // gets the empty stores tables.
    void otherTablesKeepTheirOwnColumnsAndExactValues() {
        TestFolder folder;
        const QString jet = folder.copyTestData("jet/typesV2003.mdb");
        const QString converted = folder.filePath("types.sqlite");
        const Result<ConversionReport> report = convertJetFile(jet, converted);
        QVERIFY2(report.ok(), qPrintable(report.error()));
        const QList<QVariantList> kinds = sqliteRows(converted, "Kinds");
        QCOMPARE(kinds.size(), 3);
        // A character outside the basic plane must survive as text.
        QCOMPARE(kinds[0][1].toString(), QStringLiteral("drill \U0001F529 bit"));
        // These decimals have more digits than a double holds, so they are compared as text; any
        // trip through double would change them.
        QCOMPARE(kinds[0][4].toString(), QStringLiteral("900000000000000.1234"));
        QCOMPARE(kinds[0][5].toString(), QStringLiteral("-123456789012345.12345"));
        QCOMPARE(kinds[0][6].toString(), QStringLiteral("{0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}"));
        QCOMPARE(kinds[1][3].toDouble(), 0.7);
        QVERIFY(kinds[2][1].isNull());
        // Each value kept as the engine's kind of it: whole numbers as integers, numbers as reals, exact
        // decimals, GUIDs and dates as text, an empty memo as empty text, and NULL as NULL.
        const QList<QVariantList> storedAs =
            sqliteQuery(converted, "SELECT ID, Name, Note, Ratio, Price, Exact, Key, Taken FROM Kinds ORDER BY rowid");
        // Each value's kind name is joined with spaces, giving one line per row to compare.
        const auto kindsOf = [](const QVariantList& row) {
            QStringList named;
            for (const QVariant& value : row)
                named.append(fileKind(value));
            return named.join(u' ');
        };
        QCOMPARE(storedAs.size(), 3);
        QCOMPARE(kindsOf(storedAs[0]), QStringLiteral("integer text text real text text text text"));
        QCOMPARE(kindsOf(storedAs[1]), QStringLiteral("integer text text real text text null null"));
        QCOMPARE(storedAs[1][2].toString().size(), 0);
        // The third row is null everywhere but its ID and the two columns given as text.
        QCOMPARE(kindsOf(storedAs[2]), QStringLiteral("integer null null null null null text text"));
        QVERIFY(StoresDatabase::connection(converted).ok()); // with the four stores tables, empty
    }

    // A tool ID that differs from another only in letter case is refused by the new file. It is
    // left out, named in the report, and written to a file beside the converted one.
    void rowsTheNewFileRefusesAreWrittenBeside() {
        TestFolder folder;
        const QString jet = folder.copyTestData("jet/StoresJet4.mdb", "Old.mdb");
        makeCaseTwin(jet);
        const QString converted = folder.filePath("New.mdb");
        const Result<ConversionReport> report = convertJetFile(jet, converted);
        QVERIFY2(report.ok(), qPrintable(report.error()));
        QCOMPARE(report->refusedRows(), 1);
        // Tables come in name order, so the last is Tools.
        const ConvertedTable& tools = report->tables.last();
        QCOMPARE(tools.name, QStringLiteral("Tools"));
        QCOMPARE(tools.rows, 56);
        QCOMPARE(tools.refusedRows.size(), 1);
        // Compared without letter case, so the test holds whichever spelling of the twin is
        // refused.
        QVERIFY(tools.refusedRows.first().compare("DRILL 01.00 HSS", Qt::CaseInsensitive) == 0);
        QVERIFY(conversionReportText(*report).contains("Tools: 56 rows, 1 refused: " + tools.refusedRows.first()));
        QVERIFY(conversionReportText(*report).contains(QDir::toNativeSeparators(report->refusedRowsFile)));
        QCOMPARE(QFileInfo(report->refusedRowsFile).absolutePath(), QFileInfo(converted).absolutePath());
        const QString csv = QString::fromUtf8(fileBytes(report->refusedRowsFile));
        // The refused-rows file names the table and the refused ID.
        QVERIFY2(csv.contains("Tools,") && csv.contains("01.00 ", Qt::CaseInsensitive), qPrintable(csv));
        QCOMPARE(sqliteRows(converted, "Tools").size(), 56);
    }

    void cancelledOrFailedConversionLeavesEverythingAsItWas_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancelled at the first table") << "cancel first";
        QTest::newRow("cancelled at the last table") << "cancel last";
        QTest::newRow("reader crashes on a table") << "crash";
        QTest::newRow("encrypted file") << "encrypted";
    }
    // Each way of stopping must leave the file's bytes and the folder listing as they were: no
    // backup, no temporary file, no output.
    void cancelledOrFailedConversionLeavesEverythingAsItWas() {
        QFETCH(QString, how);
        TestFolder folder;
        const QString path = how == "encrypted" ? folder.copyTestData("jet/office-agile-4.2.accdb", "Stores.mdb")
                                                : folder.copyTestData("jet/StoresJet4.mdb", "Stores.mdb");
        if (how == "crash") {
            // Lists the tables as the real reader does, then dies on the first table.
            folder.write("reader.sh",
                         QStringLiteral("#!/bin/sh\n[ \"$2\" = tables ] && exec '%1' \"$@\"\nkill -SEGV $$\n")
                             .arg(Jet::workerProgram())
                             .toUtf8());
            // Only the owner may read, write and run the script, enough for it to be started as
            // the worker.
            QFile::setPermissions(folder.filePath("reader.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            Jet::setWorkerProgram(folder.filePath("reader.sh"));
        }
        const QByteArray before = fileBytes(path);
        const QStringList listing = folderListing(folder.path());
        // The callback returns false to cancel: "cancel first" on its first call, "cancel last"
        // only when it reaches Tools, the last table by name.
        const auto progress = [&](const QString& table, qint64, qint64) {
            return !(how == "cancel first" || (how == "cancel last" && table == "Tools"));
        };
        const Result<ConversionReport> report =
            convertJetInPlace(path, QDateTime(QDate(2026, 3, 14), QTime(14, 5, 9)), progress);
        // A cancel is a successful result marked cancelled; a crash or an encrypted file is a
        // failure whose message names the file.
        if (how.startsWith("cancel")) {
            QVERIFY2(report.ok(), qPrintable(report.error()));
            QVERIFY(report->cancelled);
        } else {
            QVERIFY(!report.ok());
            QVERIFY2(report.error().contains(path), qPrintable(report.error()));
        }
        QCOMPARE(fileBytes(path), before);
        QCOMPARE(folderListing(folder.path()), listing);
    }

    void inPlaceKeepsTheOldFileAsBackup() {
        TestFolder folder;
        const QString path = folder.copyTestData("jet/StoresJet4.mdb", "Stores.mdb");
        const QByteArray before = fileBytes(path);
        const QDateTime when(QDate(2026, 3, 14), QTime(14, 5, 9));
        // The backup name is the file's stem, "-jet-", then the date and time. For example,
        // 2026-03-14 14:05:09 gives Stores-jet-20260314-140509.mdb.
        QCOMPARE(jetBackupPath(path, when), folder.filePath("Stores-jet-20260314-140509.mdb"));
        const Result<ConversionReport> report = convertJetInPlace(path, when);
        QVERIFY2(report.ok(), qPrintable(report.error()));
        QCOMPARE(report->backupFile, folder.filePath("Stores-jet-20260314-140509.mdb"));
        QCOMPARE(fileBytes(report->backupFile), before);
        // The path now holds the SQLite stores file, and the Jet original lives only in the
        // backup.
        QVERIFY(!StoresDatabase::isJetFile(path));
        QVERIFY(StoresDatabase::connection(path).ok());
        QCOMPARE(sqliteRows(path, "Tools").size(), 57);
        (void)StoresDatabase::closeFile(path);

        // A second conversion in the same second never writes over the first backup.
        QFile::remove(path);
        // The Jet file is put back and converted again at the same time, so the backup name it
        // wants already exists.
        QVERIFY(QFile::copy(report->backupFile, path));
        const Result<ConversionReport> again = convertJetInPlace(path, when);
        QVERIFY(!again.ok());
        QVERIFY2(again.error().contains("exists"), qPrintable(again.error()));
        QCOMPARE(fileBytes(report->backupFile), before);
    }

    // A zeroed data page makes the library skip its rows without a word: the table definition's row
    // count shows them missing, and nothing is converted.
    void damagedPageRefusesTheConversion_data() {
        // Each row gives a page to zero and the count line the failure must quote.
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("counts");
        QTest::newRow("order lines") << 43 << "OrderItems: 22 rows read of 55 recorded";
        QTest::newRow("tools") << 40 << "Tools: 32 rows read of 57 recorded";
    }
    void damagedPageRefusesTheConversion() {
        QFETCH(int, page);
        QFETCH(QString, counts);
        TestFolder folder;
        const QString path = withPageZeroed(folder, page, "Stores.mdb");
        const QByteArray before = fileBytes(path);
        const QStringList listing = folderListing(folder.path());
        // In place, the conversion fails and names the file, and the folder stays as it was.
        const Result<ConversionReport> report = convertJetInPlace(path, QDateTime(QDate(2026, 3, 14), QTime(14, 5, 9)));
        QVERIFY(!report.ok());
        QVERIFY2(report.error().contains(counts) && report.error().contains(path), qPrintable(report.error()));
        QCOMPARE(fileBytes(path), before);
        QCOMPARE(folderListing(folder.path()), listing);

        // From the command line the same damage gives a non-zero exit, the counts on standard
        // error and no output file.
        QProcess program;
        program.start(programPath(), {"--convert-jet", path, folder.filePath("New.mdb")});
        QVERIFY(program.waitForFinished(60000));
        QVERIFY(program.exitCode() != 0);
        QVERIFY(QString::fromLocal8Bit(program.readAllStandardError()).contains(counts));
        QVERIFY(!QFile::exists(folder.filePath("New.mdb")));
        QCOMPARE(folderListing(folder.path()), listing);
    }

    // A conversion killed half way leaves its temporary files; they are removed at the next conversion to
    // the same file, never while a running conversion holds them, and files of other names stay.
    void killedConversionLeavesNothingForLong_data() {
        // atStart chooses whether the program's start, rather than the next conversion, clears the
        // leftovers.
        QTest::addColumn<bool>("atStart");
        QTest::newRow("cleared by the next conversion") << false;
        QTest::newRow("cleared by the next start") << true;
    }
    void killedConversionLeavesNothingForLong() {
        QFETCH(bool, atStart);
        TestFolder folder;
        const QString jet = folder.copyTestData("jet/StoresJet4.mdb", "Old.mdb");
        const QString target = folder.filePath("New.mdb");
        // The script sleeps 20 seconds when asked for the OrderItems table and passes every other
        // call to the real reader, so the conversion stalls mid-way with its temporary file in
        // place.
        folder.write("reader.sh", QStringLiteral("#!/bin/sh\n[ \"$2\" = table ] && [ \"$4\" = OrderItems ] && "
                                                 "exec sleep 20\nexec '%1' \"$@\"\n")
                                      .arg(Jet::workerProgram())
                                      .toUtf8());
        QFile::setPermissions(folder.filePath("reader.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // These two files must outlive the clearing: one has a suffix that is not six word
        // characters, the other belongs to another target.
        folder.write("New.mdb.converting-notes.txt", "kept");
        folder.write("Other.mdb.converting-AbCd12", "kept");
        const QStringList before = folderListing(folder.path());
        const auto leftovers = [&] {
            // Leftovers are exactly New.mdb.converting- followed by six word characters.
            return folderListing(folder.path()).filter(QRegularExpression("^New\\.mdb\\.converting-\\w{6}$"));
        };

        QProcess conversion;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The variable reaches only the child process, which then uses the stalling script as its
        // reader.
        environment.insert("MARROWICK_JET_WORKER", folder.filePath("reader.sh"));
        conversion.setProcessEnvironment(environment);
        conversion.start(programPath(), {"--convert-jet", jet, target});
        // Waits up to 20 seconds for the running conversion to create its temporary file.
        QTRY_VERIFY_WITH_TIMEOUT(!leftovers().isEmpty(), 20000);
        // The count of files removed is 0 while a running conversion holds them.
        QCOMPARE(removeStaleConversionFiles(target), 0); // still held
        QVERIFY(!leftovers().isEmpty());
        conversion.kill();
        QVERIFY(conversion.waitForFinished(10000));
        QVERIFY(!leftovers().isEmpty());

        if (atStart) {
            // StoresPos.ini names New.mdb as the stores file, so preparing the start looks at its
            // leftovers and clears them.
            folder.write("StoresPos.ini", "New.mdb\r\n");
            QVERIFY(prepareStart(folder.context().folder()).ok());
            QVERIFY(leftovers().isEmpty());
        }
        // The next conversion (clears them away and) completes.
        const Result<ConversionReport> report = convertJetFile(jet, target);
        QVERIFY2(report.ok(), qPrintable(report.error()));
        // The only change to the folder is the converted file; every leftover is gone and the two
        // decoys stay.
        QStringList expected = before + QStringList{"New.mdb"};
        expected.sort();
        QCOMPARE(folderListing(folder.path()), expected); // nothing else
        QCOMPARE(removeStaleConversionFiles(target), 0);
    }

    // Standard output repeats the report text with a closing newline, and a failed run writes to
    // standard error and exits non-zero.
    void commandLineConversion() {
        TestFolder folder;
        const QString jet = folder.copyTestData("jet/StoresJet4.mdb", "Old.mdb");
        const QString converted = folder.filePath("New.mdb");
        QProcess program;
        // Told nothing, the program finds its Jet reader beside it.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With the variable removed, the child has no worker path given.
        environment.remove("MARROWICK_JET_WORKER");
        program.setProcessEnvironment(environment);
        program.start(programPath(), {"--convert-jet", jet, converted});
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardOutput()),
                 QStringLiteral("IDFormat: 6 rows\nOrderItems: 55 rows\nSupplier: 30 rows\nTools: 57 rows\n"));
        const QByteArray written = fileBytes(converted);

        // NEW exists now: refused, and left as it is.
        program.start(programPath(), {"--convert-jet", jet, converted});
        QVERIFY(program.waitForFinished(60000));
        QVERIFY(program.exitCode() != 0);
        QVERIFY(QString::fromLocal8Bit(program.readAllStandardError()).contains("exists"));
        QCOMPARE(fileBytes(converted), written);

        // A missing source is named on standard error, and no target file is created.
        program.start(programPath(),
                      {"--convert-jet", folder.filePath("missing.mdb"), folder.filePath("x.mdb")});
        QVERIFY(program.waitForFinished(60000));
        QVERIFY(program.exitCode() != 0);
        QVERIFY(QString::fromLocal8Bit(program.readAllStandardError()).contains("missing.mdb"));
        QVERIFY(!QFile::exists(folder.filePath("x.mdb")));
    }
};

// The tests need no GUI application object.
QTEST_GUILESS_MAIN(TestJetConversion)
#include "TestJetConversion.moc"
