// The Order Form: its activation and the loading of an order list against plain SQL reads of the same
// data, and the cost of adding and removing one line against plain SQL doing the same changes.

#include "Bench.h"
#include "Floor.h"

#include "app/AppContext.h"
#include "db/OrderLines.h"
#include "db/Schema.h"
#include "db/StockMoves.h"
#include "db/StoresDatabase.h"
#include "db/TableCursor.h"
#include "ordering/OrderForm.h"
#include "ordering/OrderLineBooking.h"
#include "settings/ProgramFolder.h"
#include "settings/SettingsFile.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QListWidget>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cstdio>
#include <vector>

using namespace Marrowick;
using namespace Marrowick::Bench;

namespace {

qint64 orderSink = 0; // keeps the reads from being optimised away

// Inherits OrderForm's constructors and makes its windowActivated() callable from outside as
// activate(), so the benchmarks can run the form's activation handling directly and as often as
// they need.
class MeasuredOrderForm : public OrderForm {
public:
    using OrderForm::OrderForm;
    void activate() { windowActivated(); }
};

// A program folder whose settings name the database, order list 0 and a supplier's entry.
ProgramFolder orderProgramFolder(const QString& databasePath,
                                 const QString& folderName = QStringLiteral("order_program_folder")) {
    // The folder sits under temporaryFolder(), and folderName keeps the small and large runs in
    // folders of their own; mkpath also succeeds when the folder is already there.
    const QString folderPath = QDir(temporaryFolder()).filePath(folderName);
    QDir().mkpath(folderPath);
    ProgramFolder folder(folderPath);
    // Each entry pairs a settings file name with the single value written to it; order list 0 is
    // the list the form opens, and the activation check later expects it to hold LinesPerOrderList
    // lines.
    const QList<QPair<const char*, QString>> files{
        {FileNames::StoresPos, databasePath},
        {FileNames::CurrentOrder, orderListNumber(0)},
        {FileNames::CurrentSupplier, QStringLiteral("Company 7 | SUPPLIER 0007")},
    };
    // Any file that cannot be written aborts the whole run, since the form would otherwise start
    // on settings other than these.
    for (const auto& [name, value] : files)
        if (Status written = SettingsFile::replace(folder.filePath(QString::fromLatin1(name)), {value}); !written)
            qFatal("%s", qPrintable(written.error()));
    return folder;
}

// Values are bound by position in the order given; a failed exec aborts with the SQL text, so a
// broken statement never reaches the timings.
void exec(QSqlQuery& query, const QString& sql, const QVariantList& values = {}) {
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
}

// A statement prepared once and run again and again with new values, as the program keeps its own.
class Statement {
public:
    // The query is forward-only because the rows are only stepped through once, and it is prepared
    // once here so later runs only rebind and execute; a prepare failure aborts at construction.
    Statement(const QSqlDatabase& db, const QString& sql) : m_query(db), m_sql(sql) {
        m_query.setForwardOnly(true);
        if (!m_query.prepare(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(m_query.lastError().text()));
    }
    // Runs it; a SELECT's first row is current.
    QSqlQuery& run(const QVariantList& values) {
        // Binding by index overwrites the previous run's values, so every call has to pass a value
        // for each placeholder, in placeholder order.
        for (int i = 0; i < values.size(); ++i)
            m_query.bindValue(i, values.at(i));
        if (!m_query.exec())
            qFatal("%s: %s", qPrintable(m_sql), qPrintable(m_query.lastError().text()));
        // The result of next() is not checked: for an UPDATE, a DELETE or an INSERT without
        // RETURNING there is simply no current row, and callers read values only from statements
        // that return one.
        m_query.next();
        // The returned query is the object shared by every run of this statement, so values read
        // from it hold only until the next run.
        return m_query;
    }

private:
    QSqlQuery m_query;
    QString m_sql;
};

// The order list's lines as the window lists them, read with one plain query. The index ignores letter
// case, so the query names that collation to be served by it, and keeps the lines of exactly this number.
int plainOrderListRead(const QSqlDatabase& db, const QString& number) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const QString key = QStringLiteral("\"OrderItemsId\"");
    // Two values are bound: the first for the placeholder inside keyEquals()'s case-ignoring
    // condition, the second for the exact match that drops keys differing only in letter case.
    exec(query,
         QStringLiteral("SELECT rowid, \"OrderItemsId\", \"Date\", \"RqDate\", \"ClockNo\", \"Quantity\", "
                        "\"OutstandingQuantity\", \"Comment\", \"PartRef\", \"UnitValue\" FROM \"OrderItems\" "
                        "WHERE %1 AND \"OrderItemsId\" = ? ORDER BY %2")
             .arg(keyEquals(key), keyOrder(key)),
         {number, number});
    // Each row becomes an OrderLine and then its list text, so this baseline pays the same
    // per-line formatting that the program's own read pays; every column is taken as text because
    // OrderLine holds text.
    int lines = 0;
    while (query.next()) {
        OrderLine line;
        line.id = query.value(0).toLongLong();
        line.orderItemsId = query.value(1).toString();
        line.date = query.value(2).toString();
        line.rqDate = query.value(3).toString();
        line.clockNo = query.value(4).toString();
        line.quantity = query.value(5).toString();
        line.outstandingQuantity = query.value(6).toString();
        line.comment = query.value(7).toString();
        line.partRef = query.value(8).toString();
        line.unitValue = query.value(9).toString();
        orderSink += OrderLines::orderLineText(line).size();
        ++lines;
    }
    // The count of lines read is the return value; callers add it to orderSink.
    return lines;
}

// The order list's lines read as plainOrderListRead() reads them, through the engine's own interface.
class FloorOrderList {
public:
    // The SQL text matches plainOrderListRead()'s, so both reads use the same index condition and
    // the same order.
    explicit FloorOrderList(FloorConnection& floor)
        : m_statement(floor, QStringLiteral("SELECT rowid, \"OrderItemsId\", \"Date\", \"RqDate\", \"ClockNo\", "
                                            "\"Quantity\", \"OutstandingQuantity\", \"Comment\", \"PartRef\", "
                                            "\"UnitValue\" FROM \"OrderItems\" WHERE %1 AND \"OrderItemsId\" = ? "
                                            "ORDER BY %2")
                                 .arg(keyEquals(QStringLiteral("\"OrderItemsId\"")),
                                      keyOrder(QStringLiteral("\"OrderItemsId\"")))) {}

