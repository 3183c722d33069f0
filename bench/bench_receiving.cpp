// A receipt spread over a whole order list through the Receive Tool Stock window (the booking reads the
// tool and the order list inside its transaction, then writes each changed field where it still holds what
// was read), against plain SQL updates of the same rows in one transaction.

#include "Bench.h"
#include "Floor.h"

#include "app/AppContext.h"
#include "db/StockMoves.h"
#include "db/StoresDatabase.h"
#include "receiving/ReceiveToolStock.h"
#include "settings/ProgramFolder.h"
#include "settings/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cstdio>

using namespace Marrowick;
using namespace Marrowick::Bench;

namespace {

// Lets the benchmark run the window's activation handler.
class MeasuredReceiveToolStock : public ReceiveToolStock {
public:
    using ReceiveToolStock::ReceiveToolStock;
    // Gives the benchmark a public way to call the window's protected activation handler, which
    // runs once after show() and before Find is clicked.
    void activate() { windowActivated(); }
};

// Find Order Form is answered with the order list under measurement.
class AnsweringInputBox final : public InputBoxService {
public:
    // Whatever the prompt, returns the text set in answer, so Find Order Form receives the order
    // list number without a dialog.
    QString ask(const QString&, const QString&, const QString&) override { return answer; }
    // No password is asked for in this run, so an empty string is enough.
    QString askPassword(const QString&, const QString&) override { return QString(); }
    QString answer;
};

// A statement without values (BEGIN, COMMIT) is run as it is: a server prepares no transaction control.
void execOrDie(QSqlQuery& query, const QString& sql, const QVariantList& values = {}) {
    // Statements without values are executed directly, and any failure ends the run, so a
    // half-booked receipt is never timed or checked.
    if (values.isEmpty()) {
        if (!query.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        return;
    }
    // Values bind in order to the positional placeholders, so the list must match them one for
    // one.
    if (!query.prepare(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
}

// The outstanding quantity the reset gives every line. The receipt books OutstandingEach ×
// LinesPerOrderList, so every line falls to exactly zero.
constexpr double OutstandingEach = 2;

// Every line of the order list is for the one tool, each with the same outstanding quantity; the tool's
// figures as before any receipt.
void resetOrderList(QSqlQuery& query, const QString& number, const QString& partRef) {
    // Four values for the three visible placeholders: number is bound twice, once for the
    // keyEquals condition and once for the OrderItemsId test. UnitValue 2.5 is the figure the
    // history rows record as the value before.
    execOrDie(query,
              QStringLiteral("UPDATE \"OrderItems\" SET \"PartRef\" = ?, \"OutstandingQuantity\" = ?, \"UnitValue\" = 2.5 "
                             "WHERE %1 AND \"OrderItemsId\" = ?")
                  .arg(keyEquals(QStringLiteral("\"OrderItemsId\""))),
              {partRef, OutstandingEach, number, number});
    // Puts back the tool's figures that the fixed plain SQL and floor updates assume: Quantity 7
    // becomes 7 + received, AllocatedQty 600 becomes 0 (AllocatedChange −600), and CostEach 1.75
    // is CostBefore.
    execOrDie(query,
              QStringLiteral("UPDATE \"Tools\" SET \"CostEach\" = 1.75, \"Quantity\" = 7, \"AllocatedQty\" = 600 "
                             "WHERE %1 AND \"PartRef\" = ?")
                  .arg(keyEquals(QStringLiteral("\"PartRef\""))),
              {partRef, partRef});
}

// Binds key twice, once for the keyEquals condition and once for the column test, and collects the
// first column as integers in the order the query returns them.
QList<qint64> rowIds(const QSqlDatabase& db, const QString& sql, const QString& key) {
    QSqlQuery query(db);
    execOrDie(query, sql, {key, key});
    QList<qint64> ids;
    while (query.next())
        ids.append(query.value(0).toLongLong());
    return ids;
}

} // namespace

MARROWICK_BENCH_SERVER_CASE(receiving_update) {
    const int listNumber = 7;
    const QString number = orderListNumber(listNumber);
    // For listNumber 7, the first arg gives "0007" and the second "000007", so partRef is "F0007
    // 000007".
    const QString partRef =
        QStringLiteral("F%1 %2").arg(listNumber, 4, 10, QLatin1Char('0')).arg(listNumber, 6, 10, QLatin1Char('0'));
    // The whole delivery as the text typed into the quantity field: 2 per line times
    // LinesPerOrderList.
    const QString received = QString::number(OutstandingEach * LinesPerOrderList);
    // The window and the plain SQL each book against their own file, so neither run's writes
    // change the figures the other starts from.
    const QString cursorPath = writableStoresDatabase(QStringLiteral("ReceivingCursor.mdb"));
    const QString baselinePath = writableStoresDatabase(QStringLiteral("ReceivingBaseline.mdb"));

    // The cursor file is reset through the program's own transaction and connection. A failed
    // reset is fatal.
    auto resetCursorFile = [&] {
        const Status reset =
            StoresDatabase::inTransaction(cursorPath, QStringLiteral("Resetting the order list"), [&]() -> Status {
                QSqlQuery query(*StoresDatabase::connection(cursorPath));
                resetOrderList(query, number, partRef);
                return Status::success();
            });
        if (!reset)
            qFatal("%s", qPrintable(reset.error()));
    };
    // The baseline file is reset inside an explicit BEGIN and COMMIT on the same connection the
    // plain SQL runs use.
    QSqlDatabase db = baselineConnection(baselinePath);
    auto resetBaselineFile = [&] {
        QSqlQuery query(db);
        execOrDie(query, QStringLiteral("BEGIN"));
        resetOrderList(query, number, partRef);
        execOrDie(query, QStringLiteral("COMMIT"));
    };

    // A program folder whose StoresPos.ini names the cursor's copy.
    const QString folderPath = QDir(temporaryFolder()).filePath(QStringLiteral("receiving_program_folder"));
    QDir().mkpath(folderPath);
    ProgramFolder folder(folderPath);
    // StoresPos.ini names the cursor's file, so the window opens cursorPath rather than the
    // baseline file.
    if (Status written = SettingsFile::replace(folder.filePath(QStringLiteral("StoresPos.ini")), {cursorPath});
        !written)
        qFatal("%s", qPrintable(written.error()));
    PrintingMessageBox messages;
    AnsweringInputBox answers;
    answers.answer = number;
    // Only a message box and the input box are supplied. messages.shown is later read to tell
    // whether the booking raised any message.
    AppContext context(Services{&messages, &answers, nullptr, nullptr, nullptr, nullptr}, folder);
    MeasuredReceiveToolStock window(context);
    window.show();
    // The window is shown and activated before its child widgets are looked up and before Find is
    // clicked.
    window.activate();
    auto* list = window.findChild<QListWidget*>(QStringLiteral("lstOrderItems"));
    auto* partRefField = window.findChild<QLineEdit*>(QStringLiteral("txtPartRefx"));
    auto* quantityField = window.findChild<QLineEdit*>(QStringLiteral("txtQuantityx"));
    auto* unitValueField = window.findChild<QLineEdit*>(QStringLiteral("txtUnitValuex"));
    auto* update = window.findChild<QPushButton*>(QStringLiteral("cmdUpdateToolStock"));

    // The list must hold the reset figures before Find fills it, and a wrong line count stops the
    // run before any timing.
    resetCursorFile();
    window.findChild<QPushButton*>(QStringLiteral("cmdAddFind"))->click();
    if (list->count() != LinesPerOrderList)
        qFatal("the order list shows %d lines", int(list->count()));

    // The storekeeper picks a line, then books the whole delivery at a new unit value.
    auto receiveThroughWindow = [&] {
        Q_EMIT list->itemClicked(list->item(0));
        quantityField->setText(received);
        unitValueField->setText(QStringLiteral("3.75"));
        update->click();
        if (!partRefField->text().isEmpty() || messages.shown != 0)
            qFatal("the receipt was not booked");
    };

    // Row ids are read once, before timing, from the baseline file, and are shared by the plain
    // SQL and floor runs.
    const QList<qint64> lineIds = rowIds(db,
                                         QStringLiteral("SELECT rowid FROM \"OrderItems\" WHERE %1 AND \"OrderItemsId\" = ? "
                                                        "ORDER BY rowid")
                                             .arg(keyEquals(QStringLiteral("\"OrderItemsId\""))),
                                         number);
    // QList::value(0) yields 0 when no tool row matches.
    const qint64 toolId =
        rowIds(db,
               QStringLiteral("SELECT rowid FROM \"Tools\" WHERE %1 AND \"PartRef\" = ?").arg(keyEquals(QStringLiteral("\"PartRef\""))),
               partRef)
            .value(0);
    // The receipt's updates in plain SQL: the tool, then every line of the order list.
    auto updateThroughSql = [&](QSqlQuery& query) {
        // Fixed figures: CostEach 3.75, Quantity 7 + received, AllocatedQty 0. They hold only
        // because each run starts from the reset's 7 and 600.
        execOrDie(query,
                  QStringLiteral("UPDATE \"Tools\" SET \"CostEach\" = ?, \"Quantity\" = ?, \"AllocatedQty\" = ? WHERE rowid = ?"),
                  {3.75, 7 + OutstandingEach * LinesPerOrderList, 0.0, toolId});
        // Prepared once and then executed once per line, with its three parameters rebound by
        // index each time.
        if (!query.prepare(
                QStringLiteral("UPDATE \"OrderItems\" SET \"UnitValue\" = ?, \"OutstandingQuantity\" = ? WHERE rowid = ?")))
            qFatal("%s", qPrintable(query.lastError().text()));
        for (qint64 id : lineIds) {
            query.bindValue(0, 3.75);
            query.bindValue(1, 0.0);
            query.bindValue(2, id);
            query.exec();
        }
    };
    // The updates alone, in one transaction, with no history.
    auto receiveThroughSql = [&] {
        QSqlQuery query(db);
        execOrDie(query, QStringLiteral("BEGIN"));
        updateThroughSql(query);
        execOrDie(query, QStringLiteral("COMMIT"));
    };
    // The same updates with the receipt's move in the stock history: one move and a row per line changed.
    auto receiveThroughSqlWithHistory = [&] {
        QSqlQuery query(db);
        execOrDie(query, QStringLiteral("BEGIN"));
        updateThroughSql(query);
        // One receipt move: quantity +received, allocated −600, outstanding −received, cost 1.75
        // to 3.75. RETURNING hands back the new MoveId as a result row.
        execOrDie(query,
                  QStringLiteral("INSERT INTO StockMoves (MovedAt, MovedBy, Kind, PartRef, OrderItemsId, "
                                 "QuantityChange, AllocatedChange, OutstandingChange, CostBefore, CostAfter) "
                                 "VALUES (?, ?, 'receipt', ?, ?, ?, ?, ?, ?, ?) RETURNING MoveId"),
                  {QStringLiteral("2026-12-13T10:00:00.000Z"), QStringLiteral("bench"), partRef, number,
                   OutstandingEach * LinesPerOrderList, -600.0, -OutstandingEach * LinesPerOrderList, 1.75, 3.75});
        if (!query.next())
            qFatal("the stock move was given no number");
        const qint64 moveId = query.value(0).toLongLong();
        // Releases the INSERT's result before the same query object is prepared again for the
        // history lines.
        query.finish();
        if (!query.prepare(QStringLiteral("INSERT INTO StockMoveLines (MoveId, OrderLineId, OutstandingChange, "
                                          "UnitValueBefore, UnitValueAfter) VALUES (?, ?, ?, ?, ?)")))
            qFatal("%s", qPrintable(query.lastError().text()));
        // One history row per line, each recording −OutstandingEach and the unit value going from
        // 2.5 to 3.75.
        for (qint64 id : lineIds) {
            query.bindValue(0, moveId);
            query.bindValue(1, id);
            query.bindValue(2, -OutstandingEach);
            query.bindValue(3, 2.5);
            query.bindValue(4, 3.75);
            query.exec();
        }
        execOrDie(query, QStringLiteral("COMMIT"));
    };
    // Both files keep a stock history before the runs: its start (a move per tool) is not a receipt's cost.
    for (const QString& path : {cursorPath, baselinePath}) {
        // StockMoves::ensure runs on both files here, untimed, so the history already exists and
        // its starting rows are not charged to any receipt.
        const Status started = StoresDatabase::inTransaction(path, QStringLiteral("Starting the stock history"),
                                                             [&] { return StockMoves::ensure(path); });
        if (!started)
            qFatal("%s", qPrintable(started.error()));
    }

    // The floor: the same updates and history through the engine's own interface, statements prepared
    // once, the history's lines in one multi-row insert.
    FloorConnection floor(baselinePath);
    FloorStatement floorTool(floor, QStringLiteral("UPDATE \"Tools\" SET \"CostEach\" = ?, \"Quantity\" = ?, "
                                                   "\"AllocatedQty\" = ? WHERE rowid = ?"));
    FloorStatement floorLine(floor, QStringLiteral("UPDATE \"OrderItems\" SET \"UnitValue\" = ?, "
                                                   "\"OutstandingQuantity\" = ? WHERE rowid = ?"));
    FloorStatement floorMove(floor, QStringLiteral("INSERT INTO StockMoves (MovedAt, MovedBy, Kind, PartRef, "
                                                   "OrderItemsId, QuantityChange, AllocatedChange, OutstandingChange, "
                                                   "CostBefore, CostAfter) VALUES (?, ?, 'receipt', ?, ?, ?, ?, ?, ?, "
                                                   "?) RETURNING MoveId"));
    // One "(?, ?, ?, ?, ?)" group per line, so all history lines go in a single statement. With 3
    // lines that is 15 placeholders.
    QStringList lineRows;
    for (int i = 0; i < lineIds.size(); ++i)
        lineRows.append(QStringLiteral("(?, ?, ?, ?, ?)"));
    FloorStatement floorMoveLines(floor, QStringLiteral("INSERT INTO StockMoveLines (MoveId, OrderLineId, "
                                                        "OutstandingChange, UnitValueBefore, UnitValueAfter) VALUES ")
                                             + lineRows.join(QStringLiteral(", ")));
    // The UTF-8 conversions are made once, outside the timed work.
    const QByteArray partRefUtf8 = partRef.toUtf8();
    const QByteArray numberUtf8 = number.toUtf8();
    auto receiveThroughFloor = [&] {
        floor.exec("BEGIN");
        floorTool.bind(0, 3.75).bind(1, 7 + OutstandingEach * LinesPerOrderList).bind(2, 0.0).bind(3, toolId);
        // next() runs the update, and finish() resets the statement so it can be bound again for
        // the next run or line.
        floorTool.next();
        floorTool.finish();
        for (qint64 id : lineIds) {
            floorLine.bind(0, 3.75).bind(1, 0.0).bind(2, id);
            floorLine.next();
            floorLine.finish();
        }
        floorMove.bind(0, QByteArrayView("2026-12-13T10:00:00.000Z"))
            .bind(1, QByteArrayView("bench"))
            .bind(2, partRefUtf8)
            .bind(3, numberUtf8)
            .bind(4, OutstandingEach * LinesPerOrderList)
            .bind(5, -600.0)
            .bind(6, -OutstandingEach * LinesPerOrderList)
            .bind(7, 1.75)
            .bind(8, 3.75);
        // Like the plain SQL insert, this returns the move's number as a result row, which is read
        // before finish().
        if (!floorMove.next())
            qFatal("the stock move was given no number");
        const qint64 moveId = floorMove.integer(0);
        floorMove.finish();
        for (int i = 0; i < lineIds.size(); ++i)
            floorMoveLines.bind(5 * i, moveId)
                .bind(5 * i + 1, lineIds.at(i))
                .bind(5 * i + 2, -OutstandingEach)
                .bind(5 * i + 3, 2.5)
                .bind(5 * i + 4, 3.75);
        floorMoveLines.next();
        floorMoveLines.finish();
        floor.exec("COMMIT");
    };
    // Window and floor timings are collected pairwise, one of each per run, for floorRatio.
    std::vector<Timing> programRuns;
    std::vector<Timing> floorRuns;

    // Each run books the same receipt on the same figures: the order list is reset, untimed, before it.
    Timing cursorBest{-1, -1};
    Timing baselineBest{-1, -1};
    Timing updatesBest{-1, -1};
    // Wall and CPU minima are kept separately, so the best wall time and the best CPU time may
    // come from different runs.
    const auto keepBest = [](Timing& best, const Timing& run) {
        best.wallMs = best.wallMs < 0 ? run.wallMs : std::min(best.wallMs, run.wallMs);
        best.cpuMs = best.cpuMs < 0 ? run.cpuMs : std::min(best.cpuMs, run.cpuMs);
    };
    // At least three runs, or more when Bench::floorRuns() asks for them.
    for (int run = 0; run < std::max(3, Bench::floorRuns()); ++run) {
        // The floor and both plain SQL variants book the same rows of the baseline file, so it is
        // reset before each of them.
        resetBaselineFile();
        floorRuns.push_back(timeOnce(receiveThroughFloor));
        resetBaselineFile();
        keepBest(updatesBest, timeWork(receiveThroughSql, 1));
        resetBaselineFile();
        keepBest(baselineBest, timeWork(receiveThroughSqlWithHistory, 1));
        resetCursorFile();
        // The list shows the lines as the reset left them: a pick acts only on a line as it was listed.
        window.findChild<QPushButton*>(QStringLiteral("cmdAddFind"))->click();
        const Timing booked = timeOnce(receiveThroughWindow);
        programRuns.push_back(booked);
        keepBest(cursorBest, booked);
    }
    floorRatio(QStringLiteral("receipt over %1 lines").arg(LinesPerOrderList), programRuns, floorRuns);
    const double updatesMs = updatesBest.wallMs;
    const double cursorMs = cursorBest.wallMs;
    const double baselineMs = baselineBest.wallMs;
    // Read from the cursor file after the last run: every line of the list must show 0 outstanding
    // at 3.75.
    QSqlQuery check(*StoresDatabase::connection(cursorPath));
    execOrDie(check,
              QStringLiteral("SELECT COUNT(*) FROM \"OrderItems\" WHERE \"OrderItemsId\" = ? AND "
                             "\"OutstandingQuantity\" = 0 AND \"UnitValue\" = 3.75"),
              {number});
    if (!check.next() || check.value(0).toInt() != LinesPerOrderList)
        qFatal("the receipt did not reach every line");
    // The ratios print as 0 when the divisor was not positive, rather than dividing by zero.
    std::printf("%sreceipt of %s spread over an order list of %d lines in a table of %d, with its stock move: cursor "
                "%.1f ms, SQL baseline %.1f ms, ratio %.2f (the updates alone in plain SQL: %.1f ms, ratio %.2f); cpu: cursor "
                "%.1f ms, SQL baseline %.1f ms, ratio %.2f (the updates alone %.1f ms)\n",
                qPrintable(label()), qPrintable(received), LinesPerOrderList, OrderListCount * LinesPerOrderList, cursorMs, baselineMs,
                baselineMs > 0 ? cursorMs / baselineMs : 0.0, updatesMs, updatesMs > 0 ? cursorMs / updatesMs : 0.0,
                cursorBest.cpuMs, baselineBest.cpuMs, baselineBest.cpuMs > 0 ? cursorBest.cpuMs / baselineBest.cpuMs : 0.0,
                updatesBest.cpuMs);
    std::fflush(stdout);
    // Stores whatever edits the window still holds; a failure is fatal.
    if (Status closed = window.storePendingEdits(); !closed)
        qFatal("%s", qPrintable(closed.error()));
}
