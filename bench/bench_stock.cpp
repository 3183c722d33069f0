// The Tool Stock window's activation against a plain SQL read of the same two columns.

#include "Bench.h"

#include "app/AppContext.h"
#include "db/Schema.h"
#include "db/TableCursor.h"
#include "settings/ProgramFolder.h"
#include "settings/SettingsFile.h"
#include "stock/StockList.h"
#include "stock/ToolStock.h"

#include <QDir>
#include <QListWidget>
#include <QSqlQuery>
#include <QVariant>

#include <cstdio>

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

} // namespace

MARROWICK_BENCH_CASE(stock_activation) {
    const QString path = storesDatabase();
    // A program folder whose StoresPos.ini names the shared stores database.
    const QString folderPath = QDir(temporaryFolder()).filePath(QStringLiteral("stock_program_folder"));
    QDir().mkpath(folderPath);
    ProgramFolder folder(folderPath);
    if (Status written = SettingsFile::replace(folder.filePath(QStringLiteral("StoresPos.ini")), {path}); !written)
        qFatal("%s", qPrintable(written.error()));
    PrintingMessageBox messages;
    AppContext context(Services{&messages, nullptr, nullptr, nullptr, nullptr, nullptr}, folder);

    MeasuredToolStock window(context);
    window.show();
    window.activate();
    auto* stock = window.findChild<QListWidget*>(QStringLiteral("lstStock"));
    auto* formats = window.findChild<QListWidget*>(QStringLiteral("lstIDFormats"));
    if (stock->count() != ToolCount || formats->count() != FormatCount)
        qFatal("the lists hold %d tools and %d formats", int(stock->count()), int(formats->count()));

    QSqlDatabase db = baselineConnection(path);
    compare(
        QStringLiteral("Tool Stock activation filling both lists, %1 tools and %2 formats")
            .arg(ToolCount)
            .arg(FormatCount),
        [&] {
            window.activate();
            sink += stock->count() + formats->count();
        },
        [&] {
            sink += readColumn(db, QStringLiteral("SELECT PartRef FROM Tools")).size();
            sink += readColumn(db, QStringLiteral("SELECT FormatID FROM IDFormat")).size();
        });

    // Where the time goes: the lists alone, from keys already read.
    const QStringList toolIds = readColumn(db, QStringLiteral("SELECT PartRef FROM Tools"));
    const QStringList formatIds = readColumn(db, QStringLiteral("SELECT FormatID FROM IDFormat"));
    QListWidget stockList;
    stockList.setUniformItemSizes(true);
    QListWidget formatList;
    formatList.setUniformItemSizes(true);
    report(QStringLiteral("  of which sorting and filling both lists"), timeMs([&] {
               StockList::fill(&stockList, toolIds);
               StockList::fill(&formatList, formatIds);
           }));
    TableCursor tools(QStringLiteral("Tools"));
    tools.setDatabaseName(path);
    report(QStringLiteral("  of which reopening the Tools cursor"), timeMs([&] { mustSucceed(tools.refresh()); }));
    report(QStringLiteral("  of which reading PartRef through the cursor"),
           timeMs([&] { sink += tools.readColumns({QStringLiteral("PartRef")})->first().size(); }));
    mustSucceed(window.storePendingEdits());
}
