// The Tool Stock window's activation against a plain SQL read of the same two columns.

#include "Bench.h"
#include "Floor.h"

#include "app/AppContext.h"
#include "db/ListOrder.h"
#include "db/ListReading.h"
#include "db/Schema.h"
#include "db/TableCursor.h"
#include "db/TextList.h"
#include "settings/ProgramFolder.h"
#include "settings/SettingsFile.h"
#include "stock/StockList.h"
#include "stock/ToolStock.h"
#include "widgets/SortedListView.h"

#include <QDir>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace Marrowick;
using namespace Marrowick::Bench;

namespace {

qint64 sink = 0; // keeps the reads from being optimised away

// Lets the benchmark run the window's activation handler again and again.
class MeasuredToolStock : public ToolStock {
public:
    using ToolStock::ToolStock;
    void activate() { windowActivated(); }
};

QStringList readColumn(const QSqlDatabase& db, const QString& sql) {
    QStringList values;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.exec(sql);
    while (query.next())
        values.append(query.value(0).toString());
    return values;
}

// A change another program stores: the window's next activation finds the stores changed and reads its
// lists again. The file's user version is written, no record; on a server a tool is stored as it was.
void changeElsewhere(const QSqlDatabase& other) {
    static int version = 0;
    QSqlQuery query(other);
    const QString change = onServer()
                               ? QStringLiteral("UPDATE \"Tools\" SET \"Quantity\" = \"Quantity\" WHERE rowid = 1")
                               : QStringLiteral("PRAGMA user_version = %1").arg(++version);
    if (!query.exec(change))
        qFatal("cannot change the stores from another connection");
}

// The Tool Stock window on the stores database at path: its activation that reads the lists again and one
// that finds nothing changed, each against the plain read. The re-reading activation's CPU time.
double measureToolStock(const QString& path, int tools, const QString& folderName, bool showMemory = false) {
    // A program folder whose StoresPos.ini names the stores database.
    const QString folderPath = QDir(temporaryFolder()).filePath(folderName);
    QDir().mkpath(folderPath);
    ProgramFolder folder(folderPath);
    if (Status written = SettingsFile::replace(folder.filePath(QStringLiteral("StoresPos.ini")), {path}); !written)
        qFatal("%s", qPrintable(written.error()));
    PrintingMessageBox messages;
    AppContext context(Services{&messages, nullptr, nullptr, nullptr, nullptr, nullptr}, folder);

    MeasuredToolStock window(context);
    window.show();
    window.activate();
    auto* stock = window.findChild<SortedListView*>(QStringLiteral("lstStock"));
    auto* formats = window.findChild<SortedListView*>(QStringLiteral("lstIDFormats"));
    if (stock->count() != tools || formats->count() != FormatCount)
        qFatal("the lists hold %d tools and %d formats", int(stock->count()), int(formats->count()));

    QSqlDatabase db = baselineConnection(path);
    if (showMemory) {
        // The peak of a re-reading activation alone, from what the process holds with the window shown.
        const double peakBefore = peakMemoryMb();
        const bool reset = resetPeakMemory();
        const double held = memoryMb();
        changeElsewhere(db);
        window.activate();
        std::printf("  peak memory (VmHWM) of an activation re-reading %d tools: %.0f MB, from %.0f MB held with "
                    "the window shown (the process's peak before: %.0f MB%s)\n",
                    tools, peakMemoryMb(), held, peakBefore, reset ? "" : "; the peak could not be reset");
    }
    const auto plainRead = [&] {
        sink += readColumn(db, QStringLiteral("SELECT \"PartRef\" FROM \"Tools\"")).size();
        sink += readColumn(db, QStringLiteral("SELECT \"FormatID\" FROM \"IDFormat\"")).size();
    };
    const Timing reread = timeWork([&] {
        changeElsewhere(db);
        window.activate();
        sink += stock->count() + formats->count();
    });
    compare(QStringLiteral("Tool Stock activation filling both lists, %1 tools and %2 formats, the stores changed "
                           "elsewhere before each")
                .arg(tools)
                .arg(FormatCount),
            [&] {
                changeElsewhere(db);
                window.activate();
                sink += stock->count() + formats->count();
            },
            plainRead);
    cacheHit(QStringLiteral("Tool Stock activation, %1 tools and %2 formats, nothing changed since the last")
                 .arg(tools)
                 .arg(FormatCount),
             [&] {
                 window.activate();
                 sink += stock->count() + formats->count();
             });
    {
        // The floor: both columns in the lists' order through the engine's own interface, kept as bytes.
        FloorConnection floor(path);
        FloorStatement toolIds(floor, QStringLiteral("SELECT \"PartRef\" FROM \"Tools\" ORDER BY %1")
                                          .arg(keyOrder(QStringLiteral("\"PartRef\""))));
        FloorStatement formatIds(floor, QStringLiteral("SELECT \"FormatID\" FROM \"IDFormat\" ORDER BY %1")
                                            .arg(keyOrder(QStringLiteral("\"FormatID\""))));
        floorRatio(
            QStringLiteral("Tool Stock activation, %1 tools").arg(tools),
            [&] {
                window.activate();
                sink += stock->count() + formats->count();
            },
            [&] {
                for (FloorStatement* column : {&toolIds, &formatIds}) {
                    FloorTexts ids;
                    while (column->next())
                        ids.append(column->bytes(0));
                    column->finish();
                    sink += ids.size();
                }
            },
            [&] { changeElsewhere(db); });
    }
    if (messages.shown != 0)
        std::printf("  messages: %d\n", messages.shown);
    mustSucceed(window.storePendingEdits());
    return reread.cpuMs;
}

// The list order (without letter case) against the plain code unit order, on texts in stored order and
// shuffled, from lists of strings and in compact storage.
void sortFigures(const QStringList& toolIds) {
    QStringList shuffled = toolIds;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    for (const auto& [what, texts] :
         {std::pair{"in stored order", &toolIds}, std::pair{"shuffled", static_cast<const QStringList*>(&shuffled)}}) {
        const double listOrderMs = timeMs([&] {
            QStringList copy = *texts;
            ListOrder::sort(copy);
            sink += copy.size();
        });
        const double plainMs = timeMs([&] {
            QStringList copy = *texts;
            std::sort(copy.begin(), copy.end());
            sink += copy.size();
        });
        std::printf("  of which sorting %d tool IDs %s in list order: %.1f ms, plain code unit sort %.1f ms, "
                    "ratio %.2f\n",
                    int(texts->size()), what, listOrderMs, plainMs, plainMs > 0 ? listOrderMs / plainMs : 0.0);
        const TextList compact(*texts);
        report(QStringLiteral("  of which sorting %1 tool IDs %2 in compact storage").arg(texts->size()).arg(what),
               timeMs([&] {
                   TextList copy = compact;
                   copy.sort();
                   sink += copy.size();
               }));
    }
}

} // namespace

