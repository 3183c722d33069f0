/*
 * Tests that every booking which changes stock figures records a move in StockMoves, with per-line
 * rows in StockMoveLines, whose totals match the stored figures, and that ReceiptUndo previews a
 * receipt, undoes it or refuses it. Qt Test calls init before each test function and cleanup after
 * it, so every test starts from a fresh BookingFile seeded with two tools and one order line. The
 * helpers book through OrderLineBooking and ReceiptBooking and read the file back with raw SQL, so
 * results are compared as text rows. everything takes a snapshot that proves an action or refusal
 * changed no figure, and checkSums compares the history with the figures. serverRun and perEngine
 * let the same checks run on the file engine and on a server.
 */
#include "db/OrderLines.h"
#include "db/Schema.h"
#include "db/StockMoves.h"
#include "db/StoresDatabase.h"
#include "db/TableCursor.h"
#include "db/ToolFigures.h"
#include "history/ReceiptUndo.h"
#include "ordering/OrderLineBooking.h"
#include "receiving/ReceiptBooking.h"
#include "tableview/EditableTableModel.h"

#include "db/DbTestSupport.h"
#include "engine/Connections.h"
#include "support/StoredRows.h"
#include "support/TestServer.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <thread>

using namespace Marrowick;
using namespace Marrowick::Testing;

// Every change of a stock figure leaves its move in the stock history, and a receipt can be undone.
class TestStockMoves : public QObject {
    Q_OBJECT

    std::unique_ptr<BookingFile> m_file;
    // Location of the booking file, passed to every raw query and to StoresDatabase.
    QString m_path;
    // Borrowed from m_file; valid only between init and cleanup, because cleanup destroys the file
    // that owns the cursor.
    TableCursor* m_tools = nullptr;
    TableCursor* m_orderItems = nullptr;

    // Books an order line at unit value 2, on list PO-1 unless another number is given, and
    // returns the stored line with its record id. A failure or a refusal stops the whole run
    // through qFatal, because later steps depend on the line.
    OrderLine addLine(const QString& partRef, const QString& quantity, const QString& number = "PO-1") {
        OrderLine entered;
        entered.orderItemsId = number;
        entered.partRef = partRef;
        entered.quantity = quantity;
        entered.unitValue = "2";
        const Result<OrderLineBooking::Booked> booked = OrderLineBooking::addLine(*m_tools, *m_orderItems, entered);
        // A failed Result has no value, so the refusal text is read only when booked holds one.
        if (!booked || !booked->refusal.isEmpty())
            qFatal("adding a line: %s%s", qPrintable(booked.error()), booked ? qPrintable(booked->refusal) : "");
        return booked->line;
    }

    // Receives stock against the open lines of an order list through the same path a storekeeper
    // uses. Any error or refusal aborts the run.
    void receive(const QString& partRef, const QString& quantity, const QString& unitValue = "0",
                 const QString& number = "PO-1") {
        // The fourth field is left empty for every receipt in these tests.
        const ReceiptEntry entry{partRef, quantity, unitValue, QString(), number};
        const Result<ReceiptBooking::Stored> stored = ReceiptBooking::store(*m_tools, *m_orderItems, entry);
        if (!stored || !stored->refusal.isEmpty())
            qFatal("receiving: %s%s", qPrintable(stored.error()), stored ? qPrintable(stored->refusal) : "");
    }

    // Returns the newest MoveId of the given kind. An empty result list gives 0 through value(0).
    qint64 lastMove(const QString& kind) const {
        return rawLines(m_path, QString("SELECT MAX(MoveId) FROM StockMoves WHERE Kind = '%1'").arg(kind))
            .value(0)
            .toLongLong();
    }

    // Snapshot of every stock figure: tool rows first, then order lines, both in rowid order, so
    // two snapshots compare equal only when no figure changed.
    QStringList everything() const {
        return rawLines(m_path, "SELECT \"PartRef\", \"Quantity\", \"AllocatedQty\", \"CostEach\" FROM \"Tools\" "
                                "ORDER BY rowid") +
               rawLines(m_path,
                        "SELECT rowid, \"OutstandingQuantity\", \"UnitValue\" FROM \"OrderItems\" ORDER BY rowid");
    }

