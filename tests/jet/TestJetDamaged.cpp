#include "jet/JetReader.h"
#include "jet/JetWorker.h"
#include "support/TestFolder.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

QByteArray testData(const QString& relative) {
    QFile file(testDataPath(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads every table of the file to its end; returns the first error, or an empty text.
QString readEverything(const QString& path) {
    const Result<QStringList> tables = Jet::userTables(path);
    if (!tables)
        return tables.error();
    for (const QString& table : *tables) {
        auto reader = Jet::TableReader::open(path, table);
        if (!reader)
            return reader.error();
        while ((*reader)->next()) {
        }
        if (!(*reader)->status())
            return (*reader)->status().error();
    }
    return QString();
}

} // namespace

// The Jet library loops for ever or crashes on some damaged files; the program must answer anyway.
class TestJetDamaged : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        Jet::WorkerLimits limits;
        limits.silenceMs = 2000;
        limits.outputBytes = 1 << 20;
        limits.errorBytes = 64 * 1024;
        Jet::setWorkerLimits(limits);
    }
    void cleanup() {
        Jet::setWorkerProgram(QString());
        Jet::setWorkerLimits(Jet::WorkerLimits());
    }

    // A reader that misbehaves as the library does on a damaged file: each becomes a message naming the file.
    void misbehavingReader_data() {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("message");
        QTest::newRow("hangs") << QByteArray("exec sleep 60") << "no answer within 2 seconds";
        QTest::newRow("endless error messages")
            << QByteArray("while :; do echo 'Unknown record type 0x3f' >&2; done") << "error messages without end";
        QTest::newRow("crashes") << QByteArray("kill -SEGV $$") << "stopped with signal 11";
        QTest::newRow("endless output") << QByteArray("exec yes") << "more data than the file can hold";
        QTest::newRow("stops half way") << QByteArray("printf '\\020\\000\\000\\000R'") << "stopped before its answer";
    }
    void misbehavingReader() {
        QFETCH(QByteArray, script);
        QFETCH(QString, message);
        TestFolder folder;
        const QString path = folder.copyTestData("jet/StoresJet4.mdb");
        folder.write("reader.sh", "#!/bin/sh\n" + script + "\n");
        QFile::setPermissions(folder.filePath("reader.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Jet::setWorkerProgram(folder.filePath("reader.sh"));

        const Result<QStringList> tables = Jet::userTables(path);
        QVERIFY(!tables.ok());
        QVERIFY2(tables.error().contains(message), qPrintable(tables.error()));
        QVERIFY(tables.error().contains(path));
        const auto reader = Jet::TableReader::open(path, "Tools");
        QVERIFY(!reader.ok());
        QVERIFY2(reader.error().contains(message), qPrintable(reader.error()));
        QCOMPARE(folder.read("StoresJet4.mdb"), testData("jet/StoresJet4.mdb"));
    }

    // Files with a few bytes changed at random: every one gives its rows or a message naming the file,
    // within the reader's limits (a reader that never answers would stop this test).
    void mutatedFilesAlwaysGiveAnAnswer_data() {
        QTest::addColumn<QString>("file");
        for (const char* file : {"StoresJet4.mdb", "testV1997.mdb", "typesV2003.mdb", "longtext.accdb"})
            QTest::newRow(file) << file;
    }
    void mutatedFilesAlwaysGiveAnAnswer() {
        QFETCH(QString, file);
        TestFolder folder;
        const QByteArray original = testData("jet/" + file);
        QVERIFY(original.size() > 8192);
        const int rounds = qEnvironmentVariableIntValue("MARROWICK_FUZZ_ROUNDS") > 0
                               ? qEnvironmentVariableIntValue("MARROWICK_FUZZ_ROUNDS")
                               : 12;
        QRandomGenerator random(static_cast<quint32>(qHash(file)));
        const int pageSize = original.mid(0x14, 1) == QByteArray(1, '\0') ? 2048 : 4096;
        int failures = 0;
        for (int round = 0; round < rounds; ++round) {
            QByteArray damaged = original;
            // The catalog and the table definitions sit in the first pages: damage there most often.
            const int pages = static_cast<int>(damaged.size() / pageSize);
            const int page = random.bounded(100) < 60 ? random.bounded(std::min(pages, 8)) : random.bounded(pages);
            const int changes = 1 + random.bounded(4);
            for (int i = 0; i < changes; ++i) {
                const qsizetype at = static_cast<qsizetype>(page) * pageSize + random.bounded(pageSize);
                damaged[at] = static_cast<char>(random.bounded(256));
            }
            const QString name = QStringLiteral("damaged-%1").arg(round) + file.mid(file.lastIndexOf('.'));
            folder.write(name, damaged);
            const QString error = readEverything(folder.filePath(name));
            if (!error.isEmpty()) {
                ++failures;
                QVERIFY2(error.contains(folder.filePath(name)), qPrintable(error));
            }
        }
        qInfo("%d of %d damaged copies of %s gave a message", failures, rounds, qPrintable(file));
    }
};

QTEST_GUILESS_MAIN(TestJetDamaged)
#include "TestJetDamaged.moc"
