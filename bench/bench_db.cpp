// Table cursor against plain SQL doing the same reads and writes.

#include "Bench.h"
#include "Floor.h"

#include "db/Schema.h"
#include "db/StoresDatabase.h"
#include "db/TableCursor.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <vector>


using namespace Marrowick;
using namespace Marrowick::Bench;
namespace Tools = Schema::Tools;
namespace OrderItems = Schema::OrderItems;

namespace {

qint64 sink = 0; // keeps the reads from being optimised away

// A figure beside a comparison: wall and process CPU milliseconds of some other way of doing the work.
void detail(const QString& caseName, const Timing& timing) {
    std::printf("%s%s: %.1f ms (cpu %.1f ms)\n", qPrintable(label()), qPrintable(caseName), timing.wallMs, timing.cpuMs);
    std::fflush(stdout);
}

// Points the cursor at the database file and loads it. A failed refresh ends the whole run with
// the cursor's own error text, so no benchmark goes on with a cursor that did not open.
void openOrDie(TableCursor& cursor, const QString& path) {
    cursor.setDatabaseName(path);
    if (Status opened = cursor.refresh(); !opened)
        qFatal("%s", qPrintable(opened.error()));
}

// Walks the given order lists through "OrderItemsID", as the order form lists an order.
void walkOrderLists(const QString& path, int lists, int orderLists, const char* label) {
    TableCursor cursor(QString::fromLatin1(OrderItems::Table));
    openOrDie(cursor, path);
    QSqlDatabase db = baselineConnection(path);
    // Spreads the walked lists over the table instead of taking neighbours. For orderLists 20, n =
    // 0, 1, 2, 3 gives list indexes 0, 17, 14, 11. Since 37 shares no factor with 20, twenty walks
    // reach each of the twenty lists once.
    const auto listNumber = [&](int n) { return orderListNumber((n * 37) % orderLists); };
    compare(
        QStringLiteral("walk one order list of %1 lines through OrderItemsID, %2 (x%3 lists)")
            .arg(LinesPerOrderList)
            .arg(QString::fromLatin1(label))
            .arg(lists),
        [&] {
            // The index is set inside the timed work, so its cost is counted in every run, and the
            // seeks below look up by order list number.
            cursor.setIndex(QString::fromLatin1(OrderItems::Index));
            for (int n = 0; n < lists; ++n) {
                const QString number = listNumber(n);
                mustSucceed(cursor.seek(number));
                // The seek leaves the cursor on the first line of the list. The walk goes on while
                // the id still equals the number, and stops at the next list or at the end of the
                // table.
                while (!cursor.eof() && cursor.text(OrderItems::OrderItemsId) == number) {
                    sink += cursor.text(OrderItems::Comment).size() + cursor.text(OrderItems::Quantity).size();
                    mustSucceed(cursor.moveNext());
                }
            }
        },
        [&] {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            // Both sides read the same rows in the same order: the list's lines, sorted as the
            // index sorts them, with rowid breaking ties between lines of one list.
            query.prepare(QStringLiteral("SELECT rowid, * FROM OrderItems WHERE OrderItemsId = ? COLLATE NOCASE "
                                         "ORDER BY OrderItemsId COLLATE NOCASE, rowid"));
            for (int n = 0; n < lists; ++n) {
                query.bindValue(0, listNumber(n));
                query.exec();
                while (query.next())
                    sink += query.value(6).toString().size() + query.value(4).toString().size();
                // finish closes the result before the next binding, leaving the prepared query
                // ready to be executed again with a new list number.
                query.finish();
            }
        });
    // The floor gets a connection and statement of its own, prepared once outside the timed work,
    // with the same SQL as the Qt SQL side.
    FloorConnection floor(path);
    FloorStatement list(floor, QStringLiteral("SELECT rowid, * FROM OrderItems WHERE OrderItemsId = ? COLLATE NOCASE "
                                              "ORDER BY OrderItemsId COLLATE NOCASE, rowid"));
    floorRatio(
        QStringLiteral("walk %1 order lists of %2 lines, %3").arg(lists).arg(LinesPerOrderList).arg(QString::fromLatin1(label)),
        [&] {
            // The cursor side repeats the compared walk line for line, so the floor ratio measures
            // the same reads as the comparison above.
            cursor.setIndex(QString::fromLatin1(OrderItems::Index));
            for (int n = 0; n < lists; ++n) {
                const QString number = listNumber(n);
                mustSucceed(cursor.seek(number));
                while (!cursor.eof() && cursor.text(OrderItems::OrderItemsId) == number) {
                    sink += cursor.text(OrderItems::Comment).size() + cursor.text(OrderItems::Quantity).size();
                    mustSucceed(cursor.moveNext());
                }
            }
        },
        [&] {
            for (int n = 0; n < lists; ++n) {
                // The key is converted to UTF-8 inside the timed loop, as the cursor side also
                // starts each seek from a QString.
                list.bind(0, listNumber(n).toUtf8());
                while (list.next())
                    sink += list.text(6).size() + list.text(4).size();
                // Resetting after each list lets the same statement be bound and stepped again for
                // the next one.
                list.finish();
            }
        });
}

} // namespace

