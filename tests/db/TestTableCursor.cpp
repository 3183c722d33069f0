/*
 * Exercises TableCursor, a record-at-a-time view of one table, against a fresh stores file that
 * Fixture builds and fills with raw SQL. A cursor is opened with setDatabaseName then refresh,
 * walks with the move methods in stored order or, after setIndex, in index order, and finds
 * records with seek. Edits made with setText stay pending until a move, a save, a refresh, close,
 * closeFile, addNew or the cursor's destruction stores them. Each test compares what the cursor
 * shows with what raw queries read from the file, covering number conversion, read-ahead blocks,
 * other cursors and other programs changing records, and, on a server run, a dropped connection.
 */
#include "DbTestSupport.h"

#include "db/Schema.h"
#include "db/StoresDatabase.h"
#include "db/TableCursor.h"
#include "support/TestFolder.h"
#include "support/TestServer.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <memory>

using namespace Marrowick;
using namespace Marrowick::Testing;
namespace Tools = Schema::Tools;
namespace OrderItems = Schema::OrderItems;

namespace {

// A fresh program folder whose Tools table holds the given tools, in that order.
struct Fixture {
    // Each tool gets the description "about <part reference>", so tests can check that a record's
    // fields belong together, and rowid order is the order given.
    explicit Fixture(const QStringList& partRefs = {}) {
        QStringList inserts;
        for (const QString& partRef : partRefs)
            inserts.append(
                QStringLiteral("INSERT INTO \"Tools\" (\"PartRef\", \"Description\") VALUES ('%1', 'about %1')")
                    .arg(partRef));
        rawExec(path(), inserts);
    }
    QString path() const { return folder.storesLocation(); }
    // Opens a cursor on the named table; failing to open is fatal because no check of the test
    // could mean anything without it.
    std::unique_ptr<TableCursor> open(const char* table) const {
        auto cursor = std::make_unique<TableCursor>(QString::fromLatin1(table));
        cursor->setDatabaseName(path());
        const Status opened = cursor->refresh();
        if (!opened)
            qFatal("%s", qPrintable(opened.error()));
        return cursor;
    }
    TestFolder folder;
};

// The field of every record from the current one to the end of the walk.
QStringList walk(TableCursor& cursor, const QString& field) {
    QStringList seen;
    while (!cursor.eof()) {
        seen.append(cursor.text(field));
        // A failed move ends the walk, so a cursor that cannot move on cannot loop forever.
        if (!cursor.moveNext())
            break;
    }
    return seen;
}

// Tools enough for several blocks read ahead, whose keys are added in another order than the index's.
constexpr int BlockRecords = 1000;
// 7919 shares no factor with 1000, so the i-th key's number, (i * 7919) % 1000, runs through every
// value from 0 to 999 once: i = 0 gives K0000, i = 1 gives K0919, i = 2 gives K0838. Rowid order
// and index order therefore differ, and four-digit padding makes text order match number order.
QString keyAt(int i) {
    return QStringLiteral("K%1").arg((i * 7919) % BlockRecords, 4, 10, QLatin1Char('0'));
}
void fillTools(const QString& path) {
    QStringList inserts;
    for (int i = 0; i < BlockRecords; ++i)
        inserts.append(QStringLiteral("INSERT INTO \"Tools\" (\"PartRef\", \"Description\") VALUES ('%1', 'about %1')")
                           .arg(keyAt(i)));
    rawExec(path, inserts);
}

// Each record read is put in front, so the result reads in forward order and compares directly
// with walk's.
QStringList walkBack(TableCursor& cursor, const QString& field) {
    QStringList seen;
    while (!cursor.bof()) {
        seen.prepend(cursor.text(field));
        if (!cursor.movePrevious())
            break;
    }
    return seen;
}

} // namespace