    int read(const QString& number) {
        // The UTF-8 bytes of the number fill both placeholders, as the two bound values do in
        // plainOrderListRead().
        const QByteArray key = number.toUtf8();
        m_statement.bind(0, key).bind(1, key);
        int lines = 0;
        while (m_statement.next()) {
            OrderLine line;
            line.id = m_statement.integer(0);
            line.orderItemsId = m_statement.text(1);
            line.date = m_statement.text(2);
            line.rqDate = m_statement.text(3);
            line.clockNo = m_statement.text(4);
            // The numeric columns come back as numbers and are turned into text with
            // QString::number, where the Qt baseline takes the driver's text for them.
            line.quantity = QString::number(m_statement.number(5));
            line.outstandingQuantity = QString::number(m_statement.number(6));
            line.comment = m_statement.text(7);
            line.partRef = m_statement.text(8);
            line.unitValue = QString::number(m_statement.number(9));
            orderSink += OrderLines::orderLineText(line).size();
            ++lines;
        }
        // finish() ends this pass so that the same prepared statement can be bound and stepped
        // again on the next call.
        m_statement.finish();
        return lines;
    }

private:
    // Prepared once, in the constructor, and reused by every read().
    FloorStatement m_statement;
};

} // namespace

namespace {

// A change another program stores: the window's next activation finds the stores changed and reads its
// lists again. The file's user version is written, no record.
void changeElsewhere(const QSqlDatabase& other) {
    // The counter is static, so each call writes a value one higher than the last, across both
    // measureOrderForm() runs; consecutive writes never store the same version.
    static int version = 0;
    QSqlQuery query(other);
    exec(query, QStringLiteral("PRAGMA user_version = %1").arg(++version));
}

// The Order Form's activation on the stores database at path, reading its lists again and with nothing
// changed, against the plain read of the same columns and order list.
void measureOrderForm(const QString& path, int tools, int suppliers, const QString& folderName) {
    // Messages the program would show are printed and counted, and the count is printed once the
    // measurements end.
    PrintingMessageBox messages;
    // The message box is the only service given; the other five are null.
    AppContext context(Services{&messages, nullptr, nullptr, nullptr, nullptr, nullptr},
                       orderProgramFolder(path, folderName));
    MeasuredOrderForm window(context);
    window.show();
    // A first activation before any timing loads the lists, so the size check below has something
    // to inspect.
    window.activate();
    auto* stock = window.findChild<QListView*>(QStringLiteral("lstStock"));
    auto* lines = window.findChild<QListWidget*>(QStringLiteral("lstOrderItems"));
    auto* supplierList = window.findChild<QComboBox*>(QStringLiteral("lstSuppliers"));
    // Wrong counts mean the settings or the database did not load as expected, so the run aborts
    // rather than time some other workload.
    if (stock->model()->rowCount() != tools || lines->count() != LinesPerOrderList)
        qFatal("the lists hold %d tools and %d order lines", int(stock->model()->rowCount()), int(lines->count()));

    // This separate connection serves both the plain reads and changeElsewhere(), so each change
    // comes from a connection other than the window's.
    QSqlDatabase db = baselineConnection(path);
    // The baseline reads the tools' PartRef, three supplier columns and order list 0, which are
    // the data the window's lists show.
    const auto plainRead = [&] {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        exec(query, QStringLiteral("SELECT PartRef FROM Tools"));
        QStringList toolIds;
        while (query.next())
            toolIds.append(query.value(0).toString());
        exec(query, QStringLiteral("SELECT SupplierID, \"Group\", AddressLine1 FROM Supplier"));
        while (query.next())
            orderSink +=
                query.value(0).toString().size() + query.value(1).toString().size() + query.value(2).toString().size();
        orderSink += toolIds.size() + plainOrderListRead(db, orderListNumber(0));
    };
    // The list sizes go into orderSink after each activation, so the window's state is read on
    // every run.
    const auto activate = [&] {
        window.activate();
        orderSink += stock->model()->rowCount() + lines->count() + supplierList->count();
    };
    const QString sizes = QStringLiteral("%1 tools, %2 suppliers, an order list of %3 lines")
                              .arg(tools)
                              .arg(suppliers)
                              .arg(LinesPerOrderList);
    // The change is made inside the timed program side, so each measured activation includes the
    // version write and a full re-read; the plain side only reads.
    compare(QStringLiteral("Order Form activation: %1, the stores changed elsewhere before each").arg(sizes),
            [&] {
                changeElsewhere(db);
                activate();
            },
            plainRead);
    // Activations with no change between them are timed separately here.
    cacheHit(QStringLiteral("Order Form activation: %1, nothing changed since the last").arg(sizes), activate);
    {
        // The floor: the same rows through the engine's own interface, the tools in the list's order kept as
        // bytes, the supplier list's entries made and sorted.
        FloorConnection floor(path);
        // The tools are read in keyOrder() order, which matches the list's order; the Qt plain
        // read above has no ORDER BY.
        FloorStatement toolIds(floor, QStringLiteral("SELECT \"PartRef\" FROM \"Tools\" ORDER BY %1")
                                          .arg(keyOrder(QStringLiteral("\"PartRef\""))));
        FloorStatement supplierRows(floor, QStringLiteral("SELECT \"SupplierID\", \"Group\", \"AddressLine1\" "
                                                          "FROM \"Supplier\""));
        FloorOrderList orderList(floor);
        // The third lambda writes another version change, so that the activations measured here
        // are given something to re-read, as in the first comparison.
        floorRatio(
            QStringLiteral("Order Form activation, %1 tools, %2 suppliers").arg(tools).arg(suppliers),
            [&] {
                window.activate();
                orderSink += stock->model()->rowCount() + lines->count() + supplierList->count();
            },
            [&] {
                FloorTexts ids;
                // Each PartRef is kept as its raw bytes and never converted to QString.
                while (toolIds.next())
                    ids.append(toolIds.bytes(0));
                // finish() lets the same statement be stepped again on the next timed run.
                toolIds.finish();
                FloorTexts entries;
                readSupplierEntries(supplierRows, entries);
                orderSink += ids.size() + entries.size() + orderList.read(orderListNumber(0));
            },
            [&] { changeElsewhere(db); });
    }
    // A message count other than zero means the form reported something during the runs.
    std::printf("  messages: %d\n", messages.shown);
    (void)window.storePendingEdits();
}

} // namespace

