/*
 * Tests for stock counts: starting a count over all tools or a filtered set, entering figures,
 * previewing and posting adjustments, refusals, cancel, export and the printed sheet. The helpers
 * write straight into the database so that each case can tell a story in minutes around a count
 * that starts at 10:00. They set the count's start time, the counting times and other windows'
 * bookings, then read back the tool figures and the count's moves. Most tests need a running
 * server and are skipped without one; the sheet test is the reverse and runs only without it.
 */
#include "support/TestServer.h"
#include "support/WindowFixture.h"

#include "app/QtServices.h"
#include "counting/StockCounts.h"
#include "db/NumberText.h"
#include "db/StoresDatabase.h"
#include "history/StockMovesModel.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

// The times of a count's story: the count starts at 10:00, every move and every counting is so many
// minutes after (or before) it.
QString at(int minutes) {
    // Every story runs on one fixed day in UTC, so minute offsets compare as plain ISO text in the
    // database; at(-5) is 09:55, at(20) is 10:20.
    return QDateTime(QDate(2099, 1, 1), QTime(10, 0), QTimeZone::utc())
        .addSecs(minutes * 60)
        .toString(Qt::ISODateWithMs);
}

// An empty filter takes every tool. An error or a refusal ends the whole test run at once, because
// every later step depends on the count being open.
qint64 startCount(const WindowFixture& fixture, const QString& filter = QString(),
                  StockCounts::FilterBy by = StockCounts::FilterBy::ToolId) {
    const Result<StockCounts::Started> started = StockCounts::start(fixture.databasePath, filter, by);
    if (!started)
        qFatal("starting the count failed: %s", qPrintable(started.error()));
    if (!started->refusal.isEmpty())
        qFatal("starting the count was refused: %s", qPrintable(started->refusal));
    return started->countId;
}

// The count started at 10:00 in the story's time.
void startedAtTen(const WindowFixture& fixture, qint64 countId) {
    // StartedAt is overwritten after the start so that booked moves at at(minute) fall before, at
    // or after the start exactly as the case intends.
    fixture.exec(QStringLiteral("UPDATE StockCounts SET StartedAt = ? WHERE CountId = ?"), {at(0), countId});
}

// Writes the line directly rather than through enterCounted, so CountedAt can be set to a story
// minute instead of the clock's time.
void counted(const WindowFixture& fixture, qint64 countId, const QString& partRef, double figure, int minute) {
    fixture.exec(
        QStringLiteral("UPDATE StockCountLines SET Counted = ?, CountedAt = ? WHERE CountId = ? AND PartRef = ?"),
        {figure, at(minute), countId, partRef});
}

// A booking another window made: the move in the history and the tool's Quantity changed by as much.
void booked(const WindowFixture& fixture, const QString& partRef, int minute, double change, bool changesTool = true) {
    // The move goes into the history first; with changesTool false only the history row is
    // written, as for a move that Expected already holds.
    fixture.exec(QStringLiteral("INSERT INTO StockMoves (MovedAt, MovedBy, Kind, PartRef, QuantityChange) "
                                "VALUES (?, 'keeper', 'typed', ?, ?)"),
                 {at(minute), partRef, change});
    if (!changesTool)
        return;
    // Written as a booking writes it: the sum kept to the digits figures are written with.
    const QString now =
        fixture
            .rows(QStringLiteral("SELECT \"Quantity\" FROM \"Tools\" WHERE \"PartRef\" = '%1'").arg(partRef.toUpper()))
            .value(0);
    // The tool row is matched in upper case, so a lower-case ref in the history still changes the
    // upper-case tool; the tools booked here are all stored in upper case.
    fixture.exec(QStringLiteral("UPDATE \"Tools\" SET \"Quantity\" = ? WHERE \"PartRef\" = ?"),
                 {NumberText::asWritten(now.toDouble() + change), partRef.toUpper()});
}

// Gives "Quantity|AllocatedQty" for the tool, with an empty field for a null; "3|" is a Quantity
// of 3 and no allocation.
QString figures(const WindowFixture& fixture, const QString& partRef) {
    const QStringList rows = fixture.rows(
        QStringLiteral("SELECT \"Quantity\", \"AllocatedQty\" FROM \"Tools\" WHERE \"PartRef\" = '%1'").arg(partRef));
    return rows.value(0);
}