    // For every tool: its moves add up to its figures, and every tool has its moves.
    void checkSums() {
        // historyOutOfStep returns one line per tool whose moves do not add up to its figures. The
        // lines are joined into the failure message.
        const QStringList wrong = historyOutOfStep(m_path);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
        // A tool with no move at all would pass the sum check by having nothing to sum, so this
        // second check requires every tool to appear in StockMoves.
        QCOMPARE(rawLines(m_path,
                          "SELECT COUNT(*) FROM \"Tools\" WHERE \"PartRef\" NOT IN (SELECT PartRef FROM StockMoves)"),
                 QStringList{"0"});
    }

private Q_SLOTS:
    void init() {
        // T1 starts at quantity 10, allocated 2 and cost 3, with 4 still to come on list PO-0 at
        // unit value 3. T2 has only its part reference.
        m_file = std::make_unique<BookingFile>(QStringList{
            "INSERT INTO \"Tools\" (\"PartRef\", \"Quantity\", \"AllocatedQty\", \"CostEach\") VALUES ('T1', 10, 2, 3)",
            "INSERT INTO \"Tools\" (\"PartRef\") VALUES ('T2')",
            "INSERT INTO \"OrderItems\" (\"OrderItemsId\", \"PartRef\", \"Quantity\", \"OutstandingQuantity\", "
            "\"UnitValue\") "
            "VALUES ('PO-0', 'T1', 4, 4, 3)"});
        m_path = m_file->path;
        m_tools = m_file->tools.get();
        m_orderItems = m_file->orderItems.get();
    }
    void cleanup() { m_file.reset(); }