MARROWICK_BENCH_CASE(order_activation) {
    // The first run uses the standard stores database; the second uses a lists database with ten
    // times the tools and suppliers. The two runs use different folder names, so neither run's
    // settings overwrite the other's.
    measureOrderForm(storesDatabase(), ToolCount, SupplierCount, QStringLiteral("order_program_folder"));
    measureOrderForm(listsDatabase(10 * ToolCount, 10 * SupplierCount, 20), 10 * ToolCount, 10 * SupplierCount,
                     QStringLiteral("order_program_folder_large"));
}

MARROWICK_BENCH_SERVER_CASE(order_list_load) {
    // The same order list of LinesPerOrderList lines in a small and in the full OrderItems table.
    QStringList paths{orderItemsDatabase(20), storesDatabase()};
    // The largest OrderItems table is added only for scaled runs, and never on the server.
    if (scaled() && !onServer())
        paths.append(orderItemsDatabase(10 * OrderListCount));
    for (const QString& path : paths) {
        // The cursor is opened and refreshed before any timing, so opening the table is not part
        // of a load.
        TableCursor orderItems(QString::fromLatin1(Schema::OrderItems::Table));
        orderItems.setDatabaseName(path);
        if (Status opened = orderItems.refresh(); !opened)
            qFatal("%s", qPrintable(opened.error()));
        // The row count gives the labels the size of the table that the list was loaded from.
        QSqlDatabase db = baselineConnection(path);
        QSqlQuery count(db);
        exec(count, QStringLiteral("SELECT COUNT(*) FROM \"OrderItems\""));
        count.next();
        const QString number = orderListNumber(7);
        compare(
            QStringLiteral("Loading an order list of %1 lines from %2 order lines")
                .arg(LinesPerOrderList)
                .arg(count.value(0).toLongLong()),
            [&] {
                // Each timed load checks for an error and for the expected line count, and aborts
                // on either.
                const Result<QList<OrderLine>> lines = OrderLines::readOrderList(orderItems, number);
                if (!lines || lines->size() != LinesPerOrderList)
                    qFatal("order list %s: %s", qPrintable(number), qPrintable(lines.error()));
                for (const OrderLine& line : *lines)
                    orderSink += OrderLines::orderLineText(line).size();
            },
            [&] { orderSink += plainOrderListRead(db, number); }, 7);
        // The floor uses a connection of its own through the engine's interface, opened once for
        // each path.
        FloorConnection floor(path);
        FloorOrderList floorList(floor);
        floorRatio(
            QStringLiteral("order list load, %1 lines of %2").arg(LinesPerOrderList).arg(count.value(0).toLongLong()),
            [&] {
                // This is the same program read as in the comparison above, now set against the
                // floor's read.
                const Result<QList<OrderLine>> lines = OrderLines::readOrderList(orderItems, number);
                for (const OrderLine& line : *lines)
                    orderSink += OrderLines::orderLineText(line).size();
            },
            [&] { orderSink += floorList.read(number); });
    }
}

