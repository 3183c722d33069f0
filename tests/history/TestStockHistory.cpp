/*
 * Qt Test cases that drive the stock history window through a WindowFixture. Each case builds its
 * own fixture and fills the StockMoves table, either with raw inserts or by booking a real
 * receipt. It then shows or opens the window and checks four things: the rows the grid's model
 * holds, which controls are enabled, the messages the fixture collected, and the files written to
 * the fixture's folder. The helpers in the anonymous namespace must run in order: startHistory
 * creates the table before addMove inserts into it.
 */
#include "support/TestServer.h"
#include "support/WindowFixture.h"

#include "app/HelpLabel.h"
#include "app/ToolStoreControlMenu.h"
#include "db/StockMoves.h"
#include "db/StoresDatabase.h"
#include "history/StockHistory.h"
#include "receiving/ReceiptBooking.h"
#include "db/Schema.h"
#include "db/TableCursor.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

// Creates the history table by running StockMoves::ensure inside StoresDatabase::inTransaction. A
// failure fails the test with the error text, but QVERIFY2 returns only from this helper.
void startHistory(const WindowFixture& fixture) {
    const Status made = StoresDatabase::inTransaction(fixture.databasePath, QStringLiteral("Starting the history"),
                                                      [&] { return StockMoves::ensure(fixture.databasePath); });
    QVERIFY2(made.ok(), qPrintable(made.error()));
}