    // Reading never creates the history; the first booking does, with the figures every tool had then.
    void historyStartsAtTheFirstBooking() {
        // Seeking and moving through the tools only reads, so the history table must still be
        // absent afterwards.
        m_tools->setIndex("PartRef");
        QVERIFY(m_tools->seek("T1").ok());
        QVERIFY(m_tools->moveLast().ok());
        // A file gets its history with the first booking; a server's stores database has it from the start.
        if (!serverRun())
            QCOMPARE(rawLines(m_path, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'StockMoves'"),
                     QStringList{"0"});

        // Booking a 3-off line for T2 is the first write. It first brings every tool across with
        // its current figures and then records the line itself.
        const OrderLine line = addLine("T2", "3");
        // The T1 row carries 4 outstanding from the PO-0 line and cost 3 both before and after. T2
        // brings across zeros and no cost. The line move shows 3 allocated, 3 outstanding and cost
        // after 2 from the line's unit value.
        QCOMPARE(rawLines(m_path,
                          "SELECT Kind, PartRef, QuantityChange, AllocatedChange, OutstandingChange, CostBefore, "
                          "CostAfter, OrderItemsId, OrderLineId FROM StockMoves ORDER BY MoveId"),
                 (QStringList{"brought across|T1|10|2|4|3|3||", "brought across|T2|0|0|0||||",
                              QString("line added|T2|0|3|3||2|PO-1|%1").arg(line.id)}));
        // Each move is stamped with when it happened.
        QVERIFY(!rawLines(m_path, "SELECT MovedAt FROM StockMoves").first().isEmpty());
        checkSums();
    }

    // A mixed run of every kind of change: the moves add up to the figures at the end.
    void sumsHoldAfterAMixedRun() {
        // Lines for T1 on PO-1 and PO-2 are booked, and a T2 line that is removed later, so added
        // and removed lines both appear.
        addLine("T1", "5");
        addLine("T1", "20", "PO-2");
        const OrderLine removed = addLine("T2", "1");
        // The first receipt comes in at a new unit value of 4.5; the second is the 30 on PO-2.
        receive("T1", "6", "4.5");
        receive("T1", "30", "0", "PO-2");
        QVERIFY(OrderLineBooking::removeLine(*m_tools, *m_orderItems, removed).ok());

        // Figures typed in Tool Stock, a new tool with figures, and a tool deleted.
        TableCursor typed(QString::fromLatin1(Schema::Tools::Table));
        // A cursor over Tools that records typed changes as moves of kind Typed, as Tool Stock
        // does; the history keeping is set up before refresh loads rows.
        typed.setDatabaseName(m_path);
        ToolRecords::keepStockHistory(typed, StockMoves::Kind::Typed);
        QVERIFY(typed.refresh().ok());
        typed.setIndex("PartRef");
        QVERIFY(typed.seek("T1").ok());
        typed.setText("Quantity", "7");
        typed.setText("CostEach", "5");
        QVERIFY(typed.saveCurrentRecord().ok());
        // A new tool T3 created with a quantity must get its own move.
        QVERIFY(typed.addNew().ok());
        typed.setText("PartRef", "T3");
        typed.setText("Quantity", "9");
        QVERIFY(typed.saveCurrentRecord().ok());
        // T2 is changed and then deleted, so a deleted tool's moves stay behind without breaking
        // the sums of the remaining tools.
        QVERIFY(typed.seek("T2").ok());
        typed.setText("Quantity", "4");
        QVERIFY(typed.saveCurrentRecord().ok());
        QVERIFY(typed.deleteCurrent().ok());

        // Edits in the table viewer.
        {
            const Result<QSqlDatabase> db = StoresDatabase::connection(m_path);
            QVERIFY(db.ok());
            Result<std::unique_ptr<EditableTableModel>> tools = EditableTableModel::open(*db, "Tools", nullptr);
            QVERIFY2(tools.ok(), qPrintable(tools.error()));
            // Finds the AllocatedQty column by its header text, or -1 if it is missing.
            const int quantity = [&] {
                for (int c = 0; c < (*tools)->columnCount(); ++c)
                    if ((*tools)->headerData(c, Qt::Horizontal).toString() == "AllocatedQty")
                        return c;
                return -1;
            }();
            QVERIFY(quantity >= 0);
            // Sets AllocatedQty of the first grid row to 1. This edit should be recorded as a
            // table edit move.
            QVERIFY((*tools)->setData((*tools)->index(0, quantity), "1", Qt::EditRole));
        }
        // The first receipt: its stock is still there.
        const qint64 firstReceipt =
            rawLines(m_path, "SELECT MIN(MoveId) FROM StockMoves WHERE Kind = 'receipt'").value(0).toLongLong();
        // Undoes the earliest receipt, which adds a move of kind undo.
        const Result<ReceiptUndo::Undone> undone = ReceiptUndo::undo(*m_tools, *m_orderItems, firstReceipt);
        QVERIFY2(undone.ok() && undone->refusal.isEmpty(), qPrintable(undone.ok() ? undone->refusal : undone.error()));

        // Every kind of move must appear at least once after the run, including the brought across
        // moves written by the first booking.
        QCOMPARE(
            rawLines(m_path, "SELECT DISTINCT Kind FROM StockMoves ORDER BY Kind"),
            (QStringList{"brought across", "line added", "line removed", "receipt", "table edit", "typed", "undo"}));
        checkSums();
    }

    // A receipt over two lines, at a new unit value, undone: tool, lines and history are as before it, plus the
    // two moves; it cannot be undone twice, and the undo itself cannot be undone.
    void undoOfAReceiptOverSeveralLines() {
        // Two lines of 3 and 4 for T1 on PO-1 at unit value 2. Receiving 5 fills the first line
        // (3) and takes 2 from the second.
        const OrderLine first = addLine("T1", "3");
        const OrderLine second = addLine("T1", "4");
        const QStringList before = everything();
        receive("T1", "5", "4.5");
        const qint64 receipt = lastMove(StockMoves::Kind::Receipt);
        // The receipt keeps one row per line it touched: outstanding down 3 and 2, and unit value
        // 2 before and 4.5 after on both.
        QCOMPARE(rawLines(m_path, QString("SELECT OrderLineId, OutstandingChange, UnitValueBefore, UnitValueAfter "
                                          "FROM StockMoveLines WHERE MoveId = %1 ORDER BY OrderLineId")
                                      .arg(receipt)),
                 (QStringList{QString("%1|-3|2|4.5").arg(first.id), QString("%1|-2|2|4.5").arg(second.id)}));

        // The preview describes the undo in plain words and writes nothing.
        const Result<ReceiptUndo::Preview> preview = ReceiptUndo::preview(*m_tools, *m_orderItems, receipt);
        QVERIFY2(preview.ok() && preview->refusal.isEmpty(), qPrintable(preview.ok() ? preview->refusal : preview.error()));
        // In plain words: the tool's figures that change, each line by its place in the order list.
        for (const char* said : {"Quantity in stock: 8 → 3", "Line 1 of the order list", "Line 2 of the order list",
                                 "Still to come: 0 → 3", "Still to come: 2 → 4"})
            QVERIFY2(preview->changes.contains(QString::fromUtf8(said)), qPrintable(preview->changes));
        // The preview must not show column names or record ids such as "12:", only positions in
        // the order list.
        QVERIFY2(!preview->changes.contains("Outstanding") && !preview->changes.contains(QString::number(first.id) + ":"),
                 qPrintable(preview->changes));
        // The preview added or removed no row.
        QCOMPARE(everything().size(), before.size());

        const Result<ReceiptUndo::Undone> undone = ReceiptUndo::undo(*m_tools, *m_orderItems, receipt);
        QVERIFY2(undone.ok() && undone->refusal.isEmpty(), qPrintable(undone.ok() ? undone->refusal : undone.error()));
        // After the undo every figure, including both unit values, matches the snapshot taken
        // before the receipt.
        QCOMPARE(everything(), before);
        // Exactly one move follows the receipt: the undo, pointing back to it through
        // UndoesMoveId.
        QCOMPARE(rawLines(m_path, QString("SELECT Kind, UndoesMoveId FROM StockMoves WHERE MoveId > %1").arg(receipt)),
                 QStringList{QString("undo|%1").arg(receipt)});
        checkSums();

        const QStringList history = rawLines(m_path, "SELECT MoveId FROM StockMoves");
        // A second undo of the receipt and an undo of the undo both return ok with a refusal, and
        // neither adds a move.
        for (const qint64 move : {receipt, undone->undoMoveId}) {
            const Result<ReceiptUndo::Undone> again = ReceiptUndo::undo(*m_tools, *m_orderItems, move);
            QVERIFY(again.ok());
            QVERIFY(!again->refusal.isEmpty());
        }
        QCOMPARE(everything(), before);
        QCOMPARE(rawLines(m_path, "SELECT MoveId FROM StockMoves"), history);
    }

    // Two programs undo one receipt at once: the one that comes second is refused as on a second try, with
    // nothing written, on either engine. The other program takes the booking's first lock (the file's write
    // lock, the tool's record on a server), stores its undo and lets go while this one waits for it.
    void undoRaceLosesAsASecondUndo() {
        addLine("T1", "3");
        receive("T1", "5");
        const qint64 receipt = lastMove(StockMoves::Kind::Receipt);
        const QStringList before = everything();
        // Released by the other thread once its transaction holds the lock, so the undo below
        // starts only while the lock is held.
        QSemaphore locked;
        QString otherFailed;
        // The other program's connection begins a transaction, takes the lock and writes an undo
        // move for the receipt, but does not commit yet. Steps after a failed one are skipped, and
        // the first failure is kept in otherFailed.
        std::thread other([&] {
            const std::unique_ptr<PrivateConnection> connection = PrivateConnection::toLocation(m_path);
            QSqlQuery query(connection->db());
            // On the file engine BEGIN IMMEDIATE takes the write lock at once, so the second step
            // only needs to run. On a server, SELECT FOR UPDATE locks T1's row.
            const QStringList steps{
                perEngine(m_path, "BEGIN IMMEDIATE", "BEGIN"),
                perEngine(m_path, "SELECT 1", "SELECT 1 FROM \"Tools\" WHERE \"PartRef\" = 'T1' FOR UPDATE"),
                QString("INSERT INTO StockMoves (MovedAt, Kind, PartRef, UndoesMoveId) VALUES ('now', 'undo', 'T1', %1)")
                    .arg(receipt)};
            for (const QString& step : steps) {
                if (otherFailed.isEmpty() && !query.exec(step))
                    otherFailed = step + ": " + query.lastError().text();
            }
            // Finishing the query leaves its transaction and lock in place; only COMMIT below ends
            // them.
            query.finish();
            locked.release();
            // Holding the lock for 800 ms keeps the undo below waiting, so it sees the committed
            // undo move only after the commit.
            QThread::msleep(800);
            if (otherFailed.isEmpty() && !query.exec("COMMIT"))
                otherFailed = query.lastError().text();
        });
        locked.acquire();
        // This undo has to wait for the lock. It then finds the other program's undo and must
        // refuse rather than write a second one.
        const Result<ReceiptUndo::Undone> undone = ReceiptUndo::undo(*m_tools, *m_orderItems, receipt);
        // otherFailed is read only after join, so the thread has finished writing it.
        other.join();
        QVERIFY2(otherFailed.isEmpty(), qPrintable(otherFailed));
        QVERIFY2(undone.ok(), qPrintable(undone.error()));
        QVERIFY2(undone->refusal.startsWith(QString("The receipt %1 was undone already, by move ").arg(receipt)),
                 qPrintable(undone->refusal));
        // The other program wrote only a move and no figure, so the figures still match before.
        // The single move after the receipt is the other program's.
        QCOMPARE(everything(), before);
        QCOMPARE(rawLines(m_path, QString("SELECT COUNT(*) FROM StockMoves WHERE MoveId > %1").arg(receipt)),
                 QStringList{"1"});
    }

    // A move's lines are all kept, each field in its place, however many there are (the lines go in
    // inserts of several rows).
    void everyLineOfAMoveKept_data() {
        QTest::addColumn<int>("count");
        // Move sizes from a single line up to 200, each checked as its own data row.
        for (const int count : {1, 2, 63, 64, 65, 200})
            QTest::newRow(qPrintable(QString::number(count))) << count;
    }
    void everyLineOfAMoveKept() {
        QFETCH(int, count);
        StockMove move;
        move.kind = StockMoves::Kind::Receipt;
        move.partRef = "T1";
        move.orderItemsId = "PO-1";
        move.quantityChange = count;
        QStringList expected;
        for (int i = 0; i < count; ++i) {
            move.lines.append({1000 + i, -double(i + 1), QVariant(2.0), QVariant(i % 7 + 0.5)});
            expected.append(QString("%1|%2|2|%3").arg(1000 + i).arg(-(i + 1)).arg(i % 7 + 0.5));
        }
        qint64 moveId = 0;
        // ensure runs before record inside the same transaction, because a fresh file has no
        // history until its first booking. A failure from record aborts the transaction with its
        // error code.
        const Status stored = StoresDatabase::inTransaction(m_path, "Recording a move", [&]() -> Status {
            if (Status ready = StockMoves::ensure(m_path); !ready)
                return ready;
            const Result<qint64> recorded = StockMoves::record(m_path, move);
            if (!recorded)
                return Status::failure(recorded.error(), recorded.code());
            moveId = *recorded;
            return Status::success();
        });
        QVERIFY2(stored.ok(), qPrintable(stored.error()));
        QCOMPARE(rawLines(m_path, QString("SELECT OrderLineId, OutstandingChange, UnitValueBefore, UnitValueAfter "
                                          "FROM StockMoveLines WHERE MoveId = %1 ORDER BY OrderLineId")
                                      .arg(moveId)),
                 expected);
        // Reading the move back must return every line, with the highest order line id last.
        const Result<std::optional<StockMove>> read =
            StockMoves::read(*StoresDatabase::connection(m_path), moveId);
        QVERIFY(read.ok() && read->has_value());
        QCOMPARE((*read)->lines.size(), count);
        QCOMPARE((*read)->lines.last().orderLineId, qint64(1000 + count - 1));
    }

    void undoRefused_data() {
        QTest::addColumn<QString>("since");
        QTest::addColumn<QString>("reason");
        // Each case changes the database after the receipt with raw SQL, so no move is recorded.
        // T1's quantity falls below what was received, or the PO-1 line is deleted, or T1 is
        // deleted.
        QTest::newRow("stock taken since") << "UPDATE \"Tools\" SET \"Quantity\" = 2 WHERE \"PartRef\" = 'T1'"
                                           << "has since been taken";
        QTest::newRow("line gone") << "DELETE FROM \"OrderItems\" WHERE \"OrderItemsId\" = 'PO-1'"
                                   << "no longer in the stores database";
        QTest::newRow("tool gone") << "DELETE FROM \"Tools\" WHERE \"PartRef\" = 'T1'"
                                   << "no longer in the stores database";
    }
    void undoRefused() {
        QFETCH(QString, since);
        QFETCH(QString, reason);
        addLine("T1", "3");
        receive("T1", "5");
        rawExec(m_path, {since});
        const QStringList before = everything();
        const QStringList history = rawLines(m_path, "SELECT MoveId FROM StockMoves");
        const Result<ReceiptUndo::Undone> undone =
            ReceiptUndo::undo(*m_tools, *m_orderItems, lastMove(StockMoves::Kind::Receipt));
        // A refusal is still an ok result. The reason is in the refusal text, and no figure or
        // move changes.
        QVERIFY(undone.ok());
        QVERIFY2(undone->refusal.contains(reason), qPrintable(undone->refusal));
        QCOMPARE(everything(), before);
        QCOMPARE(rawLines(m_path, "SELECT MoveId FROM StockMoves"), history);
    }

    // A figure the viewer shows is stored only while the database still holds it: another storekeeper's
    // booking made meanwhile is neither overwritten nor left out of the history.
    void viewerEditOfAStaleFigure_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("storedMeanwhile");
        QTest::addColumn<QString>("refusal");
        // In each case another booking changes the figure after the grid has read it: Tool Stock
        // types 15 for T1, or a receipt of 1 against PO-0 takes T1's outstanding 4 down to 3.
        QTest::newRow("tool's quantity typed in Tool Stock")
            << "Tools" << "Quantity" << "15" << "the figures of the tool \"T1\"";
        QTest::newRow("line's outstanding quantity after a receipt")
            << "OrderItems" << "OutstandingQuantity" << "3" << "the figures of the line for the tool \"T1\" in the order list \"PO-0\"";
    }
    void viewerEditOfAStaleFigure() {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, storedMeanwhile);
        QFETCH(QString, refusal);
        const Result<QSqlDatabase> db = StoresDatabase::connection(m_path);
        QVERIFY(db.ok());
        Result<std::unique_ptr<EditableTableModel>> opened = EditableTableModel::open(*db, table, nullptr);
        QVERIFY2(opened.ok(), qPrintable(opened.error()));
        EditableTableModel& viewer = **opened;
        int column = -1;
        // Finds the column whose header is the field name; if the name appeared twice, the last
        // match would win.
        for (int c = 0; c < viewer.columnCount(); ++c) {
            if (viewer.headerData(c, Qt::Horizontal).toString() == field)
                column = c;
        }
        QVERIFY(column >= 0);
        const QModelIndex cell = viewer.index(0, column);
        // The figure the grid read before the other booking.
        const QString shown = viewer.data(cell, Qt::EditRole).toString();