// Only a failed call is fatal. A refusal comes back in the result so that the caller can check its
// text.
StockCounts::Posted posted(const WindowFixture& fixture, qint64 countId, bool uncountedAsZero = false) {
    const Result<StockCounts::Posted> done = StockCounts::post(fixture.databasePath, countId, uncountedAsZero);
    if (!done)
        qFatal("posting failed: %s", qPrintable(done.error()));
    return *done;
}

// Only the moves a post wrote (Kind 'count'), in the order they were written, one
// "ref|change|note" per move joined by ';'; empty when the post wrote none.
QString countMoves(const WindowFixture& fixture) {
    return fixture
        .rows(QStringLiteral("SELECT PartRef, QuantityChange, Note FROM StockMoves WHERE Kind = 'count' "
                             "ORDER BY MoveId"))
        .join(QLatin1Char(';'));
}

} // namespace

class TestStockCounts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs init before every test function, so each one is skipped on its own when there is
    // no server.
    void init() { MARROWICK_SKIP_WITHOUT_SERVER(); }

    // The adjustment is Counted less what the tool had when it was counted: Expected plus its moves after the
    // start and up to the counting. Bookings before, during and after the counting are all kept.
    void adjustmentKeepsTheBookings_data() {
        // Expected is DRILL 6's Quantity when the count starts. Counted is the figure typed at
        // minute countedAt, and adjustment is the change the post must book. Quantity is the
        // tool's figure after the post.
        QTest::addColumn<double>("expected");
        QTest::addColumn<QString>("moves"); // minute:change:tool, the tool's Quantity changed for minutes > 0
        QTest::addColumn<double>("counted");
        QTest::addColumn<int>("countedAt");
        QTest::addColumn<double>("adjustment");
        QTest::addColumn<QString>("quantity");

        // Worked case: at 10:20 the tool had 10 + 5 = 15, so 14 counted gives -1. The -2 at 10:30
        // still stands: 10 + 5 - 2 - 1 = 12.
        QTest::newRow("receipt during, line after")
            << 10.0 << "5:5:DRILL 6,30:-2:DRILL 6" << 14.0 << 20 << -1.0 << "12";
        QTest::newRow("found as expected") << 10.0 << "" << 10.0 << 20 << 0.0 << "10";
        QTest::newRow("short, nothing moved") << 10.0 << "" << 7.0 << 20 << -3.0 << "7";
        // A move at or before the start changes only the history, because the loop books the tool
        // just for minutes above 0; Expected already holds it, so 8 - 10 = -2.
        QTest::newRow("before the start: in Expected") << 10.0 << "-1:3:DRILL 6" << 8.0 << 20 << -2.0 << "8";
        QTest::newRow("at the start: in Expected") << 10.0 << "0:3:DRILL 6" << 8.0 << 20 << -2.0 << "8";
        // A move at the very minute of the counting counts as before it: 10 + 4 = 14 was there, so
        // 14 counted needs no adjustment.
        QTest::newRow("at the counting: before it") << 10.0 << "20:4:DRILL 6" << 14.0 << 20 << 0.0 << "14";
        QTest::newRow("after the counting: kept") << 10.0 << "21:4:DRILL 6" << 10.0 << 20 << 0.0 << "14";
        QTest::newRow("another tool's moves") << 10.0 << "5:7:TAP M6" << 9.0 << 20 << -1.0 << "9";
        QTest::newRow("history in another letter case") << 10.0 << "5:2:drill 6" << 12.0 << 20 << 0.0 << "12";
        QTest::newRow("fractions as written") << 0.1 << "5:0.2:DRILL 6" << 0.3 << 20 << 0.0 << "0.3";
        // At 10:20 the tool had 20 - 3 - 4 + 6 = 19, so 18 gives -1. The later -5 leaves 14, and
        // the post makes it 13; the move at -5 is before the start.
        QTest::newRow("several of each") << 20.0 << "-5:1:DRILL 6,1:-3:DRILL 6,2:-4:DRILL 6,15:6:DRILL 6,40:-5:DRILL 6"
                                         << 18.0 << 20 << -1.0 << "13";
        // At the counting the tool had 0, so finding 2 books +2 and leaves 2.
        QTest::newRow("found more") << 3.0 << "10:-3:DRILL 6" << 2.0 << 20 << 2.0 << "2";
    }
    // Each case seeds DRILL 6 with Allocated 4 and TAP M6 with 7 and 0. It replays the moves,
    // counts only the drill, previews the adjustment and then posts it.
    void adjustmentKeepsTheBookings() {
        QFETCH(double, expected);
        QFETCH(QString, moves);
        QFETCH(double, counted);
        QFETCH(int, countedAt);
        QFETCH(double, adjustment);
        QFETCH(QString, quantity);
        WindowFixture fixture;
        fixture.addTool(QStringLiteral("DRILL 6"), QStringLiteral("Drill"), QVariant(), expected, 4);
        fixture.addTool(QStringLiteral("TAP M6"), QStringLiteral("Tap"), QVariant(), 7, 0);
        const qint64 countId = startCount(fixture);
        startedAtTen(fixture, countId);
        for (const QString& move : moves.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QStringList parts = move.split(QLatin1Char(':'));
            // Only moves after the start on the drill, in any letter case, change the tool; moves
            // on the tap and moves at or before the start go into the history alone.
            booked(fixture, parts.at(2), parts.at(0).toInt(), parts.at(1).toDouble(),
                   parts.at(0).toInt() > 0 && parts.at(2).compare(QStringLiteral("DRILL 6"), Qt::CaseInsensitive) == 0);
        }
        ::counted(fixture, countId, QStringLiteral("DRILL 6"), counted, countedAt);

        const Result<QList<StockCounts::Adjusted>> preview = StockCounts::adjustments(fixture.databasePath, countId);
        QVERIFY2(preview.ok(), qPrintable(preview.error()));
        // Both lines have no bin, so DRILL 6 sorts ahead of TAP M6 by tool ID and is the first
        // line.
        QCOMPARE(preview->first().line.partRef, QStringLiteral("DRILL 6"));
        QCOMPARE(*preview->first().adjustment, adjustment);

        const StockCounts::Posted done = posted(fixture, countId);
        QVERIFY2(done.refusal.isEmpty(), qPrintable(done.refusal));
        // A zero adjustment writes no move at all.
        QCOMPARE(done.moves, adjustment != 0 ? 1 : 0);
        QCOMPARE(done.leftUncounted, 1); // the tap, not counted, is left as it is
        // The post changes only Quantity; the allocated 4 is kept.
        QCOMPARE(figures(fixture, QStringLiteral("DRILL 6")), quantity + QStringLiteral("|4"));
        QCOMPARE(figures(fixture, QStringLiteral("TAP M6")), QStringLiteral("7|0"));
        const QString note = StockCounts::moveNote(countId);
        QCOMPARE(countMoves(fixture),
                 adjustment != 0 ? QStringLiteral("DRILL 6|%1|%2").arg(adjustment).arg(note) : QString());
        // The line names the move that booked it; a line needing none names no move.
        QCOMPARE(fixture.rows(QStringLiteral("SELECT l.MoveId = m.MoveId FROM StockCountLines l JOIN StockMoves m ON "
                                             "m.Kind = 'count' WHERE l.PartRef = 'DRILL 6'")),
                 adjustment != 0 ? QStringList{QStringLiteral("1")} : QStringList());
        // The count is marked posted whether it wrote a move or not.
        QCOMPARE(fixture.rows(QStringLiteral("SELECT State FROM StockCounts")), QStringList{QStringLiteral("posted")});
    }

    // A count takes every tool, or those whose ID or bin starts with the text, letter case aside and its
    // wildcards as plain characters; its lines are sorted by bin, then tool ID.
    void startTakesTheToolsChosen() {
        // DR%LL and D_X carry SQL LIKE wildcards, so the filter cases can show them matched as
        // plain characters.
        WindowFixture fixture;
        for (const char* id : {"DRILL 6", "drill 8", "TAP M6", "DR%LL", "D_X"})
            fixture.addTool(QString::fromLatin1(id), QString(), QVariant(), 2);
        // setBin finds the tool whatever the letter case of the ID it is given, and binOf gives
        // back the bin as it was typed.
        QVERIFY(StockCounts::setBin(fixture.databasePath, QStringLiteral("tap m6"), QStringLiteral("A-01")).ok());
        QVERIFY(StockCounts::setBin(fixture.databasePath, QStringLiteral("DRILL 6"), QStringLiteral("B-02")).ok());
        QVERIFY(StockCounts::setBin(fixture.databasePath, QStringLiteral("DRILL 8"), QStringLiteral("a-02")).ok());
        QCOMPARE(*StockCounts::binOf(fixture.databasePath, QStringLiteral("Drill 8")), QStringLiteral("a-02"));

        const auto linesOf = [&](qint64 countId) {
            QStringList ids;
            const Result<QList<StockCounts::Line>> lines = StockCounts::lines(fixture.databasePath, countId);
            if (!lines)
                qFatal("%s", qPrintable(lines.error()));
            for (const StockCounts::Line& line : *lines)
                ids << line.bin + QLatin1Char('/') + line.partRef;
            return ids;
        };
        // The empty bins sort first, then A-01, a-02 and B-02, which puts letter case aside in the
        // bin order as well.
        const struct {
            QString filter;
            StockCounts::FilterBy by;
            QStringList lines;
        } cases[] = {
            {QString(),
             StockCounts::FilterBy::ToolId,
             {"/D_X", "/DR%LL", "A-01/TAP M6", "a-02/drill 8", "B-02/DRILL 6"}},
            {"dri", StockCounts::FilterBy::ToolId, {"a-02/drill 8", "B-02/DRILL 6"}},
            {"DR%", StockCounts::FilterBy::ToolId, {"/DR%LL"}},
            {"D_", StockCounts::FilterBy::ToolId, {"/D_X"}},
            {"a-0", StockCounts::FilterBy::Bin, {"A-01/TAP M6", "a-02/drill 8"}},
        };
        // Each count is cancelled once checked, because a second count while one is open would be
        // refused; cancel gives an empty text when it succeeds.
        for (const auto& one : cases) {
            const qint64 countId = startCount(fixture, one.filter, one.by);
            QCOMPARE(linesOf(countId), one.lines);
            QCOMPARE(*StockCounts::cancel(fixture.databasePath, countId), QString());
        }
        // Nothing matches: nothing is started.
        const Result<StockCounts::Started> none =
            StockCounts::start(fixture.databasePath, QStringLiteral("ZZ"), StockCounts::FilterBy::Bin);
        // Matching nothing is a refusal in the result, not an error, and no count is left open.
        QVERIFY(none.ok());
        QVERIFY(none->refusal.contains(QStringLiteral("nothing to count")));
        QVERIFY(!StockCounts::openCount(fixture.databasePath)->has_value());
        // A bin set while a count is open moves its line there too.
        const qint64 countId = startCount(fixture);
        QVERIFY(StockCounts::setBin(fixture.databasePath, QStringLiteral("D_X"), QStringLiteral("Z-9")).ok());
        // Z-9 sorts after every other bin, so D_X's line is now the last.
        QCOMPARE(linesOf(countId).last(), QStringLiteral("Z-9/D_X"));
    }

    // What is refused is refused whole, with nothing written: a second count while one is open, a count typed
    // for a tool not in the count, a post that would make a Quantity negative, a post or a count after the
    // count was posted or cancelled.
    void refusals() {
        // The drill carries Allocated 1 so that the refused post can be seen to leave that figure
        // untouched too.
        WindowFixture fixture;
        fixture.addTool(QStringLiteral("DRILL 6"), QString(), QVariant(), 5, 1);
        fixture.addTool(QStringLiteral("TAP M6"), QString(), QVariant(), 3);
        fixture.addTool(QStringLiteral("REAMER"), QString(), QVariant(), 2);
        const qint64 countId = startCount(fixture);
        startedAtTen(fixture, countId);

        const Result<StockCounts::Started> second =
            StockCounts::start(fixture.databasePath, QString(), StockCounts::FilterBy::ToolId);
        // Entering a line that is not in the count is refused, and so is a negative figure.
        QVERIFY(second->refusal.contains(QStringLiteral("is open")));
        QVERIFY(StockCounts::enterCounted(fixture.databasePath, countId, QStringLiteral("NOPE"), 1)
                    ->contains(QStringLiteral("not part of the stock count")));
        QVERIFY(!StockCounts::enterCounted(fixture.databasePath, countId, QStringLiteral("TAP M6"), -1)->isEmpty());

        // Counted 1 of the drill at 10:20; 3 went out at 10:30 (Quantity 2): 1 - 5 would leave -2.
        ::counted(fixture, countId, QStringLiteral("DRILL 6"), 1, 20);
        ::counted(fixture, countId, QStringLiteral("TAP M6"), 4, 20);
        booked(fixture, QStringLiteral("DRILL 6"), 30, -3);
        // Posted with uncounted lines as 0, so REAMER would be counted too. The drill's 1 - 5 = -4
        // applied to the 2 now held would leave -2, so the whole post is refused and names only
        // that tool.
        const StockCounts::Posted negative = posted(fixture, countId, true);
        QVERIFY(negative.refusal.contains(QStringLiteral("DRILL 6")));
        QVERIFY(!negative.refusal.contains(QStringLiteral("TAP M6")));
        // Nothing of the refused post is written: not the tap's +1, no count move, not REAMER's
        // counting as 0, and the count is still open.
        QCOMPARE(figures(fixture, QStringLiteral("DRILL 6")), QStringLiteral("2|1"));
        QCOMPARE(figures(fixture, QStringLiteral("TAP M6")), QStringLiteral("3|"));
        QCOMPARE(countMoves(fixture), QString());
        QCOMPARE(*StockCounts::uncountedLines(fixture.databasePath, countId), 1); // counting as 0 was rolled back
        QCOMPARE(fixture.rows(QStringLiteral("SELECT State FROM StockCounts")), QStringList{QStringLiteral("open")});

        // Counted again: posted once, and only once.
        ::counted(fixture, countId, QStringLiteral("DRILL 6"), 2, 40);
        // At 10:40 the drill had 5 - 3 = 2 and 2 was counted, so it is unchanged. The tap's 4 - 3
        // = +1 is the one move. REAMER is uncounted and left as it is.
        const StockCounts::Posted done = posted(fixture, countId);
        QVERIFY2(done.refusal.isEmpty(), qPrintable(done.refusal));
        QCOMPARE(done.moves, 1);
        QCOMPARE(done.unchanged, 1);
        // The Stock History shows the count's move with the count's number.
        StockMovesModel history;
        QVERIFY(history.load(fixture.databasePath, StockMovesFilter()).ok());
        // The tap's row is the only count move, and the history shows its kind with the count's
        // number.
        QCOMPARE(history.kind(0), QStringLiteral("count %1").arg(countId));
        QCOMPARE(history.data(history.index(0, StockMovesModel::PartRef)).toString(), QStringLiteral("TAP M6"));
        // A second post and any later counting are refused, and the tap keeps the 4 from the first
        // post.
        const StockCounts::Posted again = posted(fixture, countId);
        QVERIFY(again.refusal.contains(QStringLiteral("posted already")));
        QVERIFY(StockCounts::enterCounted(fixture.databasePath, countId, QStringLiteral("DRILL 6"), 9)
                    ->contains(QStringLiteral("posted already")));
        QCOMPARE(figures(fixture, QStringLiteral("TAP M6")), QStringLiteral("4|"));

        // Cancel writes nothing to the tools; a cancelled count is not posted.
        const qint64 cancelled = startCount(fixture);
        QCOMPARE(*StockCounts::enterCounted(fixture.databasePath, cancelled, QStringLiteral("REAMER"), 9), QString());
        QCOMPARE(*StockCounts::cancel(fixture.databasePath, cancelled), QString());
        QVERIFY(posted(fixture, cancelled).refusal.contains(QStringLiteral("cancelled")));
        QVERIFY(!StockCounts::cancel(fixture.databasePath, cancelled)->isEmpty());
        QCOMPARE(figures(fixture, QStringLiteral("REAMER")), QStringLiteral("2|"));
    }

    // Uncounted lines are left alone, or counted as 0 when the storekeeper chose it; a line whose tool was
    // deleted meanwhile is skipped and named.
    void uncountedAndDeletedLines() {
        // The count here keeps the clock's own start time, so the booking below has to use the
        // clock too.
        WindowFixture fixture;
        fixture.addTool(QStringLiteral("DRILL 6"), QString(), QVariant(), 5);
        fixture.addTool(QStringLiteral("TAP M6"), QString(), QVariant(), 3);
        fixture.addTool(QStringLiteral("GONE"), QString(), QVariant(), 2);
        const qint64 countId = startCount(fixture);
        // GONE is counted and then deleted, so the post meets a counted line with no tool behind
        // it.
        QCOMPARE(*StockCounts::enterCounted(fixture.databasePath, countId, QStringLiteral("GONE"), 1), QString());
        fixture.exec(QStringLiteral("DELETE FROM \"Tools\" WHERE \"PartRef\" = 'GONE'"));
        // A booking after the start, in the clock's own time: the counting as 0 at the post comes after it.
        QTest::qWait(5);
        fixture.exec(QStringLiteral("INSERT INTO StockMoves (MovedAt, MovedBy, Kind, PartRef, QuantityChange) "
                                    "VALUES (?, 'keeper', 'typed', 'TAP M6', 2)"),
                     {QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)});
        fixture.exec(QStringLiteral("UPDATE \"Tools\" SET \"Quantity\" = 5 WHERE \"PartRef\" = 'TAP M6'"));
        QTest::qWait(5);

        // DRILL 6 and TAP M6 are counted as 0 at the post. The tap had 3 + 2 = 5 by then, so it
        // gets -5; the drill gets -5 from its 5. Both end at 0, in two moves.
        const StockCounts::Posted done = posted(fixture, countId, true);
        QVERIFY2(done.refusal.isEmpty(), qPrintable(done.refusal));
        QCOMPARE(done.countedAsZero, 2);
        QCOMPARE(done.skipped, QStringList{QStringLiteral("GONE")});
        // Counted as 0 when posting: every booking since the start goes too.
        QCOMPARE(figures(fixture, QStringLiteral("DRILL 6")), QStringLiteral("0|"));
        QCOMPARE(figures(fixture, QStringLiteral("TAP M6")), QStringLiteral("0|"));
        QCOMPARE(countMoves(fixture).count(QLatin1Char(';')), 1);
        // GONE's line keeps its figure of 1 and has no MoveId; the lines counted as 0 keep that 0
        // and name their moves.
        QCOMPARE(fixture.rows(
                     QStringLiteral("SELECT PartRef, Counted, MoveId IS NULL FROM StockCountLines ORDER BY PartRef")),
                 (QStringList{"DRILL 6|0|0", "GONE|1|1", "TAP M6|0|0"}));
    }

    // A count left open is there after the program let go of the database, counted figures and all.
    void openCountSurvivesARestart() {
        WindowFixture fixture;
        fixture.addTool(QStringLiteral("DRILL 6"), QString(), QVariant(), 5);
        // The filter given is described back in words, as the check below on the open count shows.
        const qint64 countId = startCount(fixture, QStringLiteral("DR"));
        QCOMPARE(*StockCounts::enterCounted(fixture.databasePath, countId, QStringLiteral("DRILL 6"), 4), QString());
        // addOne adds 1 to the counted 4 and returns the line with 5.
        QCOMPARE(StockCounts::addOne(fixture.databasePath, countId, QStringLiteral("DRILL 6"))->counted, 5.0);
        // Closing the file makes the next calls open the database afresh, as a restarted program
        // would.
        QVERIFY(StoresDatabase::closeFile(fixture.databasePath).ok());

        const Result<std::optional<StockCounts::Count>> open = StockCounts::openCount(fixture.databasePath);
        QVERIFY2(open.ok(), qPrintable(open.error()));
        QVERIFY(open->has_value());
        QCOMPARE((*open)->id, countId);
        QCOMPARE((*open)->filter, QStringLiteral("tool ID starts with DR"));
        const QList<StockCounts::Line> lines = *StockCounts::lines(fixture.databasePath, countId);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(*lines.first().counted, 5.0);
        QVERIFY(!lines.first().countedAt.isEmpty());
    }

    // Two programs posting one count at once: exactly one posts it, the other is told.
    void twoProgramsPostOneCount() {
        WindowFixture fixture;
        // 200 tools T000 to T199 with 5 each, all counted as 6 at 10:20, so a post writes 200
        // moves of +1.
        for (int i = 0; i < 200; ++i)
            fixture.addTool(QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0')), QString(), QVariant(), 5);
        const qint64 countId = startCount(fixture);
        startedAtTen(fixture, countId);
        fixture.exec(QStringLiteral("UPDATE StockCountLines SET Counted = 6, CountedAt = ?"), {at(20)});
        QList<QProcess*> posters;
        for (int i = 0; i < 2; ++i) {
            auto* poster = new QProcess(this);
            // Each poster is a separate program that opens the count, says "ready" and waits, so
            // that both can be told to post at nearly the same moment.
            poster->start(QStringLiteral(MARROWICK_COUNT_POSTER), {fixture.databasePath, QString::number(countId)});
            QVERIFY(poster->waitForReadyRead(30000));
            QCOMPARE(poster->readLine().trimmed(), QByteArray("ready"));
            posters << poster;
        }
        // Both are sent "post" before either is waited on, so their posts run at the same time.
        for (QProcess* poster : posters)
            poster->write("post\n");
        QStringList outcomes;
        for (QProcess* poster : posters) {
            QVERIFY(poster->waitForFinished(60000));
            QCOMPARE(poster->exitCode(), 0);
            outcomes << QString::fromUtf8(poster->readAllStandardOutput()).trimmed();
            delete poster;
        }
        // After sorting, "posted …" comes before "refused …", so first and last are the winner and
        // the one refused.
        outcomes.sort();
        QCOMPARE(outcomes.first(), QStringLiteral("posted 200"));
        QVERIFY2(outcomes.last().startsWith(QStringLiteral("refused")) && outcomes.last().contains("posted already"),
                 qPrintable(outcomes.last()));
        // Only one post's moves were written: 200 moves adding 200, and each tool went from 5 to
        // 6.
        QCOMPARE(
            fixture.rows(QStringLiteral("SELECT COUNT(*), SUM(QuantityChange) FROM StockMoves WHERE Kind = 'count'")),
            QStringList{QStringLiteral("200|200")});
        QCOMPARE(figures(fixture, QStringLiteral("T000")), QStringLiteral("6|"));
    }

    // The lines export with their differences and adjustments.
    void exportedLines() {
        WindowFixture fixture;
        // The description has a comma, so its CSV field must come out quoted.
        fixture.addTool(QStringLiteral("DRILL 6"), QStringLiteral("Drill, 6 mm"), QVariant(), 10);
        fixture.addTool(QStringLiteral("TAP M6"), QStringLiteral("Tap"), QVariant(), 3);
        QVERIFY(StockCounts::setBin(fixture.databasePath, QStringLiteral("DRILL 6"), QStringLiteral("A-03-2")).ok());
        const qint64 countId = startCount(fixture);
        startedAtTen(fixture, countId);
        // The drill had 10 + 5 = 15 at the counting, so 14 gives a Difference of 14 - 10 = 4
        // against Expected and an Adjustment of -1.
        booked(fixture, QStringLiteral("DRILL 6"), 5, 5);
        ::counted(fixture, countId, QStringLiteral("DRILL 6"), 14, 20);
        const QString path = fixture.folder.filePath(QStringLiteral("count.csv"));
        const Result<qint64> written = StockCounts::exportCsv(fixture.databasePath, countId, path);
        QVERIFY2(written.ok(), qPrintable(written.error()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Rows end in CRLF and the empty bin sorts first. The uncounted tap has empty Counted,
        // Difference and Adjustment fields, and every row ends with an empty last field.
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 QStringLiteral("Bin,Tool ID,Description,Expected,Counted,Difference,Adjustment,\r\n"
                                ",TAP M6,Tap,3,,,,\r\n"
                                "A-03-2,DRILL 6,\"Drill, 6 mm\",10,14,4,-1,\r\n"));
    }

    // The count sheet as a PDF reads back with its heading, the count's number, date and page numbers, the
    // tools by bin and an empty Counted column: no expected figure.
    void sheetReadBack() {
        // Only the layout of the sheet is checked here, so the test runs just once, when there is
        // no server.
        if (serverRun())
            QSKIP("the sheet does not depend on the engine");
        StockCounts::Sheet sheet;
        sheet.companyHeading = {QStringLiteral("Marrowick Works"), QStringLiteral("1 Mill Lane"), QString()};
        sheet.countId = 7;
        sheet.date = QStringLiteral("14/03/2026");
        // The Expected figures all start with 12345, so any expected figure printed on the sheet
        // would be found by the last check.
        for (int i = 0; i < 50; ++i)
            sheet.lines.append({QStringLiteral("B-%1").arg(i, 2, 10, QLatin1Char('0')),
                                QStringLiteral("TOOL %1").arg(i),
                                QStringLiteral("Tool number %1").arg(i),
                                123456.0 + i,
                                std::nullopt,
                                {},
                                {},
                                0,
                                false});
        // Fifty lines make two pages; the checks below show page 1 ends at B-44 and the rest go on
        // page 2.
        const QList<QStringList> pages = StockCounts::sheetPages(sheet);
        QCOMPARE(pages.size(), 2);

        QtServices qt;
        PrinterService& printer = *qt.services().printer;
        printer.setFont({QStringLiteral("Courier New"), 9, false});
        // A new sheet is started before every page but the first, by comparing each page's address
        // with the first element's.
        for (const QStringList& page : pages) {
            if (&page != &pages.first())
                printer.newSheet();
            for (const QString& line : page)
                printer.printLine(line);
        }
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("sheet.pdf"));
        QString error;
        QVERIFY2(printer.endDocumentAsPdf(path, QStringLiteral("Stock count 7"), &error), qPrintable(error));
        // The PDF is read back as text with the layout kept, and each page ends in a form feed, so
        // splitting on it gives the pages.
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (pdftotext.isEmpty())
            QFAIL("pdftotext is missing: install poppler-utils");
        QProcess process;
        process.start(pdftotext, {QStringLiteral("-layout"), path, QStringLiteral("-")});
        QVERIFY(process.waitForFinished(60000));
        const QStringList texts = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\f'));
        QVERIFY(texts.size() >= 2);
        QVERIFY(texts.at(0).contains(QStringLiteral("Marrowick Works")));
        QVERIFY(texts.at(0).contains(QStringLiteral("Stock Count Sheet")));
        QVERIFY(texts.at(0).contains(QStringLiteral("Count 7")));
        QVERIFY(texts.at(0).contains(QStringLiteral("14/03/2026")));
        QVERIFY(texts.at(0).contains(QStringLiteral("Page 1 of 2")));
        QVERIFY(texts.at(1).contains(QStringLiteral("Page 2 of 2")));
        QVERIFY(texts.at(0).contains(QStringLiteral("Counted")));
        QVERIFY(texts.at(0).indexOf(QStringLiteral("B-00")) < texts.at(0).indexOf(QStringLiteral("B-44")));
        QVERIFY(texts.at(1).contains(QStringLiteral("TOOL 49")));
        // Tool number 45 is on page 2, so page 1 held 45 lines; the expected figures, with 12345
        // in them, appear on neither page.
        QVERIFY(!texts.at(0).contains(QStringLiteral("Tool number 45")));
        QVERIFY(!texts.join(QString()).contains(QStringLiteral("12345")));
    }
};

QTEST_MAIN(TestStockCounts)
#include "TestStockCounts.moc"
