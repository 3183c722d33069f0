/*
 * Tests that a Transaction on a TableCursor keeps the database file and the bound QLineEdit fields
 * in step: a failed or uncommitted change leaves both as they were, and a commit shows the new
 * values. TwoRecords puts one tool and one order line in the fixture's file, opens a cursor on
 * each table and binds line edits to their columns. Its change method saves the tool and then the
 * line inside one transaction. Each test builds a fresh fixture, so no state passes between tests.
 */
#include "support/WindowFixture.h"

#include "db/TableCursor.h"
#include "db/Transaction.h"
#include "widgets/BoundField.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

// A tool and an order list line, each with a cursor and bound fields, as the order form holds them.
struct TwoRecords {
    // The tool starts with Quantity 5 and AllocatedQty 0, and the line with Quantity 4 and comment
    // "first"; the tests compare against these values.
    explicit TwoRecords(WindowFixture& fixture) {
        fixture.addTool(QStringLiteral("DRILL 5"), QString(), 2.5, 5, 0);
        lineId = fixture.addOrderLine({QStringLiteral("ORD1"),
                                       QStringLiteral("DRILL 5"),
                                       4,
                                       {},
                                       QStringLiteral("first"),
                                       2.5,
                                       QString(),
                                       QString(),
                                       QString()});
        // Both cursors open on the fixture's file, and every test needs both records, so a failed
        // refresh stops the run.
        for (TableCursor* cursor : {&tools, &lines}) {
            cursor->setDatabaseName(fixture.databasePath);
            if (!cursor->refresh())
                qFatal("cannot open %s", qPrintable(cursor->recordSource()));
        }
        // The two cursors each have a "Quantity" column, so each is bound to its own line edit:
        // quantity for the tool, lineQuantity for the line.
        BoundField::bind(&tools, {{&quantity, "Quantity"}, {&allocated, "AllocatedQty"}});
        BoundField::bind(&lines, {{&comment, "Comment"}, {&lineQuantity, "Quantity"}});
    }

    // Takes 5 from stock with 3 allocated, and changes the line; the line's quantity is the step that
    // may fail.
    Status change(const QString& newLineQuantity) {
        Transaction booking(tools, QStringLiteral("book the line"));
        // A failed start returns its Status before any field is touched.
        if (!booking.started())
            return booking.started();
        quantity.setText(QStringLiteral("0"));
        allocated.setText(QStringLiteral("3"));
        // If the tool's save fails, the line is never edited; booking ends without a commit, which
        // the rollback test expects to undo.
        if (Status stored = tools.saveCurrentRecord(); !stored)
            return stored;
        comment.setText(QStringLiteral("ALLOCATED first"));
        // Passing "eight" makes this save fail with an error naming Quantity, after the tool's
        // save has already succeeded.
        lineQuantity.setText(newLineQuantity);
        if (Status stored = lines.saveCurrentRecord(); !stored)
            return stored;
        return booking.commit();
    }

    TableCursor tools{QStringLiteral("Tools")};
    TableCursor lines{QStringLiteral("OrderItems")};
    QLineEdit quantity, allocated, comment, lineQuantity;
    // Set from addOrderLine so that a test can move the line cursor back to this record.
    qint64 lineId = 0;
};

} // namespace

class TestTransactions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void failedSecondStepLeavesFileAndFieldsAsTheyWere() {
        WindowFixture fixture;
        TwoRecords records(fixture);
        // A current-record signal on the tool cursor shows it reloaded after the failure rather
        // than keeping the typed values.
        QSignalSpy toolShown(&records.tools, &TableCursor::currentRecordChanged);

        const Status failed = records.change(QStringLiteral("eight"));
        QVERIFY(!failed.ok());
        QVERIFY2(failed.error().contains(QStringLiteral("Quantity")), qPrintable(failed.error()));