        if (table == "Tools") {
            TableCursor toolStock(QString::fromLatin1(Schema::Tools::Table));
            toolStock.setDatabaseName(m_path);
            ToolRecords::keepStockHistory(toolStock, StockMoves::Kind::Typed);
            QVERIFY(toolStock.refresh().ok());
            toolStock.setIndex("PartRef");
            QVERIFY(toolStock.seek("T1").ok());
            toolStock.setText("Quantity", storedMeanwhile);
            QVERIFY(toolStock.saveCurrentRecord().ok());
        } else {
            // Receiving 1 on PO-0 lowers that line's outstanding quantity from 4 to 3.
            receive("T1", "1", "0", "PO-0");
        }
        QCOMPARE(viewer.data(cell, Qt::EditRole).toString(), shown); // the grid still shows what it read
        const QStringList history = rawLines(m_path, "SELECT MoveId FROM StockMoves ORDER BY MoveId");

        QSignalSpy failed(&viewer, &EditableTableModel::writeFailed);
        // Writing 12 over a figure that has changed since it was read is refused. The model
        // reports this once through writeFailed and returns false.
        QVERIFY(!viewer.setData(cell, "12", Qt::EditRole));
        QCOMPARE(failed.size(), 1);
        const QString message = failed.first().first().toString();
        QVERIFY2(message.contains("Another program changed " + refusal), qPrintable(message));
        // After the refusal the grid shows the value now stored.
        QCOMPARE(viewer.data(cell, Qt::EditRole).toString(), storedMeanwhile);
        const QList<QVariantList> stored =
            rawRows(m_path, QString("SELECT \"%1\" FROM \"%2\" ORDER BY rowid").arg(field, table));
        // The values are compared as numbers, so how the engine renders the stored figure does not
        // matter.
        QCOMPARE(stored.value(0).value(0).toDouble(), storedMeanwhile.toDouble());
        // The refused edit added no move.
        QCOMPARE(rawLines(m_path, "SELECT MoveId FROM StockMoves ORDER BY MoveId"), history);
        checkSums();

