// Supplier Detail activation (the supplier list of 5,000 suppliers) against a plain SQL read.

#include "Bench.h"
#include "Floor.h"

#include "app/AppContext.h"
#include "db/ListReading.h"
#include "db/Schema.h"
#include "db/StoresDatabase.h"
#include "db/TableCursor.h"
#include "settings/ProgramFolder.h"
#include "settings/SettingsFile.h"
#include "suppliers/SupplierDetail.h"
#include "widgets/SupplierListModel.h"
#include "db/SupplierListEntry.h"

#include <QComboBox>
#include <QDir>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>

using namespace Marrowick;
using namespace Marrowick::Bench;
namespace Field = Schema::Supplier;

namespace {

qint64 supplierSink = 0; // keeps the reads from being optimised away

// A program folder whose StoresPos.ini names the stores database at path.
QString supplierProgramFolder(const QString& name, const QString& path) {
    const QString folder = temporaryFolder() + QLatin1Char('/') + name;
    QDir().mkpath(folder);
    const Status written =
        SettingsFile::replace(folder + QLatin1Char('/') + QString::fromLatin1(FileNames::StoresPos), {path});
    if (!written)
        qFatal("%s", qPrintable(written.error()));
    return folder;
}

// A change another program stores: the window's next activation finds the stores changed and reads its
// list again. The file's user version is written, no record.
void changeElsewhere(const QSqlDatabase& other) {
    static int version = 0;
    QSqlQuery query(other);
    if (!query.exec(QStringLiteral("PRAGMA user_version = %1").arg(++version)))
        qFatal("cannot change the stores from another connection");
}

// Supplier Detail's activation on the stores database at path, reading its list again and with nothing
// changed, against the plain read.
void measureSupplierDetail(const QString& path, int suppliers, const QString& folderName) {
    PrintingMessageBox messages;
    Services services;
    services.messageBox = &messages;
    AppContext context(services, ProgramFolder(supplierProgramFolder(folderName, path)));
    auto* window = new SupplierDetail(context);
    auto* list = window->findChild<QComboBox*>(QStringLiteral("lstSuppliers"));

    QObject otherWindow;
    const auto activate = [&] {
        context.activations().windowBecameActive(&otherWindow);
        window->showAndActivate();
    };
    QSqlDatabase other = baselineConnection(path);
    const auto plainRead = [&] {
        QSqlQuery query(baselineConnection(path));
        query.setForwardOnly(true);
        query.exec(QStringLiteral("SELECT SupplierID, \"Group\", AddressLine1 FROM Supplier"));
        while (query.next())
            supplierSink +=
                query.value(0).toString().size() + query.value(1).toString().size() + query.value(2).toString().size();
    };

    compare(QStringLiteral("Supplier Detail activation with %1 suppliers, the stores changed elsewhere before each")
                .arg(suppliers),
            [&] {
                changeElsewhere(other);
                activate();
            },
            plainRead, 7);
    cacheHit(QStringLiteral("Supplier Detail activation with %1 suppliers, nothing changed since the last").arg(suppliers),
             activate);
    {
        // The floor: the three fields of every supplier through the engine's own interface, made the list's
        // entries and sorted as the list shows them.
        FloorConnection floor(path);
        FloorStatement rows(floor, QStringLiteral("SELECT \"SupplierID\", \"Group\", \"AddressLine1\" FROM \"Supplier\""));
        FloorTexts entries;
        floorRatio(
            QStringLiteral("Supplier Detail activation, %1 suppliers").arg(suppliers), activate,
            [&] {
                readSupplierEntries(rows, entries);
                supplierSink += entries.size();
            },
            [&] { changeElsewhere(other); });
    }
    std::printf("  entries listed: %d (expected %d), messages: %d\n", list->count(), 2 * suppliers, messages.shown);
    window->close();
    delete window;
}

} // namespace

MARROWICK_BENCH_CASE(supplier_list_fill) {
    const QString path = storesDatabase();
    measureSupplierDetail(path, SupplierCount, QStringLiteral("suppliers"));
    measureSupplierDetail(listsDatabase(10 * ToolCount, 10 * SupplierCount, 20), 10 * SupplierCount,
                          QStringLiteral("suppliers_large"));

    // The parts: reading the entries in one pass, and sorting them.
    TableCursor cursor(QString::fromLatin1(Field::Table));
    cursor.setDatabaseName(path);
    mustSucceed(cursor.refresh());
    QList<SupplierListEntry> entries;
    report(QStringLiteral("  reading %1 suppliers' entries in one pass").arg(SupplierCount),
           timeMs([&] { entries = *SupplierEntries::readAll(cursor); }, 7));
    report(QStringLiteral("  sorting %1 entries (a fresh copy each time)").arg(entries.size()),
           timeMs(
               [&] {
                   QList<SupplierListEntry> copy = entries;
                   copy.detach();
                   SupplierEntries::sortEntries(copy);
               },
               7));
    QSqlDatabase other = baselineConnection(path);
    report(QStringLiteral("  reading %1 suppliers' entries through the engine and sorting them").arg(SupplierCount),
           timeWork(
               [&] {
                   changeElsewhere(other);
                   supplierSink += ListReading::supplierEntries(cursor)->size();
               },
               7)
               .cpuMs);
    SupplierListModel model;
    QComboBox shown;
    shown.setEditable(true);
    shown.setModel(&model);
    report(QStringLiteral("  handing %1 sorted entries to a drop-down").arg(entries.size()), timeWork(
               [&] {
                   model.setSortedEntries(entries);
                   shown.setCurrentIndex(-1);
                   shown.clearEditText();
               },
               7)
               .cpuMs);

    // For comparison, the ways not taken: a walk through the table cursor, and a sorted drop-down
    // filled entry by entry, each put in its place as it comes.
    report(QStringLiteral("  (walking the cursor over the three fields)"), timeMs([&] {
               mustSucceed(cursor.refresh());
               if (!cursor.eof())
                   mustSucceed(cursor.moveFirst());
               while (!cursor.eof()) {
                   supplierSink += cursor.text(Field::SupplierID).size() + cursor.text(Field::Group).size() +
                                   cursor.text(Field::AddressLine1).size();
                   mustSucceed(cursor.moveNext());
               }
           }));
    QComboBox oneByOne;
    oneByOne.setEditable(true);
    oneByOne.setInsertPolicy(QComboBox::NoInsert);
    const auto fillOneByOne = [&] {
        oneByOne.clear();
        QStringList texts;
        for (const SupplierListEntry& entry : entries) {
            const auto at =
                std::lower_bound(texts.begin(), texts.end(), entry.text, [](const QString& a, const QString& b) {
                    return a.compare(b, Qt::CaseInsensitive) < 0;
                });
            const int row = int(at - texts.begin());
            texts.insert(row, entry.text);
            oneByOne.insertItem(row, entry.text, entry.supplierId);
        }
    };
    report(QStringLiteral("  (a sorted QComboBox filled entry by entry)"), timeMs(fillOneByOne, 1));
}