MARROWICK_BENCH_SERVER_CASE(db_walk_tools) {
    const QString path = storesDatabase();
    TableCursor cursor(QString::fromLatin1(Tools::Table));
    openOrDie(cursor, path);
    QSqlDatabase db = baselineConnection(path);
    const auto walkInOneQuery = [&] {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        // One query returns every row in rowid order; only column 1 is measured, as the cursor
        // side reads one field.
        query.exec(QStringLiteral("SELECT %1 FROM \"Tools\" ORDER BY rowid").arg(allColumns()));
        while (query.next())
            sink += query.value(1).toString().size();
    };
    // On a server a walk is read in blocks after the last record id read, as the cursor reads it: blocks of
    // 256 records, each next one twice as large up to 8192. A file is read in one query.
    const auto walkInBlocks = [&] {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("SELECT * FROM \"Tools\" WHERE rowid > ? ORDER BY rowid LIMIT ?"));
        // last starts at 0, so the first block takes the rows whose first column is above 0.
        qint64 last = 0;
        int block = 256;
        // The blocks ask for 256, 512, 1024, 2048 and 4096 rows, then 8192 each time. A block that
        // returns fewer rows than asked ends the walk. A table whose size lands exactly on a block
        // boundary costs one more query, which returns nothing.
        for (;;) {
            query.bindValue(0, last);
            query.bindValue(1, block);
            // A failed block ends the run. If it counted as a short block instead, it would end
            // the walk early and time less work.
            if (!query.exec())
                qFatal("%s", qPrintable(query.lastError().text()));
            int rows = 0;
            while (query.next()) {
                // The first column of the last row read becomes the lower bound for the next
                // block.
                last = query.value(0).toLongLong();
                sink += query.value(1).toString().size();
                ++rows;
            }
            query.finish();
            if (rows < block)
                break;
            block = std::min(block * 2, 8192);
        }
    };
    compare(
        QStringLiteral("walk all %1 Tools reading PartRef").arg(ToolCount),
        [&] {
            mustSucceed(cursor.moveFirst());
            while (!cursor.eof()) {
                sink += cursor.text(Tools::PartRef).size();
                mustSucceed(cursor.moveNext());
            }
        },
        onServer() ? std::function<void()>(walkInBlocks) : std::function<void()>(walkInOneQuery));
    // On a server the one-query walk was not the compared side, so it is timed and reported on its
    // own.
    if (onServer())
        report(QStringLiteral("walk all %1 Tools reading PartRef, plain SQL in one query").arg(ToolCount),
               timeMs(walkInOneQuery));
    {
        // The floor: one prepared query through the engine's own interface, a string made of the one field
        // asked for; on a server its rows come as one whole result.
        FloorConnection floor(path);
        // Prepared once, outside the timed work; each timed run only steps it and resets it.
        FloorStatement all(floor, QStringLiteral("SELECT %1 FROM \"Tools\" ORDER BY rowid").arg(allColumns()));
        floorRatio(
            QStringLiteral("walk %1 tools").arg(ToolCount),
            [&] {
                mustSucceed(cursor.moveFirst());
                while (!cursor.eof()) {
                    sink += cursor.text(Tools::PartRef).size();
                    mustSucceed(cursor.moveNext());
                }
            },
            [&] {
                // finish resets the statement after the last row, so the next timed run walks
                // again from the first row.
                while (all.next())
                    sink += all.text(1).size();
                all.finish();
            });
    }

    // Details beside the ratio, not in place of it. The cursor keeps every field of each record it stands
    // on (for bound fields and for a store's check of what it read), which the plain walk above need not:
    // the same plain walk taking every field shows what that costs through Qt SQL. On a file the cursor
    // reads through SQLite's own interface: the plain walk through that interface is the floor.
    const auto walkKeepingEveryField = [&] {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.exec(QStringLiteral("SELECT %1 FROM \"Tools\" ORDER BY rowid").arg(allColumns()));
        // The column count is read once from the result's record. Each row then copies every
        // column into the same vector without growing it.
        const int columns = query.record().count();
        std::vector<QVariant> record(static_cast<size_t>(columns));
        while (query.next()) {
            for (int i = 0; i < columns; ++i)
                record[size_t(i)] = query.value(i);
            sink += record[1].toString().size();
        }
    };
    detail(QStringLiteral("walk all %1 Tools, plain SQL in one query taking every field").arg(ToolCount),
           timeWork(walkKeepingEveryField));
    if (!onServer()) {
        // The Qt SQLite driver hands out its sqlite3 pointer inside a QVariant, and the type name
        // check guards the cast. Any other driver gives nullptr, and the engine walk is then not
        // measured.
        const QVariant handle = db.driver()->handle();
        // constData points at the stored pointer, hence the cast to a pointer to sqlite3* and the
        // dereference.
        sqlite3* engine = qstrcmp(handle.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3* const*>(handle.constData())
                                                                      : nullptr;
        if (engine) {
            const auto walkThroughTheEngine = [&] {
                sqlite3_stmt* statement = nullptr;
                // A length of -1 makes SQLite read the SQL up to its terminating NUL. Unlike the
                // floor's statement, this one is prepared inside the timed work.
                sqlite3_prepare_v2(engine, "SELECT rowid, * FROM \"Tools\" ORDER BY rowid", -1, &statement, nullptr);
                // Each step that yields a row adds the length of column 1, since column 0 is
                // rowid. The string is built from the UTF-8 bytes and their count, so no
                // terminator is relied on.
                while (sqlite3_step(statement) == SQLITE_ROW)
                    sink += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)),
                                              sqlite3_column_bytes(statement, 1))
                                .size();
                // Finalizing frees the statement, so each timed run prepares and frees one
                // statement.
                sqlite3_finalize(statement);
            };
            detail(QStringLiteral("walk all %1 Tools reading PartRef, plain SQL through SQLite's own interface")
                       .arg(ToolCount),
                   timeWork(walkThroughTheEngine));
        }
    }
}

