/*
 * Tests the CursorSteps helpers on a TableCursor over the Tools table of a WindowFixture's stores
 * database: reading a whole column, seeking a key exactly, finding or adding a record, and
 * reopening on the stores database. Rows are added through the fixture's own connection, and each
 * cursor is opened by reopenOnStoresDatabase, as open does. A failed open ends the run at once.
 * The checks look at the Result and also at where the cursor is left, and each failure must name
 * the file it could not open.
 */
#include "support/WindowFixture.h"

#include "db/CursorSteps.h"
#include "db/Schema.h"
#include "db/TableCursor.h"
#include "settings/ProgramFolder.h"

using namespace Marrowick;
using namespace Marrowick::Testing;

class TestCursorSteps : public QObject {
    Q_OBJECT

    static void open(WindowFixture& fixture, TableCursor& cursor) {
        const Status opened = CursorSteps::reopenOnStoresDatabase(cursor, fixture.folder.context().folder());
        if (!opened)
            qFatal("%s", qPrintable(opened.error()));
    }

private Q_SLOTS:
    void readColumnReadsEveryKeyWithoutMovingTheCursor() {
        WindowFixture fixture;
        TableCursor tools(QStringLiteral("Tools"));
        open(fixture, tools);
        // On an empty table readColumn succeeds with an empty list rather than failing.
        Result<QStringList> none = CursorSteps::readColumn(tools, QStringLiteral("PartRef"));
        QVERIFY2(none.ok(), qPrintable(none.error()));
        QVERIFY(none->isEmpty());

        // The keys hold spaces, dots, an apostrophe and double quotes, and the row with a NULL key
        // reads back as an empty text.
        for (const char* partRef : {"TAP M6", "DRILL 12.50", "AAA", "DRILL 06.00", "O'BRIEN \"X\""})
            fixture.addTool(QString::fromLatin1(partRef));
        fixture.exec(QStringLiteral("INSERT INTO \"Tools\" (\"PartRef\") VALUES (NULL)"));
        QVERIFY(tools.refresh().ok());
        // Refresh then moveNext puts the cursor on DRILL 12.50, the second tool added; the check
        // at the end shows that readColumn leaves it there.
        QVERIFY(tools.moveNext().ok());
        Result<QStringList> all = CursorSteps::readColumn(tools, QStringLiteral("PartRef"));
        QVERIFY2(all.ok(), qPrintable(all.error()));
        QStringList sorted = *all;
        // The keys are compared as a set, so they are sorted first; the NULL key sorts first as
        // "".
        sorted.sort();
        QCOMPARE(sorted, (QStringList{"", "AAA", "DRILL 06.00", "DRILL 12.50", "O'BRIEN \"X\"", "TAP M6"}));
        QCOMPARE(tools.text(QStringLiteral("PartRef")), QStringLiteral("DRILL 12.50"));

        // A cursor that is not open on a database reads nothing and says where it looked.
        TableCursor closed(QStringLiteral("Tools"));
        // This cursor is never refreshed and its file does not exist, so the error must carry the
        // file name.
        closed.setDatabaseName(fixture.folder.filePath(QStringLiteral("Gone.mdb")));
        const Result<QStringList> failed = CursorSteps::readColumn(closed, QStringLiteral("PartRef"));
        QVERIFY(!failed.ok());
        QVERIFY2(failed.error().contains(QStringLiteral("Gone.mdb")), qPrintable(failed.error()));
    }