class TestTableCursor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pendingEditsAreStored_data() {
        QTest::addColumn<QString>("operation");
        for (const char* operation : {"moveNext", "movePrevious", "moveFirst", "moveLast", "seek", "refresh", "close",
                                      "saveCurrentRecord", "addNew", "destroy", "closeFile"})
            QTest::newRow(operation) << operation;
    }
    void pendingEditsAreStored() {
        QFETCH(QString, operation);
        Fixture fixture({"A 1", "B 2", "C 3"});
        std::unique_ptr<TableCursor> cursor = fixture.open(Tools::Table);
        // B 2 is current, with records on both sides, so every move below has somewhere to go.
        QVERIFY(cursor->moveNext());
        cursor->setText(Tools::Description, "changed");
        // Spaces round a number are allowed; value already reads 2.5 before anything is stored.
        cursor->setText(Tools::CostEach, " 2.50 ");
        QVERIFY(cursor->hasPendingEdits());
        QCOMPARE(cursor->text(Tools::Description), "changed");
        QCOMPARE(cursor->value(Tools::CostEach).toDouble(), 2.5);
        // The file still holds the old text: until stored, edits live only in the cursor.
        QCOMPARE(rawLines(fixture.path(), "SELECT \"Description\" FROM \"Tools\" WHERE \"PartRef\" = 'B 2'"),
                 {"about B 2"});

        Status done = Status::success();
        if (operation == "moveNext")
            done = cursor->moveNext();
        else if (operation == "movePrevious")
            done = cursor->movePrevious();
        else if (operation == "moveFirst")
            done = cursor->moveFirst();
        else if (operation == "moveLast")
            done = cursor->moveLast();
        else if (operation == "seek")
            cursor->setIndex(Tools::Index), done = cursor->seek("C 3");
        else if (operation == "refresh")
            done = cursor->refresh();
        else if (operation == "close")
            done = cursor->close();
        else if (operation == "saveCurrentRecord")
            done = cursor->saveCurrentRecord();
        else if (operation == "addNew")
            done = cursor->addNew();
        else if (operation == "destroy")
            cursor.reset();
        else if (operation == "closeFile")
            done = StoresDatabase::closeFile(fixture.path());
        QVERIFY2(done, qPrintable(done.error()));
        // addNew leaves a new record that may count as pending itself, so only then may pending
        // edits remain.
        if (cursor)
            QVERIFY(!cursor->hasPendingEdits() || cursor->isNewRecord());
        const QList<QVariantList> stored =
            rawRows(fixture.path(), "SELECT \"Description\", \"CostEach\" FROM \"Tools\" WHERE \"PartRef\" = 'B 2'");
        // Whatever the operation, B 2 ends up with both edits.
        QCOMPARE(stored, QList<QVariantList>({{"changed", 2.5}}));
        QCOMPARE(stored.at(0).at(1).typeId(), int(QMetaType::Double)); // a number, not the text typed
        if (operation == "saveCurrentRecord") {
            // A save leaves B 2 current and shows the cost as the stored number's text, "2.5", not
            // the " 2.50 " typed.
            QCOMPARE(cursor->text(Tools::PartRef), "B 2"); // stored without moving
            QCOMPARE(cursor->text(Tools::CostEach), "2.5");
        }
    }

    // Text as a storekeeper may type or paste it is stored, found and edited exactly as typed.
    void hostileTextStoredAndFoundAsTyped_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("quotes") << QStringLiteral("O'Brien \"6 mm\" `x` [y]");
        QTest::newRow("SQL") << QStringLiteral("'; DROP TABLE Tools; --");
        QTest::newRow("bars and commas") << QStringLiteral("a|b|c, d|");
        // A 100 kB text with a marked end shows nothing is cut short.
        QTest::newRow("100 kB") << QString(100 * 1024, QLatin1Char('x')) + QStringLiteral("end");
        QTest::newRow("control characters") << QStringLiteral("a\x01\tb\r\nc\x7f\x1b[0m");
        QTest::newRow("emoji") << QStringLiteral("drill \U0001F527 \U0001FA9B \u00e9\u20ac");
        QTest::newRow("spaces at the ends") << QStringLiteral("  padded  ");
        // Characters that are wildcards in LIKE patterns or format placeholders must match only
        // themselves.
        QTest::newRow("percent and underscore") << QStringLiteral("50% _off_ \\ %s %1");
    }
    void hostileTextStoredAndFoundAsTyped() {
        QFETCH(QString, text);
        Fixture fixture({"A 1"});
        std::unique_ptr<TableCursor> cursor = fixture.open(Tools::Table);
        QVERIFY(cursor->addNew());
        cursor->setText(Tools::PartRef, text);
        cursor->setText(Tools::Description, text);
        QVERIFY(cursor->saveCurrentRecord());
        // The new record follows A 1, so it has rowid 2.
        QCOMPARE(rawRows(fixture.path(), "SELECT \"PartRef\", \"Description\" FROM \"Tools\" WHERE rowid = 2"),
                 QList<QVariantList>({{text, text}}));

        // A second cursor, opened after the save, must find the record through the index by
        // exactly the text typed.
        std::unique_ptr<TableCursor> other = fixture.open(Tools::Table);
        other->setIndex(Tools::Index);
        QVERIFY(other->seek(text));
        QVERIFY(!other->noMatch());
        QCOMPARE(other->text(Tools::PartRef), text);
        QCOMPARE(other->text(Tools::Description), text);
        // The longer description is stored by the moveFirst that follows.
        other->setText(Tools::Description, text + text);
        QVERIFY(other->moveFirst());
        QCOMPARE(rawRows(fixture.path(), "SELECT \"PartRef\", \"Description\" FROM \"Tools\" ORDER BY rowid"),
                 QList<QVariantList>({{"A 1", "about A 1"}, {text, text + text}}));
        // The text with one more character matches nothing, so seek looks for the whole key and
        // not for a prefix or pattern.
        QVERIFY(other->seek(text + "x") && other->noMatch());
    }

    // A NUL character is kept as typed on a file; a server cannot keep it, and the store is refused before
    // anything is written, naming the field and the record.
    void nulInATextIsKeptOrRefusedWhole() {
        Fixture fixture({"A 1"});
        const QString text = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
        std::unique_ptr<TableCursor> cursor = fixture.open(Tools::Table);
        // The quantity is pending with the NUL text, so a refusal must keep the quantity out of
        // the file as well.
        cursor->setText(Tools::Quantity, QStringLiteral("7"));
        cursor->setText(Tools::Description, text);
        const Status stored = cursor->moveNext();
        // A file keeps the NUL as typed, and the store succeeds.
        if (!serverRun()) {
            QVERIFY2(stored, qPrintable(stored.error()));
            QCOMPARE(rawRows(fixture.path(), "SELECT \"Description\" FROM \"Tools\""), QList<QVariantList>({{text}}));
            return;
        }
        QVERIFY(!stored);
        QVERIFY2(stored.error().contains(QStringLiteral("the field Description of the record \"A 1\" holds the NUL character")),
                 qPrintable(stored.error()));
        QCOMPARE(cursor->lastErrorNumber(), int(TableCursor::TextNotKept));
        // Neither the description nor the quantity reached the table: the whole store was refused.
        QCOMPARE(rawRows(fixture.path(), "SELECT \"Description\" FROM \"Tools\""), QList<QVariantList>({{"about A 1"}}));
        QCOMPARE(rawRows(fixture.path(), "SELECT count(*) FROM \"Tools\" WHERE \"Quantity\" = 7"),
                 QList<QVariantList>({{0}}));

        QVERIFY(cursor->hasPendingEdits()); // kept, as a refused number is, to be typed again

        // A new record holding the NUL is refused the same way, naming its key, and no row is
        // added.
        std::unique_ptr<TableCursor> adding = fixture.open(Tools::Table);
        QVERIFY(adding->addNew());
        adding->setText(Tools::PartRef, QStringLiteral("B 2"));
        adding->setText(Tools::Description, text);
        const Status added = adding->saveCurrentRecord();
        QVERIFY(!added);
        QVERIFY2(added.error().contains(QStringLiteral("the field Description of the record \"B 2\" holds")),
                 qPrintable(added.error()));
        QCOMPARE(rawRows(fixture.path(), "SELECT count(*) FROM \"Tools\""), QList<QVariantList>({{1}}));
        cursor->setText(Tools::Description, QStringLiteral("ab"));
        adding->setText(Tools::Description, QStringLiteral("ab"));
        // With the NUL taken out, both the edit and the new record store.
        QVERIFY(cursor->moveFirst() && adding->saveCurrentRecord());
    }

    void numberAndEmptyFields() {
        Fixture fixture({"A 1"});
        std::unique_ptr<TableCursor> cursor = fixture.open(Tools::Table);
        cursor->setText(Tools::Quantity, "7");
        // A negative fraction goes in and comes back without rounding.
        cursor->setText(Tools::AllocatedQty, "-0.125");
        // Empty text is stored as NULL, not as an empty string, as the IS NULL result of 1 shows.
        cursor->setText(Tools::Description, "");
        QVERIFY(cursor->saveCurrentRecord());
        QCOMPARE(
            rawRows(
                fixture.path(),
                "SELECT \"Quantity\", \"AllocatedQty\", \"Description\" IS NULL, \"CostEach\" IS NULL FROM \"Tools\""),
            QList<QVariantList>({{7.0, -0.125, 1, 1}}));
        // The stored 7.0 shows as "7", and a NULL shows as empty text with a null value.
        QCOMPARE(cursor->text(Tools::Quantity), "7");
        QCOMPARE(cursor->text(Tools::AllocatedQty), "-0.125");
        QCOMPARE(cursor->text(Tools::Description), QString());
        QCOMPARE(cursor->text(Tools::CostEach), QString());
        QVERIFY(cursor->value(Tools::CostEach).isNull());

        // Text that is not a number fails the store, names the field, and stays pending.
        cursor->setText(Tools::Quantity, "");
        cursor->setText(Tools::CostEach, "12 each");
        const Status refused = cursor->moveNext();
        QVERIFY(!refused);
        // The error names the field, the table and the typed text in quotes.
        QVERIFY2(refused.error().contains("CostEach") && refused.error().contains("Tools") &&
                     refused.error().contains("\"12 each\""),
                 qPrintable(refused.error()));
        QCOMPARE(cursor->lastErrorNumber(), int(TableCursor::FieldNotNumeric));
        QVERIFY(cursor->hasPendingEdits());
        QCOMPARE(cursor->text(Tools::CostEach), "12 each");
        QCOMPARE(cursor->text(Tools::PartRef), "A 1"); // did not move
        cursor->setText(Tools::CostEach, "12");
        // Once the cost is a number, the move stores both edits and, from the only record, reaches
        // end of table.
        QVERIFY(cursor->moveNext());
        QVERIFY(cursor->eof());
        QCOMPARE(rawRows(fixture.path(), "SELECT \"Quantity\" IS NULL, \"CostEach\" FROM \"Tools\""),
                 QList<QVariantList>({{1, 12.0}}));
    }

    void addNewThenSeekMakesTheNewRecordCurrent() {
        Fixture fixture({"A 1", "C 3"});
        std::unique_ptr<TableCursor> cursor = fixture.open(Tools::Table);
        cursor->setIndex(Tools::Index);
        // B 2 is not there: noMatch is set and the cursor stands at end of table.
        QVERIFY(cursor->seek("B 2"));
        QVERIFY(cursor->noMatch());
        QVERIFY(cursor->eof());
        QVERIFY(cursor->addNew());
        QVERIFY(cursor->isNewRecord());
        // A new record starts with every field empty.
        QCOMPARE(cursor->text(Tools::PartRef), QString());
        cursor->setText(Tools::PartRef, "B 2");
        // Seeking the new record's own key stores it first and then finds it, so it is no longer
        // new.
        QVERIFY(cursor->seek("B 2"));
        QVERIFY(!cursor->noMatch());
        QVERIFY(!cursor->isNewRecord());
        QCOMPARE(cursor->text(Tools::PartRef), "B 2");
        QCOMPARE(cursor->text(Tools::Description), QString());
        // In index order the new record stands between the others.
        QVERIFY(cursor->moveNext());
        QCOMPARE(cursor->text(Tools::PartRef), "C 3");
        // In stored order the new record comes last, with the next rowid.
        QCOMPARE(rawLines(fixture.path(), "SELECT \"PartRef\" FROM \"Tools\" ORDER BY rowid"),
                 QStringList({"A 1", "C 3", "B 2"}));
    }

    void saveCurrentRecordOfNewRecordKeepsItCurrent() {
        Fixture fixture({"A 1"});
        std::unique_ptr<TableCursor> lines = fixture.open(OrderItems::Table);
        QVERIFY(lines->addNew());
        lines->setText(OrderItems::OrderItemsId, "1001");
        lines->setText(OrderItems::Quantity, "4");
        // Saving a new record stores it and keeps it current, now as a stored record.
        QVERIFY(lines->saveCurrentRecord());
        QVERIFY(lines->hasCurrentRecord());
        QVERIFY(!lines->isNewRecord());
        QCOMPARE(lines->text(OrderItems::Quantity), "4");
        lines->setText(OrderItems::Comment, "urgent"); // an edit of the stored record, not a second record
        QVERIFY(lines->moveNext());
        QVERIFY(lines->eof());
        QCOMPARE(rawRows(fixture.path(), "SELECT \"OrderItemsId\", \"Quantity\", \"Comment\" FROM \"OrderItems\""),
                 QList<QVariantList>({{"1001", 4.0, "urgent"}}));

        // A new record nothing was set in is dropped by a move.
        QVERIFY(lines->addNew());
        QVERIFY(lines->moveFirst());
        // The empty new record was dropped by the move, so the table still has one line.
        QCOMPARE(rawLines(fixture.path(), "SELECT count(*) FROM \"OrderItems\""), {"1"});
    }

    void deleteThenMoveFirst() {
        Fixture fixture({"A 1", "B 2", "C 3"});
        std::unique_ptr<TableCursor> cursor = fixture.open(Tools::Table);
        // Counts every change of the current record.
        QSignalSpy changed(cursor.get(), &TableCursor::currentRecordChanged);
        QVERIFY(cursor->moveNext());
        cursor->setText(Tools::Description, "lost with the record");
        QVERIFY(cursor->deleteCurrent());
        // Two signals: one for the move to B 2, one for the delete.
        QCOMPARE(changed.count(), 2);
        QVERIFY(!cursor->hasCurrentRecord());
        // After a delete the cursor stands on no record, yet not at end of table.
        QVERIFY(!cursor->eof());
        // The pending description went with the record.
        QCOMPARE(cursor->text(Tools::PartRef), QString());
        QVERIFY(!cursor->deleteCurrent());
        QCOMPARE(cursor->lastErrorNumber(), int(TableCursor::NoCurrentRecord));
        QVERIFY(cursor->moveFirst());
        // The deleted B 2 is gone from the walk and from the file.
        QCOMPARE(walk(*cursor, Tools::PartRef), QStringList({"A 1", "C 3"}));
        QCOMPARE(rawLines(fixture.path(), "SELECT \"PartRef\" FROM \"Tools\" ORDER BY rowid"),
                 QStringList({"A 1", "C 3"}));

        // Next after a delete goes on from where the deleted record stood.
        QVERIFY(cursor->moveFirst());
        QVERIFY(cursor->deleteCurrent());
        QVERIFY(cursor->moveNext());
        QCOMPARE(cursor->text(Tools::PartRef), "C 3");
    }

    void walksFollowStoredOrderThenIndexOrder() {
        // The lower-case "a 1" placed between the others shows the index orders without letter
        // case, while the stored order keeps the insert order.
        Fixture fixture({"C 3", "a 1", "B 2"});
        std::unique_ptr<TableCursor> cursor = fixture.open(Tools::Table);
        // A fresh cursor has no index and walks in rowid order.
        QVERIFY(cursor->index().isEmpty());
        QCOMPARE(walk(*cursor, Tools::PartRef), QStringList({"C 3", "a 1", "B 2"}));
        QVERIFY(cursor->moveLast());
        QCOMPARE(walkBack(*cursor, Tools::PartRef), QStringList({"C 3", "a 1", "B 2"}));
        cursor->setIndex(Tools::Index);
        // "A 1" finds "a 1", and the walk from it follows the index.
        QVERIFY(cursor->seek("A 1"));
        QCOMPARE(walk(*cursor, Tools::PartRef), QStringList({"a 1", "B 2", "C 3"}));
        QVERIFY(cursor->moveLast());
        QCOMPARE(walkBack(*cursor, Tools::PartRef), QStringList({"a 1", "B 2", "C 3"}));
        // A refresh forgets the index.
        QVERIFY(cursor->refresh());
        QVERIFY(cursor->index().isEmpty());
        QCOMPARE(walk(*cursor, Tools::PartRef), QStringList({"C 3", "a 1", "B 2"}));
    }

    void orderListWalkKeepsLinesInTheOrderAdded() {
        // Two order lists whose lines were added in turns, more of them than one block holds, plus
        // lists before and after them in index order.
        Fixture fixture;
        QStringList inserts{"INSERT INTO \"OrderItems\" (\"OrderItemsId\", \"Comment\") VALUES ('9', 'after')",
                            "INSERT INTO \"OrderItems\" (\"OrderItemsId\", \"Comment\") VALUES ('1', 'before')"};
        QStringList expected7;
        for (int i = 0; i < 700; ++i) {
            // Lines with i % 3 == 1 go to list 8, 233 of the 700, leaving 467 lines in list 7,
            // more than one block, interleaved with list 8 in stored order.
            const QString list = i % 3 == 1 ? "8" : "7";
            inserts.append(
                QStringLiteral("INSERT INTO \"OrderItems\" (\"OrderItemsId\", \"Comment\") VALUES ('%1', 'line %2')")
                    .arg(list)
                    .arg(i));
            if (list == "7")
                expected7.append(QStringLiteral("line %1").arg(i));
        }
        rawExec(fixture.path(), inserts);
        std::unique_ptr<TableCursor> lines = fixture.open(OrderItems::Table);
        lines->setIndex(OrderItems::Index);
        QVERIFY(lines->seek("7"));
        QStringList seen;
        while (!lines->eof() && lines->text(OrderItems::OrderItemsId) == "7") {
            seen.append(lines->text(OrderItems::Comment));
            QVERIFY(lines->moveNext());
        }
        QCOMPARE(seen, expected7);
        // The walk of list 7 ends on the first line of list 8, right after it in the index.
        QCOMPARE(lines->text(OrderItems::OrderItemsId), "8");

        // Backwards through the same list, across block boundaries.
        QVERIFY(lines->seek("8"));
        QVERIFY(lines->movePrevious());
        QStringList back;
        while (!lines->bof() && lines->text(OrderItems::OrderItemsId) == "7") {
            back.prepend(lines->text(OrderItems::Comment));
            QVERIFY(lines->movePrevious());
        }
        QCOMPARE(back, expected7);
        // Before list 7 in the index comes list 1, the line "before".
        QCOMPARE(lines->text(OrderItems::Comment), "before");

        // A line added now comes after the list's older lines.
        QVERIFY(lines->addNew());
        lines->setText(OrderItems::OrderItemsId, "7");
        lines->setText(OrderItems::Comment, "newest");
        // The seek stores the new line, and it comes last among list 7's lines, after the 467
        // older ones.
        QVERIFY(lines->seek("7"));
        QCOMPARE(lines->text(OrderItems::Comment), expected7.first());
        QStringList all;
        while (!lines->eof() && lines->text(OrderItems::OrderItemsId) == "7") {
            all.append(lines->text(OrderItems::Comment));
            QVERIFY(lines->moveNext());
        }
        QCOMPARE(all, expected7 + QStringList{"newest"});
    }

    void endOfTableOnAnEmptyTable() {
        Fixture fixture;
        std::unique_ptr<TableCursor> cursor = fixture.open(OrderItems::Table);
        QVERIFY(cursor->isOpen());
        QVERIFY(cursor->eof());
        QVERIFY(cursor->bof());
        QVERIFY(!cursor->hasCurrentRecord());
        QCOMPARE(cursor->text(OrderItems::Comment), QString());
        // On an empty table moveFirst and moveLast succeed and stay at end of table; only moveNext
        // past the end fails.
        QVERIFY(cursor->moveFirst());
        QVERIFY(cursor->moveLast());
        QVERIFY(cursor->eof());
        const Status next = cursor->moveNext();
        QVERIFY(!next);
        QCOMPARE(cursor->lastErrorNumber(), int(TableCursor::NoCurrentRecord));
        // The error names both the table and the file.
        QVERIFY2(next.error().contains("OrderItems") && next.error().contains(fixture.path()), qPrintable(next.error()));

        // Edits typed with no record to hold them are not lost silently.
        cursor->setText(OrderItems::Comment, "typed at the end");
        const Status stored = cursor->moveFirst();
        QVERIFY(!stored);
        QVERIFY2(stored.error().contains("Comment") && stored.error().contains("no current record"),
                 qPrintable(stored.error()));
        // The edit is reported and then dropped, so the next moveFirst succeeds and the table
        // stays empty.
        QVERIFY(!cursor->hasPendingEdits());
        QVERIFY(cursor->moveFirst());
        QCOMPARE(rawLines(fixture.path(), "SELECT count(*) FROM \"OrderItems\""), {"0"});
    }

    void seekComparesWithoutLetterCase_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("found");
        QTest::newRow("lower case") << "drill 6" << "DRILL 6";
        QTest::newRow("same case") << "DRILL 6" << "DRILL 6";
        QTest::newRow("mixed case") << "Drill 6" << "DRILL 6";
        QTest::newRow("another tool") << "tap m8" << "Tap M8";
        QTest::newRow("no such tool") << "DRILL 7" << QString();
        // "DRILL" is a prefix of DRILL 6 and DRILL 60, and "DRILL 6 " has a trailing space;
        // neither matches, so seek needs the whole key.
        QTest::newRow("a prefix only") << "DRILL" << QString();
        QTest::newRow("trailing space") << "DRILL 6 " << QString();
        QTest::newRow("empty") << "" << QString();
        QTest::newRow("quote in key") << "O'Brien's \"reamer\"" << "O'Brien's \"reamer\"";
    }
    void seekComparesWithoutLetterCase() {
        QFETCH(QString, key);
        QFETCH(QString, found);
        Fixture fixture({"Tap M8", "DRILL 6", "DRILL 60"});
        // The quotes are doubled only for the raw SQL; the cursor is given the key as typed.
        rawExec(fixture.path(), {"INSERT INTO \"Tools\" (\"PartRef\") VALUES ('O''Brien''s \"reamer\"')"});
        std::unique_ptr<TableCursor> cursor = fixture.open(Tools::Table);
        cursor->setIndex(Tools::Index);
        // A seek that finds nothing still succeeds; noMatch reports the result, and a current
        // record exists only on a match.
        QVERIFY(cursor->seek(key));
        QCOMPARE(cursor->noMatch(), found.isEmpty());
        QCOMPARE(cursor->hasCurrentRecord(), !found.isEmpty());
        QCOMPARE(cursor->text(Tools::PartRef), found);
    }

    void seekNeedsAKnownIndex() {
        Fixture fixture({"A 1"});
        std::unique_ptr<TableCursor> cursor = fixture.open(Tools::Table);
        // Without an index, seek fails with NoCurrentIndex.
        QVERIFY(!cursor->seek("A 1"));
        QCOMPARE(cursor->lastErrorNumber(), int(TableCursor::NoCurrentIndex));
        cursor->setIndex("NoSuchIndex");
        const Status unknown = cursor->seek("A 1");
        QVERIFY(!unknown);
        // An unknown index fails, naming it, and the cursor stays on A 1.
        QVERIFY(unknown.error().contains("NoSuchIndex"));
        QCOMPARE(cursor->text(Tools::PartRef), "A 1"); // still where it was
    }

    void twoCursorsSeeEachOthersStoredChanges() {
        Fixture fixture({"A 1", "B 2", "C 3"});
        std::unique_ptr<TableCursor> first = fixture.open(Tools::Table);
        std::unique_ptr<TableCursor> second = fixture.open(Tools::Table);
        QCOMPARE(second->text(Tools::PartRef), "A 1"); // second has read ahead

        QVERIFY(first->moveNext());
        first->setText(Tools::Description, "from the first");
        QVERIFY(first->moveNext()); // stores
        QVERIFY(second->moveNext());
        // second had already read ahead, yet shows what first stored, so what it read ahead does
        // not hide stores.
        QCOMPARE(second->text(Tools::Description), "from the first");

        QVERIFY(second->addNew());
        second->setText(Tools::PartRef, "D 4");
        QVERIFY(second->saveCurrentRecord());
        QVERIFY(first->moveNext());
        // first, moving on from C 3, reaches D 4, which second added after first read.
        QCOMPARE(first->text(Tools::PartRef), "D 4");

        QVERIFY(second->moveFirst());
        QVERIFY(second->deleteCurrent());
        first->setIndex(Tools::Index);
        QVERIFY(first->seek("a 1"));
        // second deleted A 1, and first no longer finds it.
        QVERIFY(first->noMatch());

        // An edit of a record another cursor deleted cannot be stored, and says so.
        QVERIFY(first->seek("B 2"));
        QVERIFY(second->moveNext());
        QCOMPARE(second->text(Tools::PartRef), "B 2");
        QVERIFY(second->deleteCurrent());
        // second has deleted B 2, so first's edit of it has no record left to land on.
        first->setText(Tools::Description, "too late");
        const Status stored = first->moveNext();
        QVERIFY(!stored);
        // The refusal carries RecordDeleted.
        QCOMPARE(first->lastErrorNumber(), int(TableCursor::RecordDeleted));

        // Both work through the one connection, and no read is left open on it: another program
        // can write at once.
        QVERIFY(first->moveFirst());
        // The raw update succeeds while both cursors are open.
        QVERIFY(rawExec(fixture.path(), {"UPDATE \"Tools\" SET \"Quantity\" = 5"}, true));
        QVERIFY(first->refresh());
        // refresh rereads the file and shows the quantity another program wrote.
        QCOMPARE(first->text(Tools::Quantity), "5");
    }

    // Another storekeeper changes the record this cursor shows; an edit or a delete of it must not land
    // on whatever now holds its row id.
    void actsOnlyOnTheRecordItRead_data() {
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<int>("number");
        // Deletes ZZZ and adds YYY, which takes a row id of its own, so the cursor's row id no
        // longer holds ZZZ.
        const QStringList replaced{"DELETE FROM \"Tools\" WHERE \"PartRef\" = 'ZZZ'",
                                   "INSERT INTO \"Tools\" (\"PartRef\", \"Description\") VALUES ('YYY', 'about YYY')"};
        const QStringList deleted{"DELETE FROM \"Tools\" WHERE \"PartRef\" = 'ZZZ'"};
        const QStringList renamed{"UPDATE \"Tools\" SET \"PartRef\" = 'ZZZ 2' WHERE \"PartRef\" = 'ZZZ'"};
        const int deletedNumber = TableCursor::RecordDeleted;
        const int changedNumber = TableCursor::RecordChanged;
        // Neither engine gives a deleted last record's row id to the next record added.
        QTest::newRow("edit, last record replaced") << replaced << false << deletedNumber;
        QTest::newRow("delete, last record replaced") << replaced << true << deletedNumber;
        QTest::newRow("edit, deleted") << deleted << false << deletedNumber;
        QTest::newRow("delete, deleted") << deleted << true << deletedNumber;
        // Renaming keeps the row id but changes the key, which gives RecordChanged instead.
        QTest::newRow("edit, key changed") << renamed << false << changedNumber;
        QTest::newRow("delete, key changed") << renamed << true << changedNumber;
    }
    void actsOnlyOnTheRecordItRead() {
        QFETCH(QStringList, change);
        QFETCH(bool, deleting);
        QFETCH(int, number);
        Fixture fixture({"AAA", "ZZZ"});
        std::unique_ptr<TableCursor> cursor = fixture.open(Tools::Table);
        // The cursor stands on ZZZ, the last record.
        QVERIFY(cursor->moveLast());
        QCOMPARE(cursor->text(Tools::PartRef), "ZZZ");

        rawExec(fixture.path(), change);
        const QString everything =
            "SELECT rowid, \"PartRef\", \"Description\", \"Quantity\" FROM \"Tools\" ORDER BY rowid";
        // A snapshot after the change; the failed edit or delete must leave the file exactly as
        // this.
        const QList<QVariantList> before = rawRows(fixture.path(), everything);
        if (!deleting)
            cursor->setText(Tools::Description, "typed for ZZZ");
        // For an edit, moveFirst is what stores it.
        const Status done = deleting ? cursor->deleteCurrent() : cursor->moveFirst();
        QVERIFY(!done);
        QCOMPARE(cursor->lastErrorNumber(), number);
        QVERIFY2(done.error().contains(deleting ? "nothing was deleted" : "the edits of Description were not stored"),
                 qPrintable(done.error()));
        QCOMPARE(rawRows(fixture.path(), everything), before);
        // After the report the edit is dropped, so the cursor can move on to AAA.
        QVERIFY(!cursor->hasPendingEdits());
        QVERIFY(cursor->moveFirst());
        QCOMPARE(cursor->text(Tools::PartRef), "AAA");
    }

    // A server restarted under an open table: the next reading says the connection was lost and makes it
    // again, and the one after reads as before.
    void readingAfterTheServerDroppedTheConnection() {
        // Runs only against a server.
        MARROWICK_SERVER_ONLY();
        Fixture fixture({"AAA", "BBB"});
        std::unique_ptr<TableCursor> cursor = fixture.open(Tools::Table);
        // Ends every other session on this database, the cursor's included.
        rawExec(fixture.path(), {"SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                 "WHERE datname = current_database() AND pid <> pg_backend_pid()"});
        const Status first = cursor->refresh();
        // The first refresh may fail, but only with the lost-connection message; the second must
        // read as before.
        if (!first)
            QVERIFY2(first.error().contains("connection to the server was lost"), qPrintable(first.error()));
        QVERIFY(cursor->refresh());
        QVERIFY(cursor->moveLast());
        QCOMPARE(cursor->text(Tools::PartRef), "BBB");
    }

    // Each kind of statement the cursor keeps prepared was prepared on the connection the server dropped:
    // after the failure that finds the connection lost, the same step works again on the new one.
    void preparedStepsWorkAgainAfterTheServerDroppedTheConnection_data() {
        QTest::addColumn<QString>("step");
        for (const char* step : {"seek", "walk", "read an order list", "store", "add", "delete"})
            QTest::newRow(step) << QString::fromLatin1(step);
    }
    void preparedStepsWorkAgainAfterTheServerDroppedTheConnection() {
        MARROWICK_SERVER_ONLY();
        QFETCH(QString, step);
        Fixture fixture({"AAA", "BBB", "CCC"});
        rawExec(fixture.path(), {"INSERT INTO \"OrderItems\" (\"OrderItemsId\", \"PartRef\") VALUES ('7', 'AAA')",
                                 "INSERT INTO \"OrderItems\" (\"OrderItemsId\", \"PartRef\") VALUES ('7', 'BBB')"});
        std::unique_ptr<TableCursor> tools = fixture.open(Tools::Table);
        std::unique_ptr<TableCursor> lines = fixture.open(OrderItems::Table);
        tools->setIndex(Tools::Index);
        // Each add gets a fresh key, NEW 1 then NEW 2, so the unique index accepts the later runs.
        int added = 0;
        const auto run = [&]() -> Status {
            if (step == "seek") {
                if (Status sought = tools->seek("bbb"); !sought)
                    return sought;
                return tools->text(Tools::PartRef) == "BBB" ? Status::success() : Status::failure("sought wrong");
            }
            if (step == "walk") {
                if (Status first = tools->moveFirst(); !first)
                    return first;
                for (const char* key : {"BBB", "CCC"}) {
                    if (Status next = tools->moveNext(); !next)
                        return next;
                    if (tools->text(Tools::PartRef) != key)
                        return Status::failure("walked wrong");
                }
                return Status::success();
            }
            if (step == "read an order list") {
                const Result<QList<TableCursor::RecordTexts>> read =
                    lines->readMatching(OrderItems::Index, "7", {OrderItems::PartRef});
                if (!read)
                    return read.status();
                return read->size() == 2 ? Status::success() : Status::failure("read wrong");
            }
            if (step == "store") {
                if (Status sought = tools->seek("CCC"); !sought)
                    return sought;
                tools->setText(Tools::Description, "stored");
                return tools->saveCurrentRecord();
            }
            if (step == "add") {
                if (Status made = tools->addNew(); !made)
                    return made;
                tools->setText(Tools::PartRef, QStringLiteral("NEW %1").arg(++added));
                return tools->saveCurrentRecord();
            }
            // The remaining step deletes AAA; no match counts as a failure.
            if (Status sought = tools->seek("AAA"); !sought || tools->noMatch())
                return sought ? Status::failure("nothing to delete") : sought;
            return tools->deleteCurrent();
        };
        // The first run, on the live connection, prepares what the step needs.
        QVERIFY(run()); // prepares what the step needs
        rawExec(fixture.path(), {"SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                 "WHERE datname = current_database() AND pid <> pg_backend_pid()"});
        // The first run deleted AAA, so it is put back for the next delete.
        if (step == "delete")
            rawExec(fixture.path(), {"INSERT INTO \"Tools\" (\"PartRef\") VALUES ('AAA')"});
        // A cursor left with pending edits is closed first, so the next run starts with no pending
        // edit.
        if (tools->hasPendingEdits())
            QVERIFY(tools->close());
        const Status first = run();
        if (!first) {
            // A failure after the drop may only be the lost-connection one.
            QVERIFY2(first.error().contains("connection to the server was lost"), qPrintable(first.error()));
            if (tools->isNewRecord())
                QVERIFY(tools->deleteCurrent()); // the new record that could not be stored
            if (step == "store") {
                QVERIFY(tools->refresh()); // the edit was refused with the connection; the record is read anew
                tools->setIndex(Tools::Index);
            }
        }
        // The third run must work on the new connection; on failure the message shows the cursor's
        // error number, or the step when there is none.
        QVERIFY2(run(), qPrintable(tools->lastErrorNumber() ? QString::number(tools->lastErrorNumber()) : step));
    }

    // Order lines have no unique key: a line of the same order list added after the last line was deleted
    // takes a row id of its own, and an edit of the deleted line lands on no line.
    void orderLineEditLandsOnlyOnTheLineItRead() {
        Fixture fixture;
        // Two lines of list 5, with rowids 1 and 2.
        rawExec(fixture.path(),
                {"INSERT INTO \"OrderItems\" (\"OrderItemsId\", \"PartRef\", \"Quantity\") VALUES ('5', 'AAA', 1)",
                 "INSERT INTO \"OrderItems\" (\"OrderItemsId\", \"PartRef\", \"Quantity\") VALUES ('5', 'ZZZ', 2)"});
        std::unique_ptr<TableCursor> lines = fixture.open(OrderItems::Table);
        QVERIFY(lines->moveLast());
        // The line with rowid 2 is deleted, and YYY, of the same list, gets rowid 3.
        rawExec(fixture.path(),
                {"DELETE FROM \"OrderItems\" WHERE \"PartRef\" = 'ZZZ'",
                 "INSERT INTO \"OrderItems\" (\"OrderItemsId\", \"PartRef\", \"Quantity\") VALUES ('5', 'YYY', 3)"});
        lines->setText(OrderItems::Comment, "for ZZZ");
        // The edit read against ZZZ is refused, and neither line's comment changes.
        QVERIFY(!lines->moveFirst());
        QCOMPARE(lines->lastErrorNumber(), int(TableCursor::RecordDeleted));
        QCOMPARE(rawLines(fixture.path(), "SELECT rowid, \"PartRef\", \"Comment\" FROM \"OrderItems\" ORDER BY rowid"),
                 (QStringList{"1|AAA|", "3|YYY|"}));

        // Another program's change of a field this cursor does not edit is no other record for a table
        // with a unique key: the edit lands.
        rawExec(fixture.path(), {"INSERT INTO \"Tools\" (\"PartRef\", \"Quantity\") VALUES ('AAA', 1)"});
        // The cursor reads AAA with quantity 1.
        std::unique_ptr<TableCursor> tools = fixture.open(Tools::Table);
        // Another program changes only the quantity.
        rawExec(fixture.path(), {"UPDATE \"Tools\" SET \"Quantity\" = 7"});
        tools->setText(Tools::Description, "typed");
        QVERIFY(tools->saveCurrentRecord());
        // The typed description and the other program's quantity both stand.
        QCOMPARE(rawLines(fixture.path(), "SELECT \"Description\", \"Quantity\" FROM \"Tools\""),
                 QStringList{"typed|7"});
    }

    // Two cursors of the program on one record: a store through one is what the other read, not a
    // change by another program.
    void cursorsOnOneRecordStoreInTurn() {
        Fixture fixture({"AAA"});
        std::unique_ptr<TableCursor> first = fixture.open(Tools::Table);
        std::unique_ptr<TableCursor> second = fixture.open(Tools::Table);
        first->setText(Tools::Description, "first");
        // Each store through one cursor is taken by the other as its own, so none of them is
        // refused as changed.
        QVERIFY(first->saveCurrentRecord());
        second->setText(Tools::Quantity, "4");
        QVERIFY(second->saveCurrentRecord());
        first->setText(Tools::Quantity, "5");
        QVERIFY(first->saveCurrentRecord());
        QCOMPARE(rawLines(fixture.path(), "SELECT \"Description\", \"Quantity\" FROM \"Tools\""),
                 QStringList{"first|5"});
        // second's delete still finds the record after first's stores.
        QVERIFY(second->deleteCurrent());
        QCOMPARE(rawLines(fixture.path(), "SELECT count(*) FROM \"Tools\""), QStringList{"0"});
    }

    void dataErrorCarriesTheNumberOfTheFailure() {
        Fixture fixture;
        std::unique_ptr<TableCursor> cursor = fixture.open(Tools::Table);
        QSignalSpy errors(cursor.get(), &TableCursor::dataError);
        // The connected slot clears the flag that raiseDataError hands on by pointer, so a handler
        // can write back to the caller.
        connect(cursor.get(), &TableCursor::dataError, this, [](int, bool* stillReports) { *stillReports = false; });
        // A move on the empty table fails with NoCurrentRecord.
        const Status failed = cursor->moveNext();
        bool stillReports = true;
        cursor->raiseDataError(failed, &stillReports);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toInt(), int(TableCursor::NoCurrentRecord));
        QVERIFY(!stillReports);

        // An engine error carries SQLite's number: a key the unique index already holds.
        QVERIFY(cursor->addNew());
        cursor->setText(Tools::PartRef, "A 1");
        QVERIFY(cursor->saveCurrentRecord());
        QVERIFY(cursor->addNew());
        // Differs from A 1 only in letter case, and the unique index refuses it.
        cursor->setText(Tools::PartRef, "a 1");
        const Status duplicate = cursor->saveCurrentRecord();
        QVERIFY(!duplicate);
        QVERIFY(cursor->isNewRecord()); // kept, so the user can change the key
        cursor->raiseDataError(duplicate, &stillReports);
        // 2067 is SQLite's extended result code for a unique constraint failure.
        QCOMPARE(errors.at(1).at(0).toInt(), 2067);
        cursor->raiseDataError(Status::failure("something else"), &stillReports);
        // A failure with no engine error behind it carries GeneralError.
        QCOMPARE(errors.at(2).at(0).toInt(), int(TableCursor::GeneralError));
    }

    // A walk is read in blocks (256 records, then ever larger); the steps of a walk must not notice where
    // one block ends and the next begins, in either direction and in either order. Each leg moves that
    // many records (back when negative) and checks every record it lands on.
    void walksAcrossBlocks_data() {
        QTest::addColumn<bool>("byIndex");
        QTest::addColumn<QString>("start"); // "first", "last", or the key a seek starts from
        QTest::addColumn<QList<int>>("legs");
        QTest::newRow("stored order, to the end") << false << "first" << QList<int>{BlockRecords};
        QTest::newRow("stored order, back to the start") << false << "last" << QList<int>{-BlockRecords};
        QTest::newRow("index order, to the end") << true << "first" << QList<int>{BlockRecords};
        QTest::newRow("index order, back to the start") << true << "last" << QList<int>{-BlockRecords};
        // From the first record, 300 forward crosses the end of the first 256-record block, 100
        // back recrosses it to 200, 500 on reaches 700, and 700 back returns to 0.
        QTest::newRow("stored order, past a block end and back over it")
            << false << "first" << QList<int>{300, -100, 500, -700};
        // In index order: 260 on, 10 back to 250 across the block end, 600 on to 850, and 850 back
        // to 0.
        QTest::newRow("index order, past a block end and back over it")
            << true << "first" << QList<int>{260, -10, 600, -850};
        // keyAt(700) is K0300, since (700 * 7919) % 1000 = 300, and stands at place 300 in index
        // order; 400 back passes the start after 300 steps, and 1000 on then runs to the end.
        QTest::newRow("seek, back over the start of its block then on to the end")
            << true << keyAt(700) << QList<int>{-400, BlockRecords};
    }
    void walksAcrossBlocks() {
        QFETCH(bool, byIndex);
        QFETCH(QString, start);
        QFETCH(QList<int>, legs);
        Fixture fixture;
        fillTools(fixture.path());
        std::unique_ptr<TableCursor> cursor = fixture.open(Tools::Table);
        QStringList order; // the keys in the walk's order
        for (int i = 0; i < BlockRecords; ++i)
            order.append(keyAt(i));
        // Sorting without letter case matches the index's order.
        if (byIndex) {
            order.sort(Qt::CaseInsensitive);
            cursor->setIndex(Tools::Index);
        }
        // at is the place in order of the record shown; -1 and BlockRecords stand for before the
        // first and after the last.
        int at = 0;
        if (start == "first") {
            QVERIFY(cursor->moveFirst());
        } else if (start == "last") {
            QVERIFY(cursor->moveLast());
            at = BlockRecords - 1;
        } else {
            QVERIFY(cursor->seek(start));
            at = int(order.indexOf(start));
        }
        QCOMPARE(cursor->text(Tools::PartRef), order.at(at));
        for (const int leg : legs) {
            for (int step = 0; step < std::abs(leg); ++step) {
                const Status moved = leg > 0 ? cursor->moveNext() : cursor->movePrevious();
                if (!moved) {
                    // Only a move past an end fails, and only once the walk is there.
                    QVERIFY2(leg > 0 ? cursor->eof() : cursor->bof(), qPrintable(moved.error()));
                    break;
                }
                at += leg > 0 ? 1 : -1;
                // A move off the first or last record lands past that end, with no record shown.
                if (at < 0 || at >= BlockRecords) {
                    QVERIFY(at < 0 ? cursor->bof() : cursor->eof());
                    QVERIFY(!cursor->hasCurrentRecord());
                    QCOMPARE(cursor->text(Tools::PartRef), QString());
                    at = at < 0 ? -1 : BlockRecords;
                    break;
                }
                QCOMPARE(cursor->text(Tools::PartRef), order.at(at));
                QCOMPARE(cursor->text(Tools::Description), "about " + order.at(at));
            }
            // Clamping sets at to the record a walk from past an end lands on.
            at = std::clamp(at, 0, BlockRecords - 1);
            if (cursor->eof() || cursor->bof()) {
                // Walking on from past an end starts at that end again.
                QVERIFY(cursor->eof() ? cursor->movePrevious() : cursor->moveNext());
                QCOMPARE(cursor->text(Tools::PartRef), order.at(at));
            }
        }
    }

    // What a cursor read ahead must never stand in for what the file holds once it changed: a store
    // through this cursor, through another one, or by another program, of a record inside the block.
    void rowsReadAheadFollowChanges_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("shown");
        // The cursor's own store, after moving away and back, must show the new text.
        QTest::newRow("stored through this cursor, walked away and back") << "this" << false << "stored here";
        QTest::newRow("stored through another cursor") << "other cursor" << false << "stored there";
        QTest::newRow("changed by another program") << "other program" << true << "changed elsewhere";
        // A key changed through this cursor moves the record, and walks then find it in its new
        // place.
        QTest::newRow("key changed through this cursor") << "key" << false << "about " + keyAt(10);
    }
    void rowsReadAheadFollowChanges() {
        QFETCH(QString, change);
        QFETCH(bool, refused);
        QFETCH(QString, shown);
        Fixture fixture;
        fillTools(fixture.path());
        std::unique_ptr<TableCursor> cursor = fixture.open(Tools::Table);
        std::unique_ptr<TableCursor> other = fixture.open(Tools::Table);
        cursor->setIndex(Tools::Index);
        QStringList order;
        for (int i = 0; i < BlockRecords; ++i)
            order.append(keyAt(i));
        order.sort(Qt::CaseInsensitive);
        // Place 10 in index order lies inside the first block read.
        const QString target = order.at(10);
        QVERIFY(cursor->moveFirst()); // the block holds the first 256 records in index order
        if (change == "this" || change == "key") {
            for (int i = 0; i < 10; ++i)
                QVERIFY(cursor->moveNext());
            if (change == "this") {
                cursor->setText(Tools::Description, "stored here");
            } else {
                // Moved to the end of the index: the walk goes on from where the record now stands.
                cursor->setText(Tools::PartRef, "ZZZ " + target);
                QVERIFY(cursor->moveNext());
                QVERIFY(cursor->eof());
                QVERIFY(cursor->movePrevious());
                QCOMPARE(cursor->text(Tools::PartRef), "ZZZ " + target);
                QVERIFY(cursor->seek(order.at(9)));
                QVERIFY(cursor->moveNext());
                // Where the record stood, order.at(9) is now followed by order.at(11).
                QCOMPARE(cursor->text(Tools::PartRef), order.at(11));
                QCOMPARE(cursor->text(Tools::Description), "about " + order.at(11));
                return;
            }
            QVERIFY(cursor->moveNext());
            QVERIFY(cursor->movePrevious());
        } else {
            // From place 1 the block already holds the target, so the change below comes after it
            // was read ahead.
            QVERIFY(cursor->moveNext());
            if (change == "other cursor") {
                other->setIndex(Tools::Index);
                QVERIFY(other->seek(target));
                other->setText(Tools::Description, "stored there");
                QVERIFY(other->saveCurrentRecord());
            } else {
                rawExec(fixture.path(), {QStringLiteral("UPDATE \"Tools\" SET \"Description\" = 'changed elsewhere' "
                                                        "WHERE \"PartRef\" = '%1'")
                                             .arg(target)});
            }
            // Nine more moves reach place 10, the target.
            for (int i = 1; i < 10; ++i)
                QVERIFY(cursor->moveNext());
        }
        QCOMPARE(cursor->text(Tools::PartRef), target);
        // An edit typed against the record as read stores only where the file still holds that.
        cursor->setText(Tools::Description, "typed");
        const Status stored = cursor->saveCurrentRecord();
        // Only another program's change is refused; stores through this cursor or another of the
        // program's cursors are what was read.
        QCOMPARE(bool(stored), !refused);
        if (refused) {
            QCOMPARE(cursor->lastErrorNumber(), int(TableCursor::RecordChanged));
            // After the refusal the cursor shows the file's value, not the typed one.
            QCOMPARE(cursor->text(Tools::Description), shown);
            QCOMPARE(
                rawLines(fixture.path(),
                         QStringLiteral("SELECT \"Description\" FROM \"Tools\" WHERE \"PartRef\" = '%1'").arg(target)),
                QStringList{shown});
        } else {
            QCOMPARE(
                rawLines(fixture.path(),
                         QStringLiteral("SELECT \"Description\" FROM \"Tools\" WHERE \"PartRef\" = '%1'").arg(target)),
                QStringList{"typed"});
        }
        // The neighbours read ahead are still those the file holds.
        QVERIFY(cursor->moveNext());
        QCOMPARE(cursor->text(Tools::PartRef), order.at(11));
        QVERIFY(cursor->movePrevious());
        QVERIFY(cursor->movePrevious());
        QCOMPARE(cursor->text(Tools::PartRef), order.at(9));
    }

    // On a file the cursor reads through the engine's own interface: every kind of value it reads must be
    // the value Qt SQL reads from the same field, of the same type, so that a store's check of what it read
    // compares like with like.
    void readsEveryKindOfValueAsQtSqlDoes() {
        if (serverRun())
            QSKIP("a file's own reading; a server is read through Qt SQL");
        Fixture fixture;
        // One field per declared type plus an untyped one; the rows hold empty text, zero, NULL,
        // non-ASCII text, a large REAL, an integer above 2^53, a blob in the untyped field, and
        // text that is not UTF-8.
        rawExec(fixture.path(),
                {"CREATE TABLE Mixed (Label TEXT, Amount REAL, Whole INTEGER, Loose)",
                 "INSERT INTO Mixed VALUES ('plain', 2.5, 7, 'text')",
                 "INSERT INTO Mixed VALUES ('', 0, -3, 4)",
                 "INSERT INTO Mixed VALUES (NULL, NULL, NULL, NULL)",
                 "INSERT INTO Mixed VALUES ('Grüße – ½ ☃ 𝄞', 1e300, 9007199254740993, 1.25)",
                 "INSERT INTO Mixed VALUES ('it''s \"quoted\"', -0.1, 0, X'00FF41')",
                 // Text that is not UTF-8, beside plain and non-ASCII text in the same record.
                 "INSERT INTO Mixed VALUES (CAST(X'41FF42C3' AS TEXT), 1, 2, 'plain')",
                 "INSERT INTO Mixed VALUES ('é', 1, 2, CAST(X'E282' AS TEXT))"});
        // The wanted values are Qt SQL's own reading of the same rows.
        const QList<QVariantList> expected = rawRows(fixture.path(), "SELECT Label, Amount, Whole, Loose FROM Mixed ORDER BY rowid");
        std::unique_ptr<TableCursor> cursor = fixture.open("Mixed");
        const QStringList names{"Label", "Amount", "Whole", "Loose"};
        int row = 0;
        for (; !cursor->eof(); ++row) {
            QVERIFY(row < expected.size());
            for (int column = 0; column < names.size(); ++column) {
                const QVariant read = cursor->value(names.at(column));
                const QVariant& wanted = expected.at(row).at(column);
                // Type, null state and value must all agree, not just the value.
                QCOMPARE(read.metaType(), wanted.metaType());
                QCOMPARE(read.isNull(), wanted.isNull());
                QCOMPARE(read, wanted);
            }
            QCOMPARE(cursor->text("Label"), expected.at(row).at(0).toString());
            QVERIFY(cursor->moveNext());
        }
        QCOMPARE(row, expected.size());
        // A store that checks every field as read finds the record as read (one whose text is UTF-8: other
        // bytes read as the engine's replacement characters no longer match the field).
        QVERIFY(cursor->moveFirst());
        // Five stores, one on each of the first five records, those whose text is UTF-8; each
        // checks the record as read, so a value read differently would fail the move.
        for (int stored = 0; stored < 5; ++stored) {
            cursor->setText("Label", cursor->text("Label") + "!");
            QVERIFY(cursor->moveNext());
        }
    }
};

QTEST_GUILESS_MAIN(TestTableCursor)
#include "TestTableCursor.moc"