MARROWICK_BENCH_SERVER_CASE(db_seek_tools) {
    const QString path = storesDatabase();
    TableCursor cursor(QString::fromLatin1(Tools::Table));
    openOrDie(cursor, path);
    QSqlDatabase db = baselineConnection(path);
    constexpr int Seeks = 10000;
    QStringList keys;
    for (int i = 0; i < Seeks; ++i) {
        // The index is widened to qint64 before the multiply, then reduced modulo ToolCount so
        // that every key names an existing tool. The same key list is asked for in every run.
        const int tool = int((qint64(i) * 7919) % ToolCount);
        // Each key is "F", the tool's format number (tool % FormatCount) padded to four digits, a
        // space, and the tool number padded to six. Tool 42 gives "F", then 42 % FormatCount in
        // four digits, then " 000042".
        keys.append(QStringLiteral("F%1 %2").arg(tool % FormatCount, 4, 10, QLatin1Char('0')).arg(tool, 6, 10, QLatin1Char('0')));
    }
    // The UTF-8 copies are made once, outside the timed work, for the floor's byte binding.
    std::vector<QByteArray> utf8Keys;
    for (const QString& key : keys)
        utf8Keys.push_back(key.toUtf8());
    compare(
        QStringLiteral("%1 seeks by PartRef").arg(Seeks),
        [&] {
            cursor.setIndex(QString::fromLatin1(Tools::Index));
            for (const QString& key : keys) {
                mustSucceed(cursor.seek(key));
                // A key the cursor cannot find ends the run, so every timed seek is a hit and both
                // sides read one row per key.
                if (cursor.noMatch())
                    qFatal("no tool %s", qPrintable(key));
                sink += cursor.text(Tools::Description).size();
            }
        },
        [&] {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            const QString partRef = QStringLiteral("\"PartRef\"");
            query.prepare(QStringLiteral("SELECT %1 FROM \"Tools\" WHERE %2 ORDER BY %3")
                              .arg(allColumns(), keyEquals(partRef), keyOrder(partRef)));
            for (const QString& key : keys) {
                query.bindValue(0, key);
                query.exec();
                // Only the first row of each result is read, as the cursor stands on one record
                // per seek.
                if (query.next())
                    sink += query.value(2).toString().size();
                query.finish();
            }
        });
    FloorConnection floor(path);
    const QString partRef = QStringLiteral("\"PartRef\"");
    FloorStatement byKey(floor, QStringLiteral("SELECT %1 FROM \"Tools\" WHERE %2 ORDER BY %3")
                                    .arg(allColumns(), keyEquals(partRef), keyOrder(partRef)));
    floorRatio(
        QStringLiteral("%1 seeks").arg(Seeks),
        [&] {
            cursor.setIndex(QString::fromLatin1(Tools::Index));
            for (const QString& key : keys) {
                mustSucceed(cursor.seek(key));
                sink += cursor.text(Tools::Description).size();
            }
        },
        [&] {
            for (const QByteArray& key : utf8Keys) {
                byKey.bind(0, key);
                if (byKey.next())
                    sink += byKey.text(2).size();
                byKey.finish();
            }
        });
}