    void seekExactly_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("found");
        QTest::newRow("stored key") << "DRILL 1" << true;
        // Spaces are not trimmed: this key finds only the spaced record, since the check below
        // compares the found text with the key itself.
        QTest::newRow("key with spaces") << " DRILL 1 " << true;
        // Letter case counts, so the lower-case key matches neither record.
        QTest::newRow("other letter case") << "drill 1" << false;
        QTest::newRow("missing") << "DRILL 2" << false;
        // An empty key finds nothing and is no error.
        QTest::newRow("empty") << "" << false;
    }
    void seekExactly() {
        QFETCH(QString, key);
        QFETCH(bool, found);
        WindowFixture fixture;
        fixture.addTool(QStringLiteral("TAP"), QStringLiteral("first"));
        fixture.addTool(QStringLiteral("DRILL 1"), QStringLiteral("plain"));
        fixture.addTool(QStringLiteral(" DRILL 1 "), QStringLiteral("spaced"));
        TableCursor tools(QStringLiteral("Tools"));
        open(fixture, tools);

        const Result<bool> sought =
            CursorSteps::seekExactly(tools, QStringLiteral("PartRef"), QStringLiteral("PartRef"), key);
        QVERIFY2(sought.ok(), qPrintable(sought.error()));
        QCOMPARE(*sought, found);
        // On a miss the cursor has no current record, so its text is empty.
        QCOMPARE(tools.text(QStringLiteral("PartRef")), found ? key : QString());
        QCOMPARE(tools.hasCurrentRecord(), found);
    }

    void seekExactlyTellsCaseVariantsApart() {
        WindowFixture fixture;
        fixture.addTool(QStringLiteral("Drill 1"), QStringLiteral("mixed"));
        QSqlQuery second(fixture.connection());
        // When the database refuses a second key that differs only in letter case, there is
        // nothing to tell apart, and the test is skipped.
        if (!second.exec(
                QStringLiteral("INSERT INTO \"Tools\" (\"PartRef\", \"Description\") VALUES ('DRILL 1', 'upper')")))
            QSKIP("the stores database keeps one tool ID whatever its letter case");
        TableCursor tools(QStringLiteral("Tools"));
        open(fixture, tools);
        // Each case variant finds its own record and not the other one.
        for (const char* key : {"DRILL 1", "Drill 1"}) {
            const Result<bool> sought = CursorSteps::seekExactly(tools, QStringLiteral("PartRef"),
                                                                 QStringLiteral("PartRef"), QString::fromLatin1(key));
            QVERIFY(sought.ok() && *sought);
            QCOMPARE(tools.text(QStringLiteral("PartRef")), QString::fromLatin1(key));
        }
        // A third variant that matches neither record finds nothing and leaves no record current.
        const Result<bool> none = CursorSteps::seekExactly(tools, QStringLiteral("PartRef"), QStringLiteral("PartRef"),
                                                           QStringLiteral("drill 1"));
        QVERIFY(none.ok() && !*none);
        QVERIFY(!tools.hasCurrentRecord());
    }

    void findOrAdd_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("mayAdd");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QStringList>("tools");
        const QStringList seeded{"DRILL 1|Drill", "TAP M6|Tap"};
        QTest::newRow("found") << "TAP M6" << true << int(CursorSteps::FoundOrAdded::Found) << seeded;
        // The added record takes Description = New from the initial fields and comes after the
        // seeded rows in rowid order.
        QTest::newRow("added with its initial field")
            << "REAMER 5" << true << int(CursorSteps::FoundOrAdded::Added) << (seeded + QStringList{"REAMER 5|New"});
        // The key is stored exactly as given, with its spaces and quotes.
        QTest::newRow("key as typed, spaces and quotes kept")
            << " O'X \"1\" " << true << int(CursorSteps::FoundOrAdded::Added)
            << (seeded + QStringList{" O'X \"1\" |New"});
        // When adding is refused the outcome is NotAdded and the table is unchanged.
        QTest::newRow("adding refused") << "REAMER 5" << false << int(CursorSteps::FoundOrAdded::NotAdded) << seeded;
        // An empty key reports Found and adds no row; the checks on the current record below are
        // skipped for it.
        QTest::newRow("empty key") << "" << true << int(CursorSteps::FoundOrAdded::Found) << seeded;
    }
    void findOrAdd() {
        QFETCH(QString, key);
        QFETCH(bool, mayAdd);
        QFETCH(int, outcome);
        QFETCH(QStringList, tools);
        WindowFixture fixture;
        fixture.addTool(QStringLiteral("DRILL 1"), QStringLiteral("Drill"));
        fixture.addTool(QStringLiteral("TAP M6"), QStringLiteral("Tap"));
        TableCursor cursor(QStringLiteral("Tools"));
        open(fixture, cursor);
        const Result<CursorSteps::FoundOrAdded> done = CursorSteps::findOrAdd(
            cursor, QStringLiteral("PartRef"), QStringLiteral("PartRef"), key,
            {{QStringLiteral("Description"), QStringLiteral("New")}}, [mayAdd = mayAdd] { return mayAdd; });
        QVERIFY2(done.ok(), qPrintable(done.error()));
        QCOMPARE(int(*done), outcome);
        QCOMPARE(fixture.rows(QStringLiteral("SELECT \"PartRef\", \"Description\" FROM \"Tools\" ORDER BY rowid")),
                 tools);
        if (!key.isEmpty()) {
            // The record found or added is current; a refused one leaves none.
            QCOMPARE(cursor.hasCurrentRecord(), mayAdd);
            QCOMPARE(cursor.text(QStringLiteral("PartRef")), mayAdd ? key : QString());
            // No edits are pending, so the added record is already stored, as the raw rows also
            // show.
            QVERIFY(!cursor.hasPendingEdits());
        }
    }

    void reopenNamesTheFileItCannotOpen() {
        WindowFixture fixture;
        // The stores database is named as a file that was never made, so reopening fails, names
        // it, and leaves the cursor at eof.
        fixture.setDatabaseLocation(QStringLiteral("Elsewhere.mdb"));
        TableCursor tools(QStringLiteral("Tools"));
        const Status opened = CursorSteps::reopenOnStoresDatabase(tools, fixture.folder.context().folder());
        QVERIFY(!opened.ok());
        QVERIFY2(opened.error().contains(QStringLiteral("Elsewhere.mdb")), qPrintable(opened.error()));
        QVERIFY(tools.eof());
    }
};

QTEST_MAIN(TestCursorSteps)
#include "TestCursorSteps.moc"