// MovedBy is always "keeper". OrderItemsId is a QVariant so that a null QVariant stores NULL for a
// move tied to no order line, as move 4 of seedMoves is.
void addMove(const WindowFixture& fixture, const QString& movedAt, const QString& kind, const QString& partRef,
             const QVariant& orderItemsId, double quantity, double allocated, double outstanding) {
    fixture.exec(QStringLiteral("INSERT INTO StockMoves (MovedAt, MovedBy, Kind, PartRef, OrderItemsId, "
                                "QuantityChange, AllocatedChange, OutstandingChange) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                 {movedAt, QStringLiteral("keeper"), kind, partRef, orderItemsId, quantity, allocated, outstanding});
}

// Moves 1 to 5, a day apart and more, of a drill in order list ORD1 and a tap in ORD2.
void seedMoves(const WindowFixture& fixture) {
    startHistory(fixture);
    addMove(fixture, "2026-03-01T10:00:00.000Z", "line added", "DRILL 6", "ORD1", 0, 5, 5);
    addMove(fixture, "2026-03-05T10:00:00.000Z", "receipt", "DRILL 6", "ORD1", 5, -5, -5);
    addMove(fixture, "2026-03-10T10:00:00.000Z", "line added", "TAP M6", "ORD2", 0, 2, 2);
    // Move 4 is the only one with a lowercase part ref and no order list. It sits at the last
    // millisecond of 14 March, so it tests both the case-blind tool filter and whether the "to"
    // day counts whole.
    addMove(fixture, "2026-03-14T23:59:59.999Z", "typed", "Tap m6", QVariant(), 3, 0, 0);
    addMove(fixture, "2026-03-20T10:00:00.000Z", "receipt", "TAP M6", "ORD2", 2, -2, -2);
}

QTableView* movesTable(QWidget* window) {
    // The grid is found by its object name, tblMoves.
    return control<QTableView>(window, "tblMoves");
}

// The column of every row the list holds, top to bottom.
QStringList shownColumn(QWidget* window, int column) {
    // Reads only the rows the model has loaded so far, which on a long history is the pages
    // fetched, not the whole table.
    const QAbstractItemModel* model = movesTable(window)->model();
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts.append(model->index(row, column).data().toString());
    return texts;
}

QStringList shownTimes(QWidget* window) {
    // The displayed MovedAt text drops the T, the milliseconds and the Z: a move stored at
    // "2026-03-20T10:00:00.000Z" shows as "2026-03-20 10:00:00".
    return shownColumn(window, StockMovesModel::MovedAt);
}

void clickRow(QWidget* window, int row) {
    QTableView* table = movesTable(window);
    // visualRect is in viewport coordinates, so the click goes to the viewport and lands in the
    // middle of the row's PartRef cell.
    const QRect cell = table->visualRect(table->model()->index(row, StockMovesModel::PartRef));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

// An invalid QDate unticks that end and leaves its date edit unchanged. For example, setRange(w,
// QDate(2026, 3, 6), QDate()) ticks only From.
void setRange(QWidget* window, const QDate& from, const QDate& to) {
    control<QCheckBox>(window, "chkFromDate")->setChecked(from.isValid());
    control<QCheckBox>(window, "chkToDate")->setChecked(to.isValid());
    if (from.isValid())
        control<QDateEdit>(window, "dtpFromDate")->setDate(from);
    if (to.isValid())
        control<QDateEdit>(window, "dtpToDate")->setDate(to);
}

} // namespace

// Each private slot is one test case, and each one constructs its own WindowFixture.
class TestStockHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Stock Setup's Stock History command opens the window; on a file whose history has not started it
    // says so and creates nothing.
    void menuOpensTheWindowOnAFileWithoutHistory() {
        if (serverRun())
            QSKIP("a server's stores database has its history from the start");
        WindowFixture fixture;
        ToolStoreControlMenu menu(fixture.context());
        auto* command = control<QAction>(&menu, "mnuStockHistory");
        QVERIFY(command->isEnabled());
        QCOMPARE(command->text(), QStringLiteral("Stock &History"));
        QVERIFY(control<QMenu>(&menu, "mnuStockSetup")->actions().contains(command));
        command->trigger();
        // The window is looked up by object name among the fixture's windows. qobject_cast gives
        // null if it is missing or is not a StockHistory, which the next check catches.
        auto* window = qobject_cast<StockHistory*>(fixture.windows().find(QStringLiteral("StockHistory")));
        QVERIFY(window);
        fixture.activate(window);

        QCOMPARE(window->objectName(), QStringLiteral("StockHistory"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Stock History"));
        QCOMPARE(movesTable(window)->model()->rowCount(), 0);
        QVERIFY(control<QLabel>(window, "lblNote")->text().contains(QStringLiteral("No stock moves are recorded")));
        QVERIFY(!control<QPushButton>(window, "cmdUndo")->isEnabled());
        QVERIFY(!control<QDateEdit>(window, "dtpFromDate")->isEnabled());
        // Opening the window must not have created the history table.
        QCOMPARE(*StockMoves::exists(fixture.connection()), false);
        QVERIFY(fixture.messages().isEmpty());

        // The save answer is queued so that a dialog, if shown, would name a real path; the file
        // being absent afterwards then shows that Export refused before writing.
        fixture.answerFileDialogs({fixture.folder.filePath(QStringLiteral("moves.csv"))});
        WindowFixture::click(window, "cmdExport");
        QCOMPARE(fixture.messages(), QStringList{QStringLiteral("There are no moves to export.")});
        QVERIFY(!QFile::exists(fixture.folder.filePath(QStringLiteral("moves.csv"))));

        QTest::mouseClick(control<HelpLabel>(window, "Help"), Qt::LeftButton);
        // The Help label writes the window's heading, with a CRLF ending, to HelpModuleItem.ini.
        QCOMPARE(fixture.folder.read(QStringLiteral("HelpModuleItem.ini")), QByteArray("** Stock History **\r\n"));
    }

    // The window lists many moves: it may be resized down to what fits a 1600 x 1000 screen at 200 % (800 x 500
    // of its own pixels) and up to the screen, opens at the size it was closed at, sizes its columns to what
    // they show, and lets Tab and Shift+Tab leave the grid.
    void resizableWindowAndGrid() {
        WindowFixture fixture;
        seedMoves(fixture);
        // A long part ref so that the PartRef column must widen to fit it.
        addMove(fixture, "2026-03-21T10:00:00.000Z", "typed", "ENDMILL 12.1 COB 2F-0111", QVariant(), 1, 0, 0);
        auto* window = fixture.show<StockHistory>();
        QVERIFY(window->minimumSize() != window->maximumSize());
        // Takes the larger of the size hint and the set minimum in each dimension, so neither one
        // alone can let the limit pass.
        const QSize smallest = window->minimumSizeHint().expandedTo(window->minimumSize());
        QVERIFY2(smallest.width() <= 800 && smallest.height() <= 500,
                 qPrintable(QStringLiteral("%1 x %2").arg(smallest.width()).arg(smallest.height())));
        QTableView* table = movesTable(window);
        const QFontMetrics metrics(table->font());
        // The column must be at least as wide as the pixel advance of the longest part ref in the
        // grid's font.
        QVERIFY(table->columnWidth(StockMovesModel::PartRef) >= metrics.horizontalAdvance("ENDMILL 12.1 COB 2F-0111"));

        table->setFocus();
        // QTableView normally uses Tab to move between cells, so focus leaving the grid shows that
        // cell tabbing is off.
        QTest::keyClick(table, Qt::Key_Tab);
        QVERIFY(window->focusWidget() != table);
        table->setFocus();
        QTest::keyClick(table, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(window->focusWidget() != table);

        window->resize(640, 420);
        // The QPointer turns null once the window is destroyed. QTRY_VERIFY spins the event loop
        // until then, so the sizes file is read only after closing has finished.
        const QPointer<QWidget> closed(window);
        QVERIFY(window->close());
        QTRY_VERIFY(closed.isNull());
        // One line per window, holding its name and the width and height it was closed at.
        QCOMPARE(fixture.folder.read(QStringLiteral("WindowSizes.ini")), QByteArray("StockHistory 640 420\r\n"));
        auto* again = fixture.show<StockHistory>();
        QCOMPARE(again->size(), QSize(640, 420));
    }

    // The tool and order list fields ignore letter case; Enter in them applies the filter as Filter does;
    // the days are taken only when ticked, both ends counting whole local days.
    void filters() {
        WindowFixture fixture;
        seedMoves(fixture);
        auto* window = fixture.show<StockHistory>();
        // The newest move comes first: moves 5, 4, 3, 2, 1.
        QCOMPARE(shownColumn(window, StockMovesModel::PartRef),
                 QStringList({"TAP M6", "Tap m6", "TAP M6", "DRILL 6", "DRILL 6"}));
        QCOMPARE(shownTimes(window).first(), QStringLiteral("2026-03-20 10:00:00"));
        // The Cost column has a value for every row.
        QCOMPARE(shownColumn(window, StockMovesModel::Cost).size(), 5);

        WindowFixture::type(window, "txtPartRefFilter", QStringLiteral("tap m6"));
        QTest::keyClick(control<QLineEdit>(window, "txtPartRefFilter"), Qt::Key_Return);
        // "tap m6" matches both "TAP M6" and "Tap m6", giving moves 5, 4 and 3, newest first.
        QCOMPARE(shownColumn(window, StockMovesModel::Kind), QStringList({"receipt", "typed", "line added"}));

        WindowFixture::type(window, "txtPartRefFilter", QString());
        WindowFixture::type(window, "txtOrderFilter", QStringLiteral("ord1"));
        QTest::keyClick(control<QLineEdit>(window, "txtOrderFilter"), Qt::Key_Return);
        // "ord1" matches ORD1's moves 2 and 1. Move 4, with no order list, drops out.
        QCOMPARE(shownTimes(window), QStringList({"2026-03-05 10:00:00", "2026-03-01 10:00:00"}));

        WindowFixture::type(window, "txtOrderFilter", QString());
        // With 5 to 14 March ticked, move 2 (10:00 on the 5th) and move 4 (23:59:59.999 on the
        // 14th) both pass, and moves 1 and 5 fall outside.
        setRange(window, QDate(2026, 3, 5), QDate(2026, 3, 14));
        WindowFixture::click(window, "cmdFilter");
        QCOMPARE(shownTimes(window),
                 QStringList({"2026-03-14 23:59:59", "2026-03-10 10:00:00", "2026-03-05 10:00:00"}));

        // Typing alone changes nothing until the filter is applied.
        WindowFixture::type(window, "txtPartRefFilter", QStringLiteral("DRILL 6"));
        // Still the three rows of the last applied filter.
        QCOMPARE(shownTimes(window).size(), 3);
        WindowFixture::click(window, "cmdFilter");
        // DRILL 6 inside 5 to 14 March leaves only move 2; move 1, on the 1st, is before the
        // range.
        QCOMPARE(shownTimes(window), QStringList({"2026-03-05 10:00:00"}));

        // From 6 March with no upper end, and DRILL 6 still typed: both drill moves are earlier,
        // so nothing passes.
        setRange(window, QDate(2026, 3, 6), QDate());
        WindowFixture::click(window, "cmdFilter");
        QCOMPARE(shownTimes(window), QStringList());
        // An empty result is reported in the note label and not in a message box.
        QCOMPARE(control<QLabel>(window, "lblNote")->text(), QStringLiteral("No move passes the filter."));
        QVERIFY(fixture.messages().isEmpty());
    }

    // Export writes the moves that pass the filter applied, read back from the file; a cancelled dialog
    // writes nothing.
    void exportReadBack() {
        WindowFixture fixture;
        seedMoves(fixture);
        auto* window = fixture.show<StockHistory>();
        // ORD2 keeps moves 5 and 3.
        WindowFixture::type(window, "txtOrderFilter", QStringLiteral("ORD2"));
        WindowFixture::click(window, "cmdFilter");

        const QString csv = fixture.folder.filePath(QStringLiteral("history.csv"));
        // An empty answer stands for a cancelled save dialog.
        fixture.answerFileDialogs({QString()});
        WindowFixture::click(window, "cmdExport");
        QVERIFY(!QFile::exists(csv));

        fixture.answerFileDialogs({csv});
        WindowFixture::click(window, "cmdExport");
        // The dialog is offered StockHistory.csv as the file name and a CSV-only filter.
        QCOMPARE(fixture.doubles().fileDialogs.saveRequests.last().fileName, QStringLiteral("StockHistory.csv"));
        QCOMPARE(fixture.doubles().fileDialogs.saveRequests.last().filter, QStringLiteral("*.csv |*.csv"));
        QVERIFY2(fixture.messages().isEmpty(), qPrintable(fixture.messages().join('\n')));
        // The CSV has a header with a trailing comma and CRLF line ends, and lists rows newest
        // first. MovedAt keeps the ISO form with Z but drops the milliseconds, whole changes print
        // without decimals, and NULL columns are empty.
        QCOMPARE(fixture.folder.read(QStringLiteral("history.csv")),
                 QByteArray("MoveId,MovedAt,MovedBy,Kind,PartRef,OrderItemsId,QuantityChange,AllocatedChange,"
                            "OutstandingChange,CostBefore,CostAfter,UndoesMoveId,Note,\r\n"
                            "5,2026-03-20T10:00:00Z,keeper,receipt,TAP M6,ORD2,2,-2,-2,,,,,\r\n"
                            "3,2026-03-10T10:00:00Z,keeper,line added,TAP M6,ORD2,0,2,2,,,,,\r\n"));
    }

    // Each activation reads the file again: moves another window or program stored meanwhile appear,
    // and a file whose history started meanwhile shows it.
    void activationShowsWhatTheFileHolds() {
        WindowFixture fixture;
        auto* window = fixture.show<StockHistory>();
        // There is no history table yet, so the grid is empty.
        QCOMPARE(shownTimes(window).size(), 0);

        seedMoves(fixture);
        // Only reactivation makes the window read the file again; the seeded moves appear here.
        fixture.reactivate(window);
        QCOMPARE(shownTimes(window).size(), 5);
        QVERIFY(control<QLabel>(window, "lblNote")->text().isEmpty());

        addMove(fixture, "2026-03-21T08:00:00.000Z", "line removed", "DRILL 6", "ORD1", 0, -1, -1);
        // A move inserted behind the window's back stays unseen until the next activation.
        QCOMPARE(shownTimes(window).size(), 5);
        fixture.reactivate(window);
        QCOMPARE(shownTimes(window).first(), QStringLiteral("2026-03-21 08:00:00"));
        QCOMPARE(shownTimes(window).size(), 6);
    }

    // Closing the file for a repair makes the list let go of it; the next activation reads it again.
    void fileClosedForARepair() {
        if (serverRun())
            QSKIP("a repair closes a stores file; a server's database is not repaired by the program");
        WindowFixture fixture;
        seedMoves(fixture);
        auto* window = fixture.show<StockHistory>();
        QCOMPARE(shownTimes(window).size(), 5);
        // Closing the file empties the grid at once, without waiting for an activation.
        QVERIFY(StoresDatabase::closeFile(fixture.databasePath).ok());
        QCOMPARE(shownTimes(window).size(), 0);
        fixture.reactivate(window);
        QCOMPARE(shownTimes(window).size(), 5);
        QVERIFY(fixture.messages().isEmpty());
    }

    // The window opens on one page of a long history and reads the next as the list is scrolled to its end.
    void opensOnOnePageAndReadsMoreWhenScrolled() {
        WindowFixture fixture;
        startHistory(fixture);
        // A recursive query inserts 1000 moves, T1 to T1000, all at the same time and with the
        // other columns left NULL.
        fixture.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                                    "INSERT INTO StockMoves (MovedAt, Kind, PartRef) SELECT "
                                    "'2026-03-01T10:00:00.000Z', 'typed', 'T' || CAST(i AS TEXT) FROM n"));
        auto* window = fixture.show<StockHistory>();
        QTableView* table = movesTable(window);
        QCOMPARE(table->model()->rowCount(), StockMovesModel::DefaultPageSize);
        // With every MovedAt equal, the top row is the last inserted, T1000, so ties put later
        // inserts first.
        QCOMPARE(table->model()->index(0, StockMovesModel::PartRef).data().toString(), QStringLiteral("T1000"));
        table->scrollToBottom();
        // Scrolling to the end makes the model fetch the next page. QTRY_COMPARE waits for the
        // rows to arrive.
        QTRY_COMPARE(table->model()->rowCount(), 2 * StockMovesModel::DefaultPageSize);
        // With, for example, a page of 100 rows, the 200 loaded rows run from T1000 down to T801,
        // which is 1001 - 200.
        QCOMPARE(
            table->model()->index(2 * StockMovesModel::DefaultPageSize - 1, StockMovesModel::PartRef).data().toString(),
            QStringLiteral("T%1").arg(1001 - 2 * StockMovesModel::DefaultPageSize));
    }

    // Undo Receipt is offered only while a receipt is the current move.
    void undoOnlyForAReceipt() {
        WindowFixture fixture;
        seedMoves(fixture);
        auto* window = fixture.show<StockHistory>();
        auto* undo = control<QPushButton>(window, "cmdUndo");
        QVERIFY(!undo->isEnabled());
        // Rows, newest first: 0 is move 5 (receipt), 1 is move 4 (typed), 3 is move 2 (receipt).
        clickRow(window, 0); // receipt
        QVERIFY(undo->isEnabled());
        clickRow(window, 1); // typed
        QVERIFY(!undo->isEnabled());
        clickRow(window, 3); // receipt
        QVERIFY(undo->isEnabled());
        // A reload leaves no move chosen.
        WindowFixture::click(window, "cmdFilter");
        QVERIFY(!undo->isEnabled());
    }

    // A receipt over two lines undone from the window: after the confirmation the tool and the lines are
    // as before it, the undo heads the list, and the receipt cannot be undone a second time.
    void undoOfAReceipt() {
        WindowFixture fixture;
        fixture.addTool(QStringLiteral("DRILL 6"), {}, 2, 1, 0);
        fixture.addOrderLine({"ORD1", "DRILL 6", 3, {}, "first", 2, "14/03/2026", "", ""});
        fixture.addOrderLine({"ORD1", "DRILL 6", 4, {}, "second", 2, "14/03/2026", "", ""});
        // Snapshots the tool's stock, allocation and cost and each line's outstanding quantity and
        // value, compared after the undo.
        const QString tools = QStringLiteral("SELECT \"Quantity\", \"AllocatedQty\", \"CostEach\" FROM \"Tools\"");
        const QString lines = QStringLiteral("SELECT \"OutstandingQuantity\", \"UnitValue\" FROM \"OrderItems\"");
        const QStringList before = fixture.rows(tools) + fixture.rows(lines);
        {
            TableCursor toolsCursor(QString::fromLatin1(Schema::Tools::Table));
            TableCursor orderItems(QString::fromLatin1(Schema::OrderItems::Table));
            for (TableCursor* cursor : {&toolsCursor, &orderItems}) {
                // Each cursor is pointed at the fixture's database and refreshed before
                // ReceiptBooking::store reads and writes through it.
                cursor->setDatabaseName(fixture.databasePath);
                QVERIFY(cursor->refresh().ok());
            }
            const Result<ReceiptBooking::Stored> stored =
                ReceiptBooking::store(toolsCursor, orderItems, {"DRILL 6", "5", "4.5", QString(), "ORD1"});
            QVERIFY2(stored.ok() && stored->refusal.isEmpty(), qPrintable(stored.error()));
        }
        auto* window = fixture.show<StockHistory>();
        QCOMPARE(shownColumn(window, StockMovesModel::Kind).first(), QStringLiteral("receipt"));
        clickRow(window, 0);
        // Queues the Yes for the confirmation before the click that raises it.
        fixture.answerMessages({MessageAnswer::Yes});
        WindowFixture::click(window, "cmdUndo");
        // Exactly one message, the confirmation, shows the stock change the undo will reverse.
        QVERIFY2(fixture.messages().size() == 1 && fixture.messages().first().contains(QStringLiteral("Quantity in stock: 6 → 1")),
                 qPrintable(fixture.messages().join(u'\n')));
        QCOMPARE(fixture.rows(tools) + fixture.rows(lines), before);
        // The undo becomes the newest move, with the receipt it reverses just below it.
        QCOMPARE(shownColumn(window, StockMovesModel::Kind).mid(0, 2), (QStringList{"undo", "receipt"}));

        // Row 1 is now the receipt. A second undo is refused with a single message before anything
        // changes, so no answer is queued and the snapshot still matches.
        clickRow(window, 1);
        WindowFixture::click(window, "cmdUndo");
        QCOMPARE(fixture.messages().size(), 2);
        QVERIFY2(fixture.messages().last().contains(QStringLiteral("undone already")),
                 qPrintable(fixture.messages().last()));
        QCOMPARE(fixture.rows(tools) + fixture.rows(lines), before);
    }
};

// QTEST_MAIN supplies main, which runs every private slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestStockHistory)
#include "TestStockHistory.moc"