MARROWICK_BENCH_CASE(db_walk_order_list) {
    constexpr int Lists = 20;
    // Walking 20 lists of the full table, then 20 of a table holding only 20 lists, shows whether
    // a walk's cost grows with the size of the table. The label's qPrintable pointer lives until
    // the end of the statement, which covers the call.
    walkOrderLists(storesDatabase(), Lists, OrderListCount,
                   qPrintable(QStringLiteral("table of %1 lines").arg(OrderListCount * LinesPerOrderList)));
    constexpr int SmallLists = 20;
    // With 20 lists and the step of 37, each of the small table's lists is walked exactly once.
    walkOrderLists(orderItemsDatabase(SmallLists), Lists, SmallLists,
                   qPrintable(QStringLiteral("table of %1 lines").arg(SmallLists * LinesPerOrderList)));
}

MARROWICK_BENCH_CASE(db_add_records) {
    constexpr int Records = 10000;
    // Each side gets a fresh file, so neither side's inserts land in the table or index the other
    // writes to.
    const QString cursorPath = newStoresDatabase(QStringLiteral("AddCursor.mdb"));
    const QString baselinePath = newStoresDatabase(QStringLiteral("AddBaseline.mdb"));
    TableCursor cursor(QString::fromLatin1(OrderItems::Table));
    openOrDie(cursor, cursorPath);
    QSqlDatabase db = baselineConnection(baselinePath);
    // Fifty records share an order list number: round 1 with i = 120 gives orderListNumber(1002).
    // Quantity and OutstandingQuantity run from 1 to 7 by i % 7 + 1.
    const auto fields = [](int round, int i) {
        return QStringList{orderListNumber(round * 1000 + i / 50), QStringLiteral("01/03/2026"),
                           QStringLiteral("end of March"), QString::number(i % 7 + 1), QString::number(i % 7 + 1),
                           QStringLiteral("line %1").arg(i), QStringLiteral("F0001 %1").arg(i), QStringLiteral("2.5")};
    };
    // The same commit granularity on both sides: all records of a round in one transaction.
    int cursorRound = 0;
    // Each side keeps its own count of rounds, so repeated runs write new order list numbers
    // instead of repeating earlier ones.
    int baselineRound = 0;
    compare(
        QStringLiteral("add and store %1 OrderItems records in one transaction").arg(Records),
        [&] {
            const int r = cursorRound++;
            const Status stored = StoresDatabase::inTransaction(cursorPath, QStringLiteral("Adding records"), [&] {
                for (int i = 0; i < Records; ++i) {
                    // A failed addNew or save returns its status from the transaction body, which
                    // ends the loop. The status returned by inTransaction then ends the run.
                    if (Status added = cursor.addNew(); !added)
                        return added;
                    const QStringList values = fields(r, i);
                    cursor.setText(OrderItems::OrderItemsId, values.at(0));
                    cursor.setText(OrderItems::Date, values.at(1));
                    cursor.setText(OrderItems::RqDate, values.at(2));
                    cursor.setText(OrderItems::Quantity, values.at(3));
                    cursor.setText(OrderItems::OutstandingQuantity, values.at(4));
                    cursor.setText(OrderItems::Comment, values.at(5));
                    cursor.setText(OrderItems::PartRef, values.at(6));
                    cursor.setText(OrderItems::UnitValue, values.at(7));
                    if (Status saved = cursor.saveCurrentRecord(); !saved)
                        return saved;
                }
                return Status::success();
            });
            if (!stored)
                qFatal("%s", qPrintable(stored.error()));
        },
        [&] {
            const int r = baselineRound++;
            QSqlQuery query(db);
            // BEGIN and COMMIT around the prepared inserts give the baseline one transaction per
            // round, the same as the cursor side.
            query.exec(QStringLiteral("BEGIN"));
            query.prepare(QStringLiteral("INSERT INTO OrderItems (OrderItemsId, Date, RqDate, Quantity, "
                                         "OutstandingQuantity, Comment, PartRef, UnitValue) VALUES (?, ?, ?, ?, ?, "
                                         "?, ?, ?)"));
            for (int i = 0; i < Records; ++i) {
                const QStringList values = fields(r, i);
                query.bindValue(0, values.at(0));
                query.bindValue(1, values.at(1));
                query.bindValue(2, values.at(2));
                // The numeric fields are bound as doubles, while the cursor side sets all fields
                // as text.
                query.bindValue(3, values.at(3).toDouble());
                query.bindValue(4, values.at(4).toDouble());
                query.bindValue(5, values.at(5));
                query.bindValue(6, values.at(6));
                query.bindValue(7, values.at(7).toDouble());
                query.exec();
            }
            query.exec(QStringLiteral("COMMIT"));
        });

    // One commit per record, as a window storing a record at a time does; every commit reaches the disk.
    constexpr int Single = 200;
    compare(
        QStringLiteral("add and store %1 OrderItems records, one commit each").arg(Single),
        [&] {
            // No transaction wraps these saves, so each saveCurrentRecord stands on its own.
            for (int i = 0; i < Single; ++i) {
                mustSucceed(cursor.addNew());
                // Every record gets the same order list number; only Quantity differs, taking the
                // loop index.
                cursor.setText(OrderItems::OrderItemsId, QStringLiteral("900000"));
                cursor.setText(OrderItems::Quantity, QString::number(i));
                mustSucceed(cursor.saveCurrentRecord());
            }
        },
        [&] {
            // No BEGIN is issued, so each insert is committed by itself, matching the cursor side.
            QSqlQuery query(db);
            query.prepare(QStringLiteral("INSERT INTO OrderItems (OrderItemsId, Quantity) VALUES (?, ?)"));
            for (int i = 0; i < Single; ++i) {
                query.bindValue(0, QStringLiteral("900000"));
                query.bindValue(1, double(i));
                query.exec();
            }
        },
        1);
}