        // Edited again, now from the figure shown, it is stored with its move.
        QVERIFY(viewer.setData(cell, "12", Qt::EditRole));
        // The second write starts from the figure now shown, so it is stored and adds exactly one
        // table edit move.
        QCOMPARE(viewer.data(cell, Qt::EditRole).toString(), QString("12"));
        QCOMPARE(rawLines(m_path, "SELECT COUNT(*) FROM StockMoves WHERE Kind = 'table edit'"), QStringList{"1"});
        checkSums();
    }

    // The undo of a receipt changes only the very lines the receipt changed: a record number that came to name
    // another line is not followed, whatever the record id says.
    void undoRefusedForAnotherLineUnderTheSameId_data() {
        QTest::addColumn<QString>("orderList");
        QTest::addColumn<QString>("partRef");
        QTest::newRow("a line of another order list") << "ORD9" << "T1";
        QTest::newRow("a line for another tool") << "R1" << "T2";
    }
    void undoRefusedForAnotherLineUnderTheSameId() {
        QFETCH(QString, orderList);
        QFETCH(QString, partRef);
        // A 3-off line for T1 on R1, with 2 received against it, so the receipt records that
        // line's record id.
        const OrderLine line = addLine("T1", "3", "R1");
        receive("T1", "2", "0", "R1");
        const qint64 receipt = lastMove(StockMoves::Kind::Receipt);
        // The line goes, and a line added elsewhere is given its record id.
        rawExec(m_path, {QString("DELETE FROM \"OrderItems\" WHERE rowid = %1").arg(line.id),
                         QString("INSERT INTO \"OrderItems\" (rowid, \"OrderItemsId\", \"PartRef\", \"Quantity\", "
                                 "\"OutstandingQuantity\", \"UnitValue\") VALUES (%1, '%2', '%3', 5, 5, 2)")
                             .arg(line.id)
                             .arg(orderList, partRef)});
        // The new row reuses the old line's rowid but belongs to another order list or another
        // tool. The undo must see it as a different line.
        const QStringList before = everything();
        const QStringList history = rawLines(m_path, "SELECT MoveId FROM StockMoves ORDER BY MoveId");

        // The preview is checked first and the undo second. Both must name the original line on R1
        // and state that nothing was changed.
        for (const bool undoing : {false, true}) {
            const QString said = undoing ? [&] {
                const Result<ReceiptUndo::Undone> undone = ReceiptUndo::undo(*m_tools, *m_orderItems, receipt);
                return undone.ok() ? undone->refusal : undone.error();
            }()
                                         : [&] {
                                               const Result<ReceiptUndo::Preview> preview =
                                                   ReceiptUndo::preview(*m_tools, *m_orderItems, receipt);
                                               return preview.ok() ? preview->refusal : preview.error();
                                           }();
            QVERIFY2(said.contains("the tool \"T1\" in the order list \"R1\""), qPrintable(said));
            QVERIFY2(said.contains("Nothing was changed"), qPrintable(said));
        }
        // Neither call touched a figure or added a move.
        QCOMPARE(everything(), before);
        QCOMPARE(rawLines(m_path, "SELECT MoveId FROM StockMoves ORDER BY MoveId"), history);
    }

    // The history is only ever added to.
    void movesAreNeverChanged() {
        addLine("T1", "3");
        receive("T1", "2");
        // Raw updates and deletes on the history tables must fail, whatever the connection.
        QVERIFY(!rawExec(m_path, {"UPDATE StockMoves SET QuantityChange = 0"}, true));
        QVERIFY(!rawExec(m_path, {"DELETE FROM StockMoves"}, true));
        QVERIFY(!rawExec(m_path, {"DELETE FROM StockMoveLines"}, true));
        // The history still matches the figures, so the refused statements removed or changed
        // nothing.
        checkSums();
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestStockMoves)
#include "TestStockMoves.moc"
