// A session killed while writing leaves every file old or new and the stores database consistent.

#include "DbTestSupport.h"
#include "InterruptedWrites.h"

#include "db/StoresDatabase.h"
#include "settings/SettingsFile.h"
#include "support/TestFolder.h"
#include "utilities/HelpText.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

using namespace Marrowick;
using namespace Marrowick::Testing;
using namespace Marrowick::Testing::InterruptedWrites;

namespace {

// The round whose content the file holds whole, or -1 when it holds anything else.
qint64 wholeRound(const QByteArray& bytes, const QString& firstLinePattern,
                  const std::function<QByteArray(qint64)>& contentOf) {
    // Only the first 200 bytes are searched for the round number; the round's whole content is
    // then rebuilt and compared byte for byte. For example, "ORDER-1000003\r\n" gives n = 1000003,
    // which counts only if the file equals encodeLines(orderLines(1000003)); a file cut short, or
    // one mixing two rounds, gives -1.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^") + firstLinePattern).match(QString::fromUtf8(bytes.left(200)));
    if (!match.hasMatch())
        return -1;
    const qint64 n = match.captured(1).toLongLong();
    return bytes == contentOf(n) ? n : -1;
}

} // namespace

class TestInterruptedWrites : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyFileOldOrNewAfterAKill() {
        TestFolder folder;
        const QString database = folder.filePath("Stores.mdb");
        QStringList tools;
        for (int i = 0; i < ToolCount; ++i)
            tools.append(QStringLiteral("INSERT INTO Tools (PartRef, Description, Quantity) VALUES ('T%1', '%2', %3)")
                             .arg(i)
                             .arg(QString(500, QLatin1Char('d')))
                             .arg(QuantityEach));
        // Forty tools with 100 each, so every consistent state has Quantity summing to 4000, since
        // each booking moves one unit between two tools.
        rawExec(database, tools);

        // A fixed seed gives the same kill delays on every run.
        QRandomGenerator random(20260314);
        int journalsLeft = 0;
        qint64 lastRound = -1;
        for (int kill = 0; kill < 12; ++kill) {
            // Each writer starts a million rounds above the last one (1000000, 2000000, ...), so
            // its rounds exceed any earlier writer's, and the check against lastRound holds across
            // kills.
            const qint64 firstRound = (kill + 1) * qint64(1000000);
            QProcess writer;
            writer.start(QStringLiteral(MARROWICK_INTERRUPTED_WRITER), {folder.path(), QString::number(firstRound)});
            QVERIFY(writer.waitForStarted());
            QByteArray output;
            // The writer prints "writing" after its cursor is open and before its loop, so the
            // random delay counts from the start of the writing.
            while (!output.contains("writing") && writer.waitForReadyRead(10000))
                output += writer.readAllStandardOutput();
            QVERIFY2(output.contains("writing"), writer.readAllStandardError().constData());
            QThread::msleep(random.bounded(20, 400));
            QCOMPARE(writer.state(), QProcess::Running); // it writes until it is killed
            writer.kill();
            QVERIFY(writer.waitForFinished(5000));

            const qint64 order = wholeRound(folder.read("CurrentOrder.ini"), QStringLiteral("ORDER-(\\d+)\r\n"),
                                            [](qint64 n) { return SettingsFile::encodeLines(orderLines(n)); });
            const qint64 heading =
                wholeRound(folder.read("HeadingAddress.ini"), QStringLiteral("Heading (\\d+) line 1 "),
                           [](qint64 n) { return SettingsFile::encodeLines(headingLines(n)); });
            const qint64 help = wholeRound(folder.read("MarrowickHelp.txt"), QStringLiteral("Help (\\d+)\r\n"),
                                           [](qint64 n) { return HelpText::fileBytes(helpText(n)); });
            // The files are written in this order, each whole before the next.
            QVERIFY2(order >= 0, folder.read("CurrentOrder.ini").left(100).constData());
            QVERIFY2(heading >= 0, folder.read("HeadingAddress.ini").left(100).constData());
            QVERIFY2(help >= 0, folder.read("MarrowickHelp.txt").left(100).constData());
            // Order, heading and help are written in that order in each round, so a later file can
            // only hold the same round or an earlier one, and help never goes back behind the
            // previous kill's help.
            QVERIFY(order >= heading && heading >= help && help >= lastRound);
            lastRound = help;

            // The next opening rolls back what the killed writer left half-done.
            if (QFileInfo::exists(database + "-journal"))
                ++journalsLeft;
            // Opening through the program's own connection is what rolls back a hot journal; the
            // checks then read through a separate connection.
            const Result<QSqlDatabase> opened = StoresDatabase::connection(database);
            QVERIFY2(opened, qPrintable(opened.error()));
            QCOMPARE(rawLines(database, "PRAGMA integrity_check"), QStringList{"ok"});
            // The sum prints with ".0", as in "40 4000.0", so any half-moved unit shows as a
            // changed total.
            QCOMPARE(rawLines(database, "SELECT count(*) || ' ' || sum(Quantity) FROM Tools"),
                     QStringList{QStringLiteral("%1 %2.0").arg(ToolCount).arg(ToolCount * QuantityEach)});
            QVERIFY(StoresDatabase::closeFile(database));
        }
        // Above zero shows that some writer's whole round was found, not only the seed state.
        QVERIFY(lastRound > 0);
        qInfo("%d of the kills left a journal; %s", journalsLeft,
              qPrintable(QDir(folder.path()).entryList(QDir::Files).join(' ')));
    }
};

QTEST_GUILESS_MAIN(TestInterruptedWrites)
#include "TestInterruptedWrites.moc"
