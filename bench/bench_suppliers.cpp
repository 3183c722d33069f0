// Supplier Detail activation (the supplier list of 5,000 suppliers) against a plain SQL read.

#include "Bench.h"

#include "app/AppContext.h"
#include "db/Schema.h"
#include "db/StoresDatabase.h"
#include "db/TableCursor.h"
#include "settings/ProgramFolder.h"
#include "settings/SettingsFile.h"
#include "suppliers/SupplierDetail.h"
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

// A program folder whose StoresPos.ini names the shared stores database.
QString supplierProgramFolder() {
    const QString folder = temporaryFolder() + QStringLiteral("/suppliers");
    QDir().mkpath(folder);
    const Status written = SettingsFile::replace(folder + QLatin1Char('/') + QString::fromLatin1(FileNames::StoresPos),
                                                 {storesDatabase()});
    if (!written)
        qFatal("%s", qPrintable(written.error()));
    return folder;
}

} // namespace

MARROWICK_BENCH_CASE(supplier_list_fill) {
    const QString path = storesDatabase();
    PrintingMessageBox messages;
    Services services;
    services.messageBox = &messages;
    AppContext context(services, ProgramFolder(supplierProgramFolder()));
    auto* window = new SupplierDetail(context);
    auto* list = window->findChild<QComboBox*>(QStringLiteral("lstSuppliers"));

    QObject otherWindow;
    const auto activate = [&] {
        context.activations().windowBecameActive(&otherWindow);
        window->showAndActivate();
    };
    const auto plainRead = [&] {
        QSqlQuery query(baselineConnection(path));
        query.setForwardOnly(true);
        query.exec(QStringLiteral("SELECT SupplierID, \"Group\", AddressLine1 FROM Supplier"));
        while (query.next())
            supplierSink +=
                query.value(0).toString().size() + query.value(1).toString().size() + query.value(2).toString().size();
    };

    compare(QStringLiteral("Supplier Detail activation with %1 suppliers").arg(SupplierCount), activate, plainRead, 7);
    std::printf("  entries listed: %d (expected %d), messages: %d\n", list->count(), 2 * SupplierCount, messages.shown);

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

    window->close();
    delete window;
}