MARROWICK_BENCH_SERVER_CASE(stock_activation) {
    const QString path = storesDatabase();
    if (onServer()) {
        measureToolStock(path, ToolCount, QStringLiteral("stock_program_folder_server"));
        return;
    }
    const double smallMs = measureToolStock(path, ToolCount, QStringLiteral("stock_program_folder"));

    // Where the time goes: the lists alone, from keys already read.
    QSqlDatabase db = baselineConnection(path);
    const QStringList toolIds = readColumn(db, QStringLiteral("SELECT PartRef FROM Tools"));
    const QStringList formatIds = readColumn(db, QStringLiteral("SELECT FormatID FROM IDFormat"));
    SortedListView stockList;
    stockList.setUniformItemSizes(true);
    SortedListView formatList;
    formatList.setUniformItemSizes(true);
    report(QStringLiteral("  of which sorting and filling both lists (from lists of strings, in stored order)"),
           timeMs([&] {
               StockList::fill(&stockList, toolIds);
               StockList::fill(&formatList, formatIds);
           }));
    sortFigures(toolIds);
    TableCursor tools(QStringLiteral("Tools"));
    tools.setDatabaseName(path);
    report(QStringLiteral("  of which reopening the Tools cursor"), timeMs([&] { mustSucceed(tools.refresh()); }));
    report(QStringLiteral("  (reading PartRef through the cursor, stored order)"),
           timeMs([&] { sink += tools.readColumns({QStringLiteral("PartRef")})->first().size(); }));
    report(QStringLiteral("  of which reading PartRef in list order through the engine"), timeMs([&] {
               changeElsewhere(db);
               sink += (*ListReading::sortedColumn(tools, QStringLiteral("PartRef")))->size();
           }));

    // Ten times the tools: the time should grow no faster than the list, and the memory stays small.
    const QString large = listsDatabase(10 * ToolCount, 10 * SupplierCount, 20);
    const double largeMs =
        measureToolStock(large, 10 * ToolCount, QStringLiteral("stock_program_folder_large"), true);
    std::printf("  a re-reading activation with %d tools takes %.1f times the CPU time of one with %d\n", 10 * ToolCount,
                smallMs > 0 ? largeMs / smallMs : 0.0, ToolCount);
    sortFigures(readColumn(baselineConnection(large), QStringLiteral("SELECT PartRef FROM Tools")));
    ListReading::forgetKeptLists();
}

// Meant to be run alone (marrowick_bench memory_tool_stock): the peak memory of the process with Tool
// Stock's first activation on a million tools, and of a re-reading activation from what it then holds.
MARROWICK_BENCH_CASE(memory_tool_stock) {
    const int tools = 10 * ToolCount;
    const QString path = listsDatabase(tools, 10 * SupplierCount, 20);
    const QString folderPath = QDir(temporaryFolder()).filePath(QStringLiteral("stock_memory_folder"));
    QDir().mkpath(folderPath);
    ProgramFolder folder(folderPath);
    mustSucceed(SettingsFile::replace(folder.filePath(QStringLiteral("StoresPos.ini")), {path}));
    PrintingMessageBox messages;
    AppContext context(Services{&messages, nullptr, nullptr, nullptr, nullptr, nullptr}, folder);
    const bool reset = resetPeakMemory();
    const double before = memoryMb();
    MeasuredToolStock window(context);
    window.show();
    window.activate();
    const double first = peakMemoryMb();
    resetPeakMemory();
    const double held = memoryMb();
    changeElsewhere(baselineConnection(path));
    window.activate();
    std::printf("peak memory of Tool Stock on %d tools: %.0f MB through the first activation (from %.0f MB before "
                "the window%s), %.0f MB through a re-reading one (from %.0f MB held); process peak %.0f MB\n",
                tools, first, before, reset ? "" : ", the peak could not be reset", peakMemoryMb(), held,
                peakMemoryMb());
    std::fflush(stdout);
    mustSucceed(window.storePendingEdits());
}