namespace {

// Adds and removes lines through the booking and through plain SQL on a copy of the full stores database
// at path (a file, or a database on the server).
void measureBooking(const QString& path, const QString& where) {
    // The stock history is kept before the runs: its start (a move per tool, on the file) is no line's cost.
    if (Status started = StoresDatabase::inTransaction(path, QStringLiteral("Starting the stock history"),
                                                       [&] { return StockMoves::ensure(path); });
        !started)
        qFatal("%s", qPrintable(started.error()));
    // Both cursors are opened on the copy before timing, so the add and remove passes measure only
    // the bookings.
    TableCursor tools(QString::fromLatin1(Schema::Tools::Table));
    TableCursor orderItems(QString::fromLatin1(Schema::OrderItems::Table));
    for (TableCursor* cursor : {&tools, &orderItems}) {
        cursor->setDatabaseName(path);
        if (Status opened = cursor->refresh(); !opened)
            qFatal("%s", qPrintable(opened.error()));
    }

    // Forty lines are added and then removed in each pass; the printed figures are divided by this
    // count to give one line's cost.
    constexpr int Lines = 40;
    const QString number = orderListNumber(3);
    // lineFor(i) always builds the same line for the same i, so the booking, plain SQL and floor
    // passes make identical changes.
    auto lineFor = [&](int i) {
        OrderLine line;
        line.orderItemsId = number;
        line.date = QStringLiteral("14/03/2026");
        line.rqDate = QStringLiteral("W12");
        // i = 0 orders 1, i = 59 orders 60, and i = 60 orders 1 again.
        line.quantity = QString::number(i % 60 + 1); // some take stock, some allocate
        line.comment = QStringLiteral("bench line %1").arg(i);
        // For example, i = 1 gives "F0037 000037" when FormatCount is above 37: the first number
        // is i·37 modulo FormatCount, padded to four digits, and the second is i·37, padded to
        // six.
        line.partRef =
            QStringLiteral("F%1 %2").arg(i * 37 % FormatCount, 4, 10, QChar(u'0')).arg(i * 37, 6, 10, QChar(u'0'));
        line.unitValue = QStringLiteral("3.25");
        return line;
    };

    // The booked lines, with the ids the database gave them, are collected so removeAll() removes
    // exactly those lines.
    std::vector<OrderLine> added;
    const auto addAll = [&] {
            for (int i = 0; i < Lines; ++i) {
                const Result<OrderLineBooking::Booked> booked =
                    OrderLineBooking::addLine(tools, orderItems, lineFor(i));
                // A non-empty refusal means the booking declined the line; that counts as fatal
                // here, just like an error.
                if (!booked || !booked->refusal.isEmpty())
                    qFatal("adding line %d: %s%s", i, qPrintable(booked.error()),
                           booked ? qPrintable(booked->refusal) : "");
                added.push_back(booked->line);
            }
    };
    const auto removeAll = [&] {
            for (const OrderLine& line : added) {
                const Result<OrderLineBooking::Booked> booked = OrderLineBooking::removeLine(tools, orderItems, line);
                if (!booked || !booked->refusal.isEmpty())
                    qFatal("removing line %lld: %s", static_cast<long long>(line.id), qPrintable(booked.error()));
            }
    };
    // The booking is timed before the plain SQL runs, on the database as the copy first stands.
    const Timing add = timeWork(addAll, 1);
    const Timing remove = timeWork(removeAll, 1);

    // Plain SQL making the same changes with the same stock moves, each line in a transaction of its own;
    // on a server the tool is locked as it is read, as the booking locks it. The index ignores letter case,
    // so the queries compare that way to be served by it, and keep the tool of exactly this ID.
    const QString partRefKey = keyEquals(QStringLiteral("\"PartRef\"")) + QStringLiteral(" AND \"PartRef\" = ?");
    // The part reference is bound twice, once for keyEquals()'s condition and once for the exact
    // match.
    const QString toolByPartRef =
        QStringLiteral("SELECT \"Quantity\", \"AllocatedQty\", \"CostEach\" FROM \"Tools\" WHERE %1%2")
            .arg(partRefKey, onServer() ? QStringLiteral(" FOR UPDATE") : QString());
    // The move has ten placeholders; MovedBy is fixed as 'bench' in the SQL text.
    const QString recordMove = QStringLiteral(
        "INSERT INTO StockMoves (MovedAt, MovedBy, Kind, PartRef, OrderItemsId, OrderLineId, QuantityChange, "
        "AllocatedChange, OutstandingChange, CostBefore, CostAfter) VALUES (?, 'bench', ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // A fixed timestamp keeps every run's stock moves identical.
    const QString movedAt = QStringLiteral("2026-03-14T10:00:00.000Z");
    std::vector<qint64> plainAdded;
    Timing plainAdd;
    Timing plainRemove;
    {
        QSqlDatabase db = baselineConnection(path);
        Statement readTool(db, toolByPartRef);
        Statement storeTool(db, QStringLiteral("UPDATE \"Tools\" SET \"CostEach\" = ?, \"Quantity\" = ?, "
                                               "\"AllocatedQty\" = ? WHERE %1")
                                    .arg(partRefKey));
        Statement storeFigures(
            db, QStringLiteral("UPDATE \"Tools\" SET \"Quantity\" = ?, \"AllocatedQty\" = ? WHERE %1").arg(partRefKey));
        Statement addLine(db, QStringLiteral("INSERT INTO \"OrderItems\" (\"OrderItemsId\", \"Date\", \"RqDate\", "
                                             "\"Quantity\", \"OutstandingQuantity\", \"Comment\", \"PartRef\", "
                                             "\"UnitValue\") VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING rowid"));
        Statement readLine(db, QStringLiteral("SELECT \"PartRef\", \"Quantity\", \"OrderItemsId\" FROM \"OrderItems\" "
                                              "WHERE rowid = ?%1")
                                   .arg(onServer() ? QStringLiteral(" FOR UPDATE") : QString()));
        Statement removeLine(db, QStringLiteral("DELETE FROM \"OrderItems\" WHERE rowid = ?"));
        Statement move(db, recordMove);
        plainAdd = timeWork(
            [&] {
                for (int i = 0; i < Lines; ++i) {
                    const OrderLine line = lineFor(i);
                    // Each line gets its own transaction, as the comment above states for the
                    // booking's comparison.
                    db.transaction();
                    // The tool's stock, allocation and cost are read before the change, since the
                    // move records the differences.
                    QSqlQuery& tool = readTool.run({line.partRef, line.partRef});
                    const double quantity = tool.value(0).toDouble();
                    const double allocatedBefore = tool.value(1).toDouble();
                    const QVariant costBefore = tool.value(2);
                    // Finishing the read releases its result before the same connection updates
                    // the tool.
                    tool.finish();
                    // For example, stock 10 and an order of 15 give free = -5: stock is stored as
                    // 0 and allocation rises by 5. An order of 4 gives free = 6: stock becomes 6
                    // and allocation is unchanged.
                    const double free = quantity - line.quantity.toDouble();
                    const double allocated = allocatedBefore + (free < 0 ? -free : 0);
                    // The tool's cost is set to the line's unit value.
                    storeTool.run({line.unitValue.toDouble(), free < 0 ? 0 : free, allocated, line.partRef, line.partRef});
                    // Quantity and OutstandingQuantity both start as the ordered quantity, and
                    // RETURNING gives the new line's rowid.
                    QSqlQuery& inserted = addLine.run({line.orderItemsId, line.date, line.rqDate, line.quantity.toDouble(),
                                                    line.quantity.toDouble(), line.comment, line.partRef,
                                                    line.unitValue.toDouble()});
                    const qint64 id = inserted.value(0).toLongLong();
                    inserted.finish();
                    plainAdded.push_back(id);
                    // The move records the stock change (stored stock minus stock before), the
                    // allocation change, the ordered quantity as outstanding, and the cost before
                    // and after. With stock 10 and an order of 15, it records -10 and +5.
                    move.run({movedAt, QStringLiteral("line added"), line.partRef, line.orderItemsId, id,
                              (free < 0 ? 0 : free) - quantity, allocated - allocatedBefore, line.quantity.toDouble(),
                              costBefore, line.unitValue.toDouble()})
                        .finish();
                    db.commit();
                }
            },
            1);
        plainRemove = timeWork(
            [&] {
                // Only the lines this plain pass added are removed, by their rowids.
                for (qint64 id : plainAdded) {
                    db.transaction();
                    // The line's part, quantity and list number are read first; on a server, FOR
                    // UPDATE locks the row.
                    QSqlQuery& read = readLine.run({id});
                    const QString partRef = read.value(0).toString();
                    const double givenBack = read.value(1).toDouble();
                    const QString listNumber = read.value(2).toString();
                    read.finish();
                    QSqlQuery& tool = readTool.run({partRef, partRef});
                    const double quantityBefore = tool.value(0).toDouble();
                    const double allocatedBefore = tool.value(1).toDouble();
                    const QVariant cost = tool.value(2);
                    tool.finish();
                    // The quantity given back first reduces the allocation, and any excess returns
                    // to stock. Allocated 5 with 15 given back gives stillAllocated = -10: stock
                    // rises by 10 and allocation becomes 0. With 3 given back, allocation becomes
                    // 2 and stock is unchanged.
                    const double stillAllocated = allocatedBefore - givenBack;
                    const double quantity = quantityBefore - (stillAllocated < 0 ? stillAllocated : 0);
                    const double allocated = stillAllocated < 0 ? 0 : stillAllocated;
                    storeFigures.run({quantity, allocated, partRef, partRef});
                    removeLine.run({id});
                    // Removal leaves the cost as it was, so the same value is recorded as both
                    // cost before and cost after.
                    move.run({movedAt, QStringLiteral("line removed"), partRef, listNumber, id, quantity - quantityBefore,
                              allocated - allocatedBefore, -givenBack, cost, cost})
                        .finish();
                    db.commit();
                }
            },
            1);
    }
    // The floor: the same statements prepared once through the engine's own interface, rounds of adding
    // and removing the lines taking turns with the booking's.
    {
        FloorConnection floor(path);
        FloorStatement readTool(floor, toolByPartRef);
        FloorStatement storeTool(floor, QStringLiteral("UPDATE \"Tools\" SET \"CostEach\" = ?, \"Quantity\" = ?, "
                                                       "\"AllocatedQty\" = ? WHERE %1")
                                            .arg(partRefKey));
        FloorStatement storeFigures(
            floor, QStringLiteral("UPDATE \"Tools\" SET \"Quantity\" = ?, \"AllocatedQty\" = ? WHERE %1").arg(partRefKey));
        FloorStatement addLine(floor, QStringLiteral("INSERT INTO \"OrderItems\" (\"OrderItemsId\", \"Date\", "
                                                     "\"RqDate\", \"Quantity\", \"OutstandingQuantity\", "
                                                     "\"Comment\", \"PartRef\", \"UnitValue\") VALUES (?, ?, ?, ?, "
                                                     "?, ?, ?, ?) RETURNING rowid"));
        FloorStatement readLine(floor, QStringLiteral("SELECT \"PartRef\", \"Quantity\", \"OrderItemsId\" FROM "
                                                      "\"OrderItems\" WHERE rowid = ?%1")
                                           .arg(onServer() ? QStringLiteral(" FOR UPDATE") : QString()));
        FloorStatement removeLine(floor, QStringLiteral("DELETE FROM \"OrderItems\" WHERE rowid = ?"));
        FloorStatement move(floor, recordMove);
        // The timestamp is converted to UTF-8 once, outside the timed loops.
        const QByteArray movedAtUtf8 = movedAt.toUtf8();
        // run() steps a statement once and finishes it, for the statements whose rows are not
        // read.
        const auto run = [](FloorStatement& statement) {
            statement.next();
            statement.finish();
        };
        std::vector<qint64> floorAdded;
        const auto floorAdd = [&] {
            for (int i = 0; i < Lines; ++i) {
                const OrderLine line = lineFor(i);
                const QByteArray partRef = line.partRef.toUtf8();
                const double ordered = line.quantity.toDouble();
                const double unitValue = line.unitValue.toDouble();
                floor.exec("BEGIN");
                readTool.bind(0, partRef).bind(1, partRef);
                // A missing tool aborts, since every figure below comes from its row.
                if (!readTool.next())
                    qFatal("no tool %s", partRef.constData());
                const double quantity = readTool.number(0);
                const double allocatedBefore = readTool.number(1);
                // Whether the cost is NULL is read on its own, so the move can record a NULL cost
                // before, as the Qt path does by passing the QVariant straight through.
                const bool noCost = readTool.isNull(2);
                const double costBefore = readTool.number(2);
                readTool.finish();
                const double free = quantity - ordered;
                const double allocated = allocatedBefore + (free < 0 ? -free : 0);
                // Five values are bound, with the part reference bound twice for the key
                // condition.
                storeTool.bind(0, unitValue).bind(1, free < 0 ? 0 : free).bind(2, allocated).bind(3, partRef).bind(4, partRef);
                run(storeTool);
                addLine.bind(0, line.orderItemsId.toUtf8())
                    .bind(1, line.date.toUtf8())
                    .bind(2, line.rqDate.toUtf8())
                    .bind(3, ordered)
                    .bind(4, ordered)
                    .bind(5, line.comment.toUtf8())
                    .bind(6, partRef)
                    .bind(7, unitValue);
                // The single step yields the row returned by RETURNING, and with it the new rowid.
                addLine.next();
                const qint64 id = addLine.integer(0);
                addLine.finish();
                floorAdded.push_back(id);
                // Index 8 is bound below, depending on whether the cost is NULL; index 9 is always
                // the unit value.
                move.bind(0, movedAtUtf8)
                    .bind(1, QByteArrayView("line added"))
                    .bind(2, partRef)
                    .bind(3, line.orderItemsId.toUtf8())
                    .bind(4, id)
                    .bind(5, (free < 0 ? 0 : free) - quantity)
                    .bind(6, allocated - allocatedBefore)
                    .bind(7, ordered)
                    .bind(9, unitValue);
                if (noCost)
                    move.bindNull(8);
                else
                    move.bind(8, costBefore);
                run(move);
                floor.exec("COMMIT");
            }
        };
        // This pass repeats the plain removal through the engine's interface; floorAdded is
        // cleared at the end, so the next round's add starts from an empty list.
        const auto floorRemove = [&] {
            for (qint64 id : floorAdded) {
                floor.exec("BEGIN");
                readLine.bind(0, id);
                readLine.next();
                const QByteArray partRef = readLine.bytes(0).toByteArray();
                const double givenBack = readLine.number(1);
                const QByteArray listNumber = readLine.bytes(2).toByteArray();
                readLine.finish();
                readTool.bind(0, partRef).bind(1, partRef);
                readTool.next();
                const double quantityBefore = readTool.number(0);
                const double allocatedBefore = readTool.number(1);
                const bool noCost = readTool.isNull(2);
                const double cost = readTool.number(2);
                readTool.finish();
                const double stillAllocated = allocatedBefore - givenBack;
                const double quantity = quantityBefore - (stillAllocated < 0 ? stillAllocated : 0);
                const double allocated = stillAllocated < 0 ? 0 : stillAllocated;
                storeFigures.bind(0, quantity).bind(1, allocated).bind(2, partRef).bind(3, partRef);
                run(storeFigures);
                removeLine.bind(0, id);
                run(removeLine);
                move.bind(0, movedAtUtf8)
                    .bind(1, QByteArrayView("line removed"))
                    .bind(2, partRef)
                    .bind(3, listNumber)
                    .bind(4, id)
                    .bind(5, quantity - quantityBefore)
                    .bind(6, allocated - allocatedBefore)
                    .bind(7, -givenBack);
                // When the tool has no cost, both the cost before and the cost after are recorded
                // as NULL.
                if (noCost)
                    move.bindNull(8).bindNull(9);
                else
                    move.bind(8, cost).bind(9, cost);
                run(move);
                floor.exec("COMMIT");
            }
            floorAdded.clear();
        };
        std::vector<Timing> programAdds, programRemoves, floorAdds, floorRemoves;
        // Floor and program passes take turns in each round, so both work on the tables in the
        // same state. added is cleared before addAll() because removeAll() leaves it full.
        for (int round = 0; round < floorRuns(); ++round) {
            floorAdds.push_back(timeOnce(floorAdd));
            floorRemoves.push_back(timeOnce(floorRemove));
            added.clear();
            programAdds.push_back(timeOnce(addAll));
            programRemoves.push_back(timeOnce(removeAll));
        }
        // floorRatio() gets the timings of every round for each side.
        floorRatio(QStringLiteral("Add Line, %1").arg(where), programAdds, floorAdds);
        floorRatio(QStringLiteral("Remove line, %1").arg(where), programRemoves, floorRemoves);
    }
    // The times are divided by Lines to give one line's cost, while the ratios compare whole
    // passes.
    const auto print = [&](const char* what, const Timing& cursor, const Timing& plain) {
        std::printf("%s%s: cursor %.2f ms, SQL baseline %.2f ms, ratio %.2f; cpu: cursor %.2f ms, SQL baseline %.2f ms, "
                    "ratio %.2f\n",
                    qPrintable(label()), what, cursor.wallMs / Lines, plain.wallMs / Lines, cursor.wallMs / plain.wallMs,
                    cursor.cpuMs / Lines, plain.cpuMs / Lines, cursor.cpuMs / plain.cpuMs);
    };
    // The table size in this label is computed from OrderListCount × LinesPerOrderList, not
    // counted in the database.
    print(qPrintable(QStringLiteral("Add Line, one line in %1 order lines, %2, with its stock move")
                         .arg(OrderListCount * LinesPerOrderList)
                         .arg(where)),
          add, plainAdd);
    print(qPrintable(QStringLiteral("Remove line, one line, %1, with its stock move").arg(where)), remove, plainRemove);
    std::fflush(stdout);
}

} // namespace

MARROWICK_BENCH_SERVER_CASE(order_line_booking) {
    // Each change is committed with the file synced to the disk, which dominates on a slow disk; the same
    // work on a file in memory shows what the program itself spends.
    const auto measureOn = [](const QString& name, const QString& where) {
        // Each measurement works on a writable copy that is discarded afterwards, so repeated runs
        // start from the same data.
        const QString location = writableStoresDatabase(name);
        measureBooking(location, where);
        discardDatabase(location);
    };
    // On a server the name is empty and there is only one measurement.
    if (onServer()) {
        measureOn(QString(), QStringLiteral("on the server"));
        return;
    }
    measureOn(QStringLiteral("OrderBooking.mdb"), QStringLiteral("file on disk"));
    // /dev/shm is a memory-backed filesystem on Linux, and it is used only when it is writable;
    // the process id in the file name keeps runs made at the same time apart.
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        measureOn(QStringLiteral("/dev/shm/marrowick-bench-%1.mdb").arg(QCoreApplication::applicationPid()),
                  QStringLiteral("file in memory"));
}

// Meant to be run alone (marrowick_bench memory_order_form): the peak memory of the process with the Order
// Form's first activation on a million tools, and of a re-reading activation from what it then holds.
MARROWICK_BENCH_CASE(memory_order_form) {
    // The tools are ten times ToolCount, and that number is printed with the results.
    const int tools = 10 * ToolCount;
    const QString path = listsDatabase(tools, 10 * SupplierCount, 20);
    PrintingMessageBox messages;
    AppContext context(Services{&messages, nullptr, nullptr, nullptr, nullptr, nullptr},
                       orderProgramFolder(path, QStringLiteral("order_memory_folder")));
    // When the peak cannot be reset, the printed line says so, because the first figure then
    // includes earlier peaks.
    const bool reset = resetPeakMemory();
    const double before = memoryMb();
    MeasuredOrderForm window(context);
    window.show();
    window.activate();
    const double first = peakMemoryMb();
    // The peak is reset after the first activation, so the second figure covers only the
    // re-reading activation; held is the memory in use just before that activation.
    resetPeakMemory();
    const double held = memoryMb();
    // A change from another connection makes the next activation read its lists again.
    changeElsewhere(baselineConnection(path));
    window.activate();
    std::printf("peak memory of the Order Form on %d tools: %.0f MB through the first activation (from %.0f MB "
                "before the window%s), %.0f MB through a re-reading one (from %.0f MB held)\n",
                tools, first, before, reset ? "" : ", the peak could not be reset", peakMemoryMb(), held);
    std::fflush(stdout);
    (void)window.storePendingEdits();
}