        QCOMPARE(fixture.rows(QStringLiteral("SELECT \"Quantity\", \"AllocatedQty\" FROM \"Tools\"")),
                 QStringList{"5|0"});
        QCOMPARE(fixture.rows(QStringLiteral("SELECT \"Comment\", \"Quantity\" FROM \"OrderItems\"")),
                 QStringList{"first|4"});
        // What the window shows is what the file holds, with nothing left to store by a later move.
        QVERIFY(toolShown.count() > 0);
        QCOMPARE(records.quantity.text(), QStringLiteral("5"));
        QCOMPARE(records.allocated.text(), QStringLiteral("0"));
        QCOMPARE(records.comment.text(), QStringLiteral("first"));
        QCOMPARE(records.lineQuantity.text(), QStringLiteral("4"));
        QVERIFY(!records.tools.hasPendingEdits());
        QVERIFY(!records.lines.hasPendingEdits());
        // Moving the cursor would store any edit still pending, so reading the file again
        // afterwards proves none was left.
        QVERIFY(records.tools.moveFirst().ok());
        QCOMPARE(fixture.rows(QStringLiteral("SELECT \"Quantity\", \"AllocatedQty\" FROM \"Tools\"")),
                 QStringList{"5|0"});
    }

    void committedChangeShowsTheNewValues() {
        WindowFixture fixture;
        TwoRecords records(fixture);
        // "8" is a valid quantity, so both saves and the commit succeed and the fields keep what
        // was typed.
        const Status done = records.change(QStringLiteral("8"));
        QVERIFY2(done.ok(), qPrintable(done.error()));
        QCOMPARE(fixture.rows(QStringLiteral("SELECT \"Quantity\", \"AllocatedQty\" FROM \"Tools\"")),
                 QStringList{"0|3"});
        QCOMPARE(fixture.rows(QStringLiteral("SELECT \"Comment\", \"Quantity\" FROM \"OrderItems\"")),
                 QStringList{"ALLOCATED first|8"});
        QCOMPARE(records.quantity.text(), QStringLiteral("0"));
        QCOMPARE(records.allocated.text(), QStringLiteral("3"));
        QCOMPARE(records.lineQuantity.text(), QStringLiteral("8"));
    }

    void rollbackDropsRecordsAddedAndBringsBackRecordsDeleted() {
        WindowFixture fixture;
        TwoRecords records(fixture);
        // A second line, so that a line added inside gets a row id of its own.
        fixture.addOrderLine({QStringLiteral("ORD1"),
                              QStringLiteral("DRILL 5"),
                              1,
                              {},
                              QStringLiteral("second"),
                              2.5,
                              QString(),
                              QString(),
                              QString()});
        {
            // The transaction is started on the line cursor, yet the test expects the tool
            // cursor's unsaved new record to be dropped as well.
            Transaction change(records.lines, QStringLiteral("replace the line"));
            QVERIFY(change.started().ok());
            QVERIFY(records.lines.deleteCurrent().ok());
            QVERIFY(records.lines.addNew().ok());
            records.comment.setText(QStringLiteral("third"));
            QVERIFY(records.lines.saveCurrentRecord().ok());
            QVERIFY(records.tools.addNew().ok()); // a new record still pending goes too
            records.quantity.setText(QStringLiteral("1"));
        } // not committed
        QCOMPARE(fixture.rows(QStringLiteral("SELECT \"Comment\" FROM \"OrderItems\" ORDER BY rowid")),
                 (QStringList{"first", "second"}));
        QCOMPARE(fixture.rows(QStringLiteral("SELECT COUNT(*) FROM \"Tools\"")), QStringList{"1"});
        // The line added inside is gone: nothing is current on its cursor; the tool cursor is off its new record.
        QVERIFY(!records.lines.hasCurrentRecord());
        QCOMPARE(records.comment.text(), QString());
        QVERIFY(!records.tools.isNewRecord());
        QVERIFY(!records.tools.hasPendingEdits());
        // The deleted first line is back under its old id, and moving to it shows its comment
        // again.
        const Result<bool> back = records.lines.moveToRecord(records.lineId);
        QVERIFY(back.ok() && *back);
        QCOMPARE(records.comment.text(), QStringLiteral("first"));
    }

    void innerRollbackUndoesTheWhole() {
        WindowFixture fixture;
        TwoRecords records(fixture);
        // The outer transaction holds the tool's save, and the inner one is opened on the other
        // cursor.
        Transaction outer(records.tools, QStringLiteral("outer change"));
        QVERIFY(outer.started().ok());
        records.quantity.setText(QStringLiteral("1"));
        QVERIFY(records.tools.saveCurrentRecord().ok());
        {
            Transaction inner(records.lines, QStringLiteral("inner change"));
            QVERIFY(inner.started().ok());
            records.comment.setText(QStringLiteral("changed"));
            QVERIFY(records.lines.saveCurrentRecord().ok());
            // After the inner rollback the outer commit fails, and the tool's saved Quantity 1 is
            // undone along with the inner change, as the checks below show.
            inner.rollback();
        }
        const Status committed = outer.commit();
        QVERIFY(!committed.ok());
        QCOMPARE(fixture.rows(QStringLiteral("SELECT \"Quantity\" FROM \"Tools\"")), QStringList{"5"});
        QCOMPARE(fixture.rows(QStringLiteral("SELECT \"Comment\" FROM \"OrderItems\"")), QStringList{"first"});
        QCOMPARE(records.quantity.text(), QStringLiteral("5"));
        QCOMPARE(records.comment.text(), QStringLiteral("first"));
    }
};

// QTEST_MAIN creates an application object that can hold the QLineEdit widgets TwoRecords uses.
QTEST_MAIN(TestTransactions)
#include "TestTransactions.moc"
