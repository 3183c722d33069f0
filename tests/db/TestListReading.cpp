/*
 * Checks that ListReading's sorted column lists and supplier entries match what a TableCursor
 * reads and ListOrder sorts, on a file and, when the suite runs against a server, on a server.
 * Each test opens cursors on a WindowFixture's database, writes rows through the fixture or
 * straight to the database with rawExec, then compares ListReading's result with
 * CursorSteps::readColumn sorted by ListOrder::sort. Lists kept by ListReading are dropped in
 * init, so each test starts with none. Several tests then check when a kept list is handed out
 * again as the same object, and when any stored change makes it be read again.
 */
#include "DbTestSupport.h"

#include "db/CursorSteps.h"
#include "db/OpenDatabases.h"
#include "db/ListOrder.h"
#include "db/ListReading.h"
#include "db/Schema.h"
#include "db/StoresDatabase.h"
#include "db/SupplierListEntry.h"
#include "db/TableCursor.h"
#include "support/TestServer.h"
#include "support/WindowFixture.h"

#include <functional>
#include <optional>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

// The key field the tools tests read, kept as a QString for the cursor calls.
const QString PartRef = QString::fromLatin1(Schema::Tools::PartRef);

// Puts the cursor on the fixture folder's stores database. A failure ends the whole run through
// qFatal, since no step after it could run.
void open(WindowFixture& fixture, TableCursor& cursor) {
    const Status opened = CursorSteps::reopenOnStoresDatabase(cursor, fixture.folder.context().folder());
    if (!opened)
        qFatal("%s", qPrintable(opened.error()));
}

// Returns only the texts of the list ListReading builds, so which entries were null is not
// compared; an error ends the run.
QStringList sortedColumn(TableCursor& cursor, const QString& field) {
    const Result<std::shared_ptr<const TextList>> read = ListReading::sortedColumn(cursor, field);
    if (!read)
        qFatal("%s", qPrintable(read.error()));
    return (*read)->texts();
}

// What the cursor itself reads, in list order: what the list must show.
QStringList expectedColumn(TableCursor& cursor, const QString& field) {
    Result<QStringList> texts = CursorSteps::readColumn(cursor, field);
    if (!texts)
        qFatal("%s", qPrintable(texts.error()));
    // Sorting a copy with ListOrder gives the order ListReading must reproduce, whatever order the
    // rows were stored in.
    QStringList sorted = *texts;
    ListOrder::sort(sorted);
    return sorted;
}

} // namespace