namespace {

// The walk of every tool and the seeks by PartRef on the stores database at path holding tools tools,
// each against its floor; the program's CPU time of each (the median the floor ratio took).
struct WalkAndSeeks {
    double walkMs = 0;
    double seeksMs = 0;
};

// Runs the work floorRuns() times and takes the middle CPU figure after sorting. With 5 runs that
// is the third smallest. With 4 runs it is index 2, the higher of the middle two.
double medianCpu(const std::function<void()>& work) {
    std::vector<double> runs;
    for (int i = 0; i < floorRuns(); ++i)
        runs.push_back(timeOnce(work).cpuMs);
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// Reports both floor ratios for the given file, then times the cursor's walk and seeks again on
// their own. This gives CPU figures that can be set against another table size.
WalkAndSeeks walkAndSeek(const QString& path, int tools) {
    TableCursor cursor(QString::fromLatin1(Tools::Table));
    openOrDie(cursor, path);
    FloorConnection floor(path);
    FloorStatement all(floor, QStringLiteral("SELECT %1 FROM \"Tools\" ORDER BY rowid").arg(allColumns()));
    const auto walk = [&] {
        mustSucceed(cursor.moveFirst());
        while (!cursor.eof()) {
            sink += cursor.text(Tools::PartRef).size();
            mustSucceed(cursor.moveNext());
        }
    };
    floorRatio(QStringLiteral("walk %1 tools").arg(tools), walk, [&] {
        while (all.next())
            sink += all.text(1).size();
        all.finish();
    });
    constexpr int Seeks = 10000;
    std::vector<QString> keys;
    std::vector<QByteArray> utf8Keys;
    for (int i = 0; i < Seeks; ++i) {
        // Keys are taken modulo this table's tool count, so each one names a tool that the given
        // file holds.
        const int tool = int((qint64(i) * 7919) % tools);
        keys.push_back(QStringLiteral("F%1 %2").arg(tool % FormatCount, 4, 10, QLatin1Char('0')).arg(tool, 6, 10, QLatin1Char('0')));
        utf8Keys.push_back(keys.back().toUtf8());
    }
    const QString partRef = QStringLiteral("\"PartRef\"");
    FloorStatement byKey(floor, QStringLiteral("SELECT %1 FROM \"Tools\" WHERE %2 ORDER BY %3")
                                    .arg(allColumns(), keyEquals(partRef), keyOrder(partRef)));
    const auto seek = [&] {
        cursor.setIndex(QString::fromLatin1(Tools::Index));
        for (const QString& key : keys) {
            mustSucceed(cursor.seek(key));
            sink += cursor.text(Tools::Description).size();
        }
    };
    floorRatio(QStringLiteral("%1 seeks in %2 tools").arg(Seeks).arg(tools), seek, [&] {
        for (const QByteArray& key : utf8Keys) {
            byKey.bind(0, key);
            if (byKey.next())
                sink += byKey.text(2).size();
            byKey.finish();
        }
    });
    // Each medianCpu runs the same cursor work again, after the floorRatio runs above.
    return {medianCpu(walk), medianCpu(seek)};
}

} // namespace

// Ten times the tools: the walk should grow no faster than the table, the seeks by no more than the
// depth of the index.
MARROWICK_BENCH_CASE(db_tenfold_tools) {
    const WalkAndSeeks small = walkAndSeek(storesDatabase(), ToolCount);
    const WalkAndSeeks large = walkAndSeek(listsDatabase(10 * ToolCount, 10 * SupplierCount, 20), 10 * ToolCount);
    // Each ratio is guarded against a zero small time and prints 0 instead of dividing by zero. A
    // walk ratio near 10 means the walk grows linearly with the table.
    std::printf("  at %d tools the walk takes %.2f times the CPU time of one at %d (linear: 10), the seeks %.2f times\n",
                10 * ToolCount, small.walkMs > 0 ? large.walkMs / small.walkMs : 0.0, ToolCount,
                small.seeksMs > 0 ? large.seeksMs / small.seeksMs : 0.0);
    std::fflush(stdout);
}