class TestListReading : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        MARROWICK_SKIP_WITHOUT_SERVER();
        // Dropping kept lists here keeps a list read in an earlier test from being handed out
        // again, which the same-object checks below would see.
        ListReading::forgetKeptLists();
    }

    void readsEveryKeyAsTheCursorShowsItInListOrder() {
        WindowFixture fixture;
        TableCursor tools(QString::fromLatin1(Schema::Tools::Table));
        open(fixture, tools);
        // An empty table gives an empty list, not an error.
        QCOMPARE(sortedColumn(tools, PartRef), QStringList());

        // Letters beyond ASCII (whose order and letter case the index does not know), spaces, a quote, an
        // empty key: the index order is only the start.
        for (const char* partRef : {"TAP M6", "drill 12.50", "DRILL 06.00", "émile 1", "Émile 1", "emile 2", "ZZ",
                                    "zz ", "_x", "O'BRIEN \"X\"", " lead"})
            fixture.addTool(QString::fromUtf8(partRef));
        // A null key beside the texts appears as the first, empty entry of the expected list.
        fixture.exec(QStringLiteral("INSERT INTO \"Tools\" (\"PartRef\") VALUES (NULL)"));
        // After the refresh and one step, the cursor stands where the last check expects drill
        // 12.50, the second stored row, so that check shows the list was read without moving it.
        QVERIFY(tools.refresh().ok());
        QVERIFY(tools.moveNext().ok());
        const QStringList expected{"",       " lead", "_x", "DRILL 06.00", "drill 12.50", "emile 2", "O'BRIEN \"X\"",
                                   "TAP M6", "ZZ",    "zz ", "Émile 1",     "émile 1"};
        // The expected order is first pinned against the cursor's own sort, so a change in
        // ListOrder fails here as well as in ListReading.
        QCOMPARE(expectedColumn(tools, PartRef), expected);
        QCOMPARE(sortedColumn(tools, PartRef), expected);
        // The cursor did not move.
        QCOMPARE(tools.text(PartRef), QStringLiteral("drill 12.50"));
    }

    void emptyFieldsStayApartFromEmptyTextsInStoredOrder() {
        // A window picks no tool for an entry of an empty field, as the cursor reads it as a null text; the
        // index puts empty fields before empty texts, the list keeps the stored order of texts equal in
        // every letter.
        WindowFixture fixture;
        // Rows go straight to the database before the cursor opens, stored in this order: B, the
        // empty text, null, a, null.
        rawExec(fixture.databasePath,
                {"INSERT INTO \"Tools\" (\"PartRef\") VALUES ('B')", "INSERT INTO \"Tools\" (\"PartRef\") VALUES ('')",
                 "INSERT INTO \"Tools\" (\"PartRef\") VALUES (NULL)",
                 "INSERT INTO \"Tools\" (\"PartRef\") VALUES ('a')",
                 "INSERT INTO \"Tools\" (\"PartRef\") VALUES (NULL)"});
        TableCursor tools(QString::fromLatin1(Schema::Tools::Table));
        open(fixture, tools);
        const Result<std::shared_ptr<const TextList>> read = ListReading::sortedColumn(tools, PartRef);
        QVERIFY(read.ok());
        const TextList& list = **read;
        // Letter case is ignored, so a sorts before B. The three empty entries keep their stored
        // order: the empty text stored second, then the two nulls.
        QCOMPARE(list.texts(), (QStringList{"", "", "", "a", "B"}));
        const QList<bool> nulls{list.isNull(0), list.isNull(1), list.isNull(2), list.isNull(3), list.isNull(4)};
        // Only isNull tells the nulls at 1 and 2 from the empty text at 0, as texts() shows all
        // three as empty.
        QCOMPARE(nulls, (QList<bool>{false, true, true, false, false}));
        QVERIFY(list.text(1).isNull());
        QVERIFY(!list.text(0).isNull());
        // As the cursor reads them.
        const QStringList stored = *CursorSteps::readColumn(tools, PartRef);
        // The cursor's own read makes the same difference: stored row 1 is the empty text, stored
        // row 2 the first null.
        QVERIFY(stored.at(1).isEmpty() && !stored.at(1).isNull());
        QVERIFY(stored.at(2).isNull());
    }

    void numbersStoredInAKeyFieldAreShownAsTheCursorShowsThem() {
        // Only a file lets a number or a blob sit in this text column, so a server run has nothing
        // to check.
        if (serverRun())
            QSKIP("a server's text column holds text only");
        WindowFixture fixture;
        // A whole number, a fraction, a large real, a text and a blob: the list must show each as
        // the cursor converts it.
        rawExec(fixture.databasePath,
                {"INSERT INTO \"Tools\" (\"PartRef\") VALUES (120)", "INSERT INTO \"Tools\" (\"PartRef\") VALUES (2.5)",
                 "INSERT INTO \"Tools\" (\"PartRef\") VALUES (1e20)",
                 "INSERT INTO \"Tools\" (\"PartRef\") VALUES ('A')",
                 "INSERT INTO \"Tools\" (\"PartRef\") VALUES (X'4242')"});
        TableCursor tools(QString::fromLatin1(Schema::Tools::Table));
        open(fixture, tools);
        QCOMPARE(sortedColumn(tools, PartRef), expectedColumn(tools, PartRef));
    }

    void editsOfTheCursorAreStoredFirst() {
        WindowFixture fixture;
        fixture.addTool(QStringLiteral("T1"));
        TableCursor tools(QString::fromLatin1(Schema::Tools::Table));
        open(fixture, tools);
        // An edit not yet saved must still reach the list.
        tools.setText(PartRef, QStringLiteral("T9"));
        QCOMPARE(sortedColumn(tools, PartRef), QStringList{"T9"});
        // Reading the list saved the edit: the cursor has none pending and the table itself holds
        // T9.
        QVERIFY(!tools.hasPendingEdits());
        QCOMPARE(fixture.rows(QStringLiteral("SELECT \"PartRef\" FROM \"Tools\"")), QStringList{"T9"});

        // A new record holding only a pending key is saved as well, so A0 joins the list and sorts
        // before T9.
        QVERIFY(tools.addNew().ok());
        tools.setText(PartRef, QStringLiteral("A0"));
        QCOMPARE(sortedColumn(tools, PartRef), (QStringList{"A0", "T9"}));
    }

    void aListIsReadAgainWhenAnythingWasStoredSince_data() {
        // Each row names one change made between a first read through one cursor and a second
        // through another, and the texts the second read must return.
        QTest::addColumn<std::function<void(WindowFixture&, TableCursor&)>>("change");
        QTest::addColumn<QStringList>("expected");
        using Change = std::function<void(WindowFixture&, TableCursor&)>;
        QTest::newRow("another program adds a tool") << Change([](WindowFixture& f, TableCursor&) {
            rawExec(f.databasePath, {"INSERT INTO \"Tools\" (\"PartRef\") VALUES ('B1')"});
        }) << QStringList{"A1", "B1", "C1"};
        QTest::newRow("another program renames a tool") << Change([](WindowFixture& f, TableCursor&) {
            rawExec(f.databasePath, {"UPDATE \"Tools\" SET \"PartRef\" = 'a1' WHERE \"PartRef\" = 'A1'"});
        }) << QStringList{"a1", "C1"};
        QTest::newRow("another program empties the table and fills it again") << Change([](WindowFixture& f,
                                                                                           TableCursor&) {
            rawExec(f.databasePath, {"DELETE FROM \"Tools\"", "INSERT INTO \"Tools\" (\"PartRef\") VALUES ('A1')",
                                     "INSERT INTO \"Tools\" (\"PartRef\") VALUES ('C2')"});
        }) << QStringList{"A1", "C2"};
        // The cursor saves the new record itself, so the list must be read again after a change
        // made through this program's own cursor.
        QTest::newRow("this program's cursor adds a tool")
            << Change([](WindowFixture&, TableCursor& tools) {
                   QVERIFY(tools.addNew().ok());
                   tools.setText(PartRef, QStringLiteral("B2"));
                   QVERIFY(tools.saveCurrentRecord().ok());
               })
            << QStringList{"A1", "B2", "C1"};
        QTest::newRow("this program's cursor deletes a tool")
            << Change([](WindowFixture&, TableCursor& tools) {
                   QVERIFY(tools.moveFirst().ok()); // C1, the first stored
                   QVERIFY(tools.deleteCurrent().ok());
               })
            << QStringList{"A1"};
        // The insert runs in a transaction whose step returns a failure, so it is taken back and
        // the list must stay A1, C1.
        QTest::newRow("this program's change, taken back") << Change([](WindowFixture& f, TableCursor&) {
            const Status failed = StoresDatabase::inTransaction(f.databasePath, QStringLiteral("a change"), [&] {
                f.exec(QStringLiteral("INSERT INTO \"Tools\" (\"PartRef\") VALUES ('B3')"));
                return Status::failure(QStringLiteral("given up"));
            });
            QVERIFY(!failed.ok());
        }) << QStringList{"A1", "C1"};
        // A change through the fixture's connection, not through either cursor, must still make
        // the list be read again.
        QTest::newRow("this program stores through the shared connection")
            << Change([](WindowFixture& f, TableCursor&) {
                   f.exec(QStringLiteral("UPDATE \"Tools\" SET \"PartRef\" = 'C0' WHERE \"PartRef\" = 'C1'"));
               })
            << QStringList{"A1", "C0"};
        QTest::newRow("nothing") << Change([](WindowFixture&, TableCursor&) {}) << QStringList{"A1", "C1"};
    }
    void aListIsReadAgainWhenAnythingWasStoredSince() {
        QFETCH(std::function<void(WindowFixture&, TableCursor&)>, change);
        QFETCH(QStringList, expected);
        WindowFixture fixture;
        // C1 is stored before A1, so the stored order differs from the list order A1, C1.
        fixture.addTool(QStringLiteral("C1"));
        fixture.addTool(QStringLiteral("A1"));
        TableCursor tools(QString::fromLatin1(Schema::Tools::Table));
        // Another window's cursor on the same tools, as the Order Form's beside Tool Stock's.
        TableCursor otherWindow(QString::fromLatin1(Schema::Tools::Table));
        open(fixture, tools);
        open(fixture, otherWindow);
        const Result<std::shared_ptr<const TextList>> first = ListReading::sortedColumn(tools, PartRef);
        QVERIFY(first.ok());
        QCOMPARE((*first)->texts(), (QStringList{"A1", "C1"}));

        change(fixture, tools);
        // Read through the other cursor: the only way it can share the first result is a list
        // ListReading kept.
        const Result<std::shared_ptr<const TextList>> again = ListReading::sortedColumn(otherWindow, PartRef);
        QVERIFY(again.ok());
        QCOMPARE((*again)->texts(), expected);
        QCOMPARE((*again)->texts(), expectedColumn(otherWindow, PartRef));
        // The list read first is never changed under the window that shows it.
        QCOMPARE((*first)->texts(), (QStringList{"A1", "C1"}));
        // On a file an unchanged list is handed out again: both windows show one list.
        if (QTest::currentDataTag() == QLatin1String("nothing") && !serverRun())
            QCOMPARE(again->get(), first->get());
    }

    // On a server other databases move the log position, so this case retries until two reads fall
    // in a quiet spell.
    void aServerListIsKeptWhileNothingIsStoredOnTheServer() {
        if (!serverRun())
            QSKIP("the file's case is the row \"nothing\" above");
        WindowFixture fixture;
        fixture.addTool(QStringLiteral("A1"));
        TableCursor tools(QString::fromLatin1(Schema::Tools::Table));
        open(fixture, tools);
        // Tests of other databases on the same server move its log position too, and a list is then read
        // again: the list must be handed out again whenever the server was quiet between two reads.
        const std::shared_ptr<OpenDatabases::OpenDatabase> file = OpenDatabases::find(tools.databaseName());
        QVERIFY(file);
        // An empty optional gives no mark to compare, and that attempt proves nothing.
        const auto mark = [&file] { return file->engine->storedMark(file->database()); };
        // Up to 1000 attempts: any write between the mark and the two reads makes a new read
        // correct, so only an attempt with an unchanged mark can test that the list was kept.
        for (int attempt = 0; attempt < 1000; ++attempt) {
            const std::optional<QString> before = mark();
            const Result<std::shared_ptr<const TextList>> first = ListReading::sortedColumn(tools, PartRef);
            const Result<std::shared_ptr<const TextList>> again = ListReading::sortedColumn(tools, PartRef);
            QVERIFY(first.ok() && again.ok());
            QCOMPARE((*again)->texts(), QStringList{"A1"});
            // Both marks present and equal means nothing was stored between the reads, so the
            // second read must hand out the first list itself.
            if (before && before == mark()) {
                QCOMPARE(again->get(), first->get());
                return;
            }
        }
        QSKIP("the server was never quiet between two reads of the list");
    }

    void supplierEntriesAsTheCursorReadsAndSortsThem() {
        WindowFixture fixture;
        TableCursor suppliers(QString::fromLatin1(Schema::Supplier::Table));
        open(fixture, suppliers);
        // An empty supplier table gives an empty list.
        QVERIFY(ListReading::supplierEntries(suppliers)->isEmpty());
        const struct {
            const char* id;
            const char* group;
            const char* name;
        } rows[] = {
            {"NC01", "CUT", "Northern Cutters Ltd"}, // an entry under the group too
            {"CC02", "CUT", "CUTTING Co"},           // a group that begins the name: no entry under it
            {"CC03", "cut", "CUTTING Co"},           // letter case counts: an entry under the group
            {"P|1", "", "Pipe | Fittings"},          // "|" in the name and the ID
            {"E1", "ÉTAU", "étau SA"},               // letters beyond ASCII
            {"Z", "", "X | Y"},                     // the same entry text as the next: by ID
            {"Y | Z", "", "X"},
            {"N0", "", ""},                          // nothing but the ID
            {"A7", "GRP", "Alpha"},
        };
        for (const auto& row : rows)
            fixture.addSupplier(QString::fromUtf8(row.id), QString::fromUtf8(row.group), QString::fromUtf8(row.name));
        QVERIFY(suppliers.refresh().ok());

        // The expected entries come from SupplierEntries' own read and sort of the same cursor, so
        // the two paths are compared, not the entry format.
        const Result<QList<SupplierListEntry>> readAll = SupplierEntries::readAll(suppliers);
        QVERIFY(readAll.ok());
        QList<SupplierListEntry> expected = *readAll;
        SupplierEntries::sortEntries(expected);
        const Result<QList<SupplierListEntry>> read = ListReading::supplierEntries(suppliers);
        QVERIFY2(read.ok(), qPrintable(read.error()));
        QCOMPARE(*read, expected);
        // The nine suppliers give thirteen entries: one each, plus one under the group for NC01,
        // CC03, E1 and A7. CC02's group begins its name, and rows with an empty group add none.
        QCOMPARE(read->size(), 13);

        // Read again after another program added a supplier, and once more with nothing changed.
        rawExec(fixture.databasePath,
                {"INSERT INTO \"Supplier\" (\"SupplierID\", \"AddressLine1\") VALUES ('B5', 'Beta')"});
        // The new supplier's AddressLine1 becomes the name in its entry, joined to the ID as Beta
        // | B5; with no group it adds one entry, 13 to 14.
        const Result<QList<SupplierListEntry>> more = ListReading::supplierEntries(suppliers);
        QVERIFY(more.ok());
        QCOMPARE(more->size(), 14);
        QVERIFY(more->contains(SupplierListEntry{QStringLiteral("Beta | B5"), QStringLiteral("B5")}));
        // A further read with nothing stored since gives an equal list.
        QCOMPARE(*ListReading::supplierEntries(suppliers), *more);
    }

    void aClosedCursorFailsAsItsOwnReadDoes() {
        WindowFixture fixture;
        TableCursor tools(QString::fromLatin1(Schema::Tools::Table));
        // A cursor never opened: the list fails with exactly the error text of the cursor's own
        // read.
        const Result<std::shared_ptr<const TextList>> read = ListReading::sortedColumn(tools, PartRef);
        QVERIFY(!read.ok());
        QCOMPARE(read.error(), CursorSteps::readColumn(tools, PartRef).error());
        open(fixture, tools);
        const Result<std::shared_ptr<const TextList>> unknown =
            ListReading::sortedColumn(tools, QStringLiteral("NoSuchField"));
        QVERIFY(!unknown.ok());
        QCOMPARE(unknown.error(), CursorSteps::readColumn(tools, QStringLiteral("NoSuchField")).error());
    }
};

QTEST_MAIN(TestListReading)
#include "TestListReading.moc"
