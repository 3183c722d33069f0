/*
 * Drives the ReceiveToolStock window end to end through a WindowFixture, which supplies the
 * database, a working folder, input-box doubles and the messages the window raised. Each test
 * seeds Tools and OrderItems rows and opens the window. It answers the order-number prompt that
 * cmdAddFind raises, picks a list line to fill the three entry fields, and clicks
 * cmdUpdateToolStock. It then compares the stored rows, read with toolsTable and linesTable as
 * "|"-joined columns in rowid order, against expected strings. Refusal and failure tests snapshot
 * both tables with everything() just before the click and compare afterwards, proving that nothing
 * was written.
 */
#include "support/StoredRows.h"
#include "support/TestServer.h"
#include "support/WindowFixture.h"
#include "support/WriteLimit.h"

#include "app/HelpLabel.h"
#include "app/ToolStoreControlMenu.h"
#include "db/OrderLines.h"
#include "db/TableCursor.h"
#include "receiving/ReceiveToolStock.h"
#include "widgets/NavigationBar.h"

#include <QAction>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <memory>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

// Part references shared by the seeds and the expected rows; the drill's text is also spelled out
// inside expected message and list strings below, so renaming it means editing those literals too.
const QString drill = QStringLiteral("DRILL 06.00 HSS");
const QString tap = QStringLiteral("TAP M6 HSS");

// ORDER BY rowid keeps rows in insertion order, so list comparisons against these rows are
// order-sensitive and repeatable.
const QString toolsTable =
    QStringLiteral("SELECT \"PartRef\", \"CostEach\", \"Quantity\", \"AllocatedQty\" FROM \"Tools\" ORDER BY rowid");
// OrderItemsId holds the order-list number, so each row reads "ORD1|part|outstanding|unit
// value|comment".
const QString linesTable = QStringLiteral("SELECT \"OrderItemsId\", \"PartRef\", \"OutstandingQuantity\", "
                                          "\"UnitValue\", \"Comment\" FROM \"OrderItems\" ORDER BY rowid");

// Item texts in display order; pickLine also uses them to find an item by its text.
QStringList entries(QWidget* window) {
    QStringList texts;
    auto* list = control<QListWidget>(window, "lstOrderItems");
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

// The three entry fields joined by "|".
QString entryFields(QWidget* window) {
    // A window with cleared fields gives "||", which several tests compare against.
    return control<QLineEdit>(window, "txtPartRefx")->text() + u'|' +
           control<QLineEdit>(window, "txtQuantityx")->text() + u'|' +
           control<QLineEdit>(window, "txtUnitValuex")->text();
}

// Picks the n-th line of the list with a click on it.
void pickLine(QWidget* window, int row) {
    // The row is turned into its text and chosen by that text; value() gives an empty string for a
    // row past the end.
    WindowFixture::choose(window, "lstOrderItems", entries(window).value(row));
}

// The answer must be queued before the click, because the window asks for the number during the
// click; an empty QString stands for cancelling the prompt.
void findOrderList(WindowFixture& fixture, QWidget* window, const QString& number) {
    fixture.answerInputs({number});
    WindowFixture::click(window, "cmdAddFind");
}

// The receive line a record with these values is shown as.
QString receiveLine(const QString& date, const QString& partRef, const QString& outstanding, const QString& comment,
                    const QString& unitValue) {
    // Fields not set here keep their defaults, so the text has an empty clock number;
    // receiptBooksToolAndLinesAndRebuildsList patches that column by hand for a record that has
    // one.
    OrderLine line;
    line.date = date;
    line.partRef = partRef;
    line.outstandingQuantity = outstanding;
    line.comment = comment;
    line.unitValue = unitValue;
    return OrderLines::receiveLineText(line);
}

// Both tables, to tell that nothing changed.
QStringList everything(const WindowFixture& fixture) {
    // One list covering both tables, so a single comparison catches a change in either.
    return fixture.rows(toolsTable) + fixture.rows(linesTable);
}

} // namespace

// Each private slot is one test and builds its own WindowFixture, so tests share no stored rows.
class TestReceiveToolStock : public QObject {
    Q_OBJECT

    // Order list ORD1 holds two lines of the drill around a tap line ordered for a job; ORD2 holds another
    // drill line, ORD3 only a tap line.
    static void seed(const WindowFixture& fixture) {
        // Rows come back as part, cost, quantity, allocated: the drill starts at 1.25 each with 7
        // in stock and 4 allocated; the tap has 2 in stock and 6 allocated.
        fixture.addTool(drill, QStringLiteral("Stub drill"), 1.25, 7, 4);
        fixture.addTool(tap, QStringLiteral("Tap"), 3.5, 2, 6);
        // Only this first ORD1 line carries the clock number "C1234", which the list shows in its
        // six clock-number columns.
        fixture.addOrderLine({"ORD1", drill, 5, {}, "first", 1.25, "14/03/2026", "end of May", "C1234"});
        fixture.addOrderLine({"ORD1", tap, 4, {}, "ALLOCATED for job 7", 3.5, "14/03/2026", "", ""});
        fixture.addOrderLine({"ORD1", drill, 5, {}, "second", 1.25, "14/03/2026", "", ""});
        fixture.addOrderLine({"ORD2", drill, 3, {}, "other order", 1.25, "15/03/2026", "", ""});
        fixture.addOrderLine({"ORD3", tap, 1, {}, "tap only", 3.5, "16/03/2026", "", ""});
    }

    // Leaves the window listing the given order list, with the one queued answer consumed.
    static ReceiveToolStock* openOn(WindowFixture& fixture, const QString& number) {
        auto* window = fixture.show<ReceiveToolStock>();
        findOrderList(fixture, window, number);
        return window;
    }

private Q_SLOTS:
    // Opens the window through the menu action rather than fixture.show, so the menu wiring and
    // the lookup of the open window by its name are checked too.
    void windowAndControls() {
        WindowFixture fixture;
        ToolStoreControlMenu menu(fixture.context());
        QVERIFY(control<QAction>(&menu, "mnuReceiveToolStock")->isEnabled());
        control<QAction>(&menu, "mnuReceiveToolStock")->trigger();
        auto* window = qobject_cast<ReceiveToolStock*>(fixture.windows().find(QStringLiteral("ReceiveToolStock")));
        QVERIFY(window);
        fixture.activate(window);

        QCOMPARE(window->windowTitle(), QStringLiteral("Receive Tool Stock"));
        QCOMPARE(control<TableCursor>(window, "datTools")->recordSource(), QStringLiteral("Tools"));
        QCOMPARE(control<TableCursor>(window, "datOrderItems")->recordSource(), QStringLiteral("OrderItems"));
        // Both cursors stand visible at the foot of the window with their captions.
        auto* toolsBar = control<NavigationBar>(window, "datTools");
        auto* linesBar = control<NavigationBar>(window, "datOrderItems");
        QVERIFY(toolsBar->isVisible() && linesBar->isVisible());
        QCOMPARE(toolsBar->caption(), QStringLiteral("Tools"));
        QCOMPARE(linesBar->caption(), QStringLiteral("OrderItems"));
        // "Foot of the window" is checked as the tools bar starting below the list's bottom edge.
        QVERIFY(toolsBar->geometry().top() > control<QListWidget>(window, "lstOrderItems")->geometry().bottom());

        QVERIFY(!control<QLineEdit>(window, "txtPartRefx")->isEnabled());
        QCOMPARE(control<QLineEdit>(window, "txtQuantityx")->toolTip(), QStringLiteral("Quantity Received"));
        QCOMPARE(control<QLineEdit>(window, "txtUnitValuex")->toolTip(), QStringLiteral("Unit Value"));
        QCOMPARE(control<QPushButton>(window, "cmdAddFind")->text(), QStringLiteral("&Find Order Form"));
        QCOMPARE(control<QPushButton>(window, "cmdUpdateToolStock")->text(), QStringLiteral("&Update Tool Stock"));
        QVERIFY(control<QLabel>(window, "lblOrderList")->text().isEmpty());
        auto* list = control<QListWidget>(window, "lstOrderItems");
        QVERIFY(!list->isSortingEnabled());
        QCOMPARE(list->toolTip(), QStringLiteral("Order Detail"));
        QCOMPARE(list->font().pointSizeF(), 8.25);
        // List lines are aligned text columns, so the font must be fixed-pitch; on failure the
        // family actually resolved is printed.
        QVERIFY2(QFontInfo(list->font()).fixedPitch(), qPrintable(QFontInfo(list->font()).family()));

        QTest::mouseClick(control<HelpLabel>(window, "Help"), Qt::LeftButton);
        // Clicking Help writes the window's heading into HelpModuleItem.ini, ending in CRLF.
        QCOMPARE(fixture.folder.read(QStringLiteral("HelpModuleItem.ini")), QByteArray("** Receive Tool Stock **\r\n"));
    }

    void findOrderFormListsReceiveLines() {
        WindowFixture fixture;
        seed(fixture);
        // Snapshot taken before any find, so the comparison at the end shows that finding order
        // lists never rewrites CurrentOrder.ini.
        const QByteArray currentOrder = fixture.folder.read(QStringLiteral("CurrentOrder.ini"));
        auto* window = openOn(fixture, QStringLiteral("ORD1"));

        const auto& asked = fixture.doubles().inputBox.asked;
        // Exactly one prompt: opening the window alone must not ask.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().prompt, QStringLiteral("Please enter Current Order to Find."));
        QCOMPARE(asked.first().title, QStringLiteral("Order List detail"));
        QCOMPARE(control<QLabel>(window, "lblOrderList")->text(), QStringLiteral("ORD1"));
        const QStringList ord1 = entries(window);
        QCOMPARE(ord1.size(), 3);
        // Clock number in six columns and the outstanding quantity where the order form has its own two.
        QCOMPARE(ord1.first(), QStringLiteral("4/03/2026|      DRILL 06.00 HSS| C1234|      5| ") + QString(25, u' ') +
                                   QStringLiteral("first|  |1.25"));
        QVERIFY(ord1.at(1).contains(QStringLiteral("ALLOCATED for job 7")));
        // Messages are joined into the failure text so an unexpected one is shown.
        QVERIFY2(fixture.messages().isEmpty(), qPrintable(fixture.messages().join(u'\n')));

        // Cancelling, or answering nothing, changes nothing.
        findOrderList(fixture, window, QString());
        QCOMPARE(control<QLabel>(window, "lblOrderList")->text(), QStringLiteral("ORD1"));
        QCOMPARE(entries(window), ord1);

        // The picked line stays in the fields through a Find Order Form.
        pickLine(window, 0);
        const QString picked = entryFields(window);
        // The pick fills part, outstanding quantity 5 and unit value 1.25 from the first ORD1
        // line.
        QCOMPARE(picked, drill + QStringLiteral("|5|1.25"));

        // A number without lines shows itself and an empty list.
        findOrderList(fixture, window, QStringLiteral("NO SUCH ORDER"));
        QCOMPARE(control<QLabel>(window, "lblOrderList")->text(), QStringLiteral("NO SUCH ORDER"));
        QVERIFY(entries(window).isEmpty());
        // The fields still hold the earlier pick even though the new list is empty.
        QCOMPARE(entryFields(window), picked);

        // The order list is told by its number as typed, letter case counting.
        findOrderList(fixture, window, QStringLiteral("ord1"));
        // "ord1" finds nothing although "ORD1" has three lines.
        QVERIFY(entries(window).isEmpty());

        QCOMPARE(fixture.folder.read(QStringLiteral("CurrentOrder.ini")), currentOrder);
        QVERIFY2(fixture.messages().isEmpty(), qPrintable(fixture.messages().join(u'\n')));
    }

    void listKeepsOrderListWhoseCaseVariantsStandBetween() {
        // The index ignores letter case, so lines of "abc" and "ABC" added in turns stand mixed in it.
        WindowFixture fixture;
        fixture.addTool(drill, {}, 1, 0, 0);
        for (int i = 1; i <= 4; ++i)
            fixture.addOrderLine(
                {i % 2 ? "ABC" : "abc", drill, i, {}, QStringLiteral("line %1").arg(i), 1, "", "", ""});
        auto* window = openOn(fixture, QStringLiteral("abc"));
        const QStringList lines = entries(window);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).endsWith(QStringLiteral("line 2|  |1")));
        QVERIFY(lines.at(1).endsWith(QStringLiteral("line 4|  |1")));
    }

    // Receiving 7 at 1.5 against the first drill line: stock goes 7 + 7 = 14 and the cost becomes
    // 1.5. The first line takes its 5 outstanding to 0, and the other 2 take the second ORD1 drill
    // line from 5 to 3. Both drill lines get unit value 1.5 and the allocation of 4 shows as 0.
    // The tap line and ORD2's drill line are untouched.
    void receiptBooksToolAndLinesAndRebuildsList() {
        WindowFixture fixture;
        seed(fixture);
        auto* window = openOn(fixture, QStringLiteral("ORD1"));
        pickLine(window, 0);
        WindowFixture::type(window, "txtQuantityx", QStringLiteral("7"));
        WindowFixture::type(window, "txtUnitValuex", QStringLiteral("1.5"));
        WindowFixture::click(window, "cmdUpdateToolStock");

        QVERIFY2(fixture.messages().isEmpty(), qPrintable(fixture.messages().join(u'\n')));
        QCOMPARE(fixture.rows(toolsTable), (QStringList{drill + "|1.5|14|0", tap + "|3.5|2|6"}));
        QCOMPARE(fixture.rows(linesTable),
                 (QStringList{"ORD1|" + drill + "|0|1.5|first", "ORD1|" + tap + "|4|3.5|ALLOCATED for job 7",
                              "ORD1|" + drill + "|3|1.5|second", "ORD2|" + drill + "|3|1.25|other order",
                              "ORD3|" + tap + "|1|3.5|tap only"}));
        // A successful booking clears the entry fields but keeps the order list shown.
        QCOMPARE(entryFields(window), QStringLiteral("||"));
        QCOMPARE(control<QLabel>(window, "lblOrderList")->text(), QStringLiteral("ORD1"));
        QStringList expected{receiveLine("14/03/2026", drill, "0", "first", "1.5"),
                             receiveLine("14/03/2026", tap, "4", "ALLOCATED for job 7", "3.5"),
                             receiveLine("14/03/2026", drill, "3", "second", "1.5")};
        // Overwrites the six clock-number characters at offset 32 of the first line with the
        // record's " C1234".
        expected[0].replace(32, 6, QStringLiteral(" C1234"));
        QCOMPARE(entries(window), expected);

        // A second click books nothing more.
        const QStringList booked = everything(fixture);
        WindowFixture::click(window, "cmdUpdateToolStock");
        // The fields were cleared by the booking, so the click only reports "No Value Entered".
        QCOMPARE(fixture.messages(), QStringList{"No Value Entered"});
        QCOMPARE(everything(fixture), booked);

        // The rest of the line and more: the excess shows on the first line of the drill.
        pickLine(window, 2);
        QCOMPARE(entryFields(window), drill + QStringLiteral("|3|1.5"));
        WindowFixture::type(window, "txtQuantityx", QStringLiteral("4.5"));
        WindowFixture::click(window, "cmdUpdateToolStock");
        QCOMPARE(fixture.messages().size(), 1);
        QCOMPARE(fixture.rows(QStringLiteral(
                                  "SELECT \"OutstandingQuantity\" FROM \"OrderItems\" WHERE \"OrderItemsId\" = 'ORD1' "
                                  "AND \"PartRef\" = '%1' ORDER BY rowid")
                                  .arg(drill)),
                 (QStringList{"-1.5", "0"}));
        QCOMPARE(
            fixture.rows(QStringLiteral("SELECT \"Quantity\", \"AllocatedQty\" FROM \"Tools\" WHERE \"PartRef\" = '%1'")
                             .arg(drill)),
            QStringList{"18.5|0"});
    }

    // The tool has 6 allocated; receiving 4 against a line whose comment starts with "ALLOCATED"
    // leaves stock at 7, lowers the allocation to 6 - 4 = 2 and the line to 5 - 4 = 1. The mark is
    // hidden in the list, so the window must read it from the record.
    void allocatedLineLowersOnlyTheAllocation() {
        // The mark stands at the start of a comment too long for its column: the list no longer shows it.
        WindowFixture fixture;
        fixture.addTool(drill, {}, 1.25, 7, 6);
        const QString comment = QStringLiteral("ALLOCATED for the press shop spindle rebuild");
        fixture.addOrderLine({"ORD1", drill, 5, {}, comment, 1.25, "14/03/2026", "", ""});
        auto* window = openOn(fixture, QStringLiteral("ORD1"));
        QVERIFY(!entries(window).first().contains(QStringLiteral("ALLOCATED")));
        pickLine(window, 0);
        WindowFixture::type(window, "txtQuantityx", QStringLiteral("4"));
        WindowFixture::click(window, "cmdUpdateToolStock");

        QCOMPARE(fixture.messages(), QStringList{"Item entered Has been allocated and will not be entered into stock"});
        QCOMPARE(fixture.rows(toolsTable), QStringList{drill + "|1.25|7|2"});
        QCOMPARE(fixture.rows(linesTable), QStringList{"ORD1|" + drill + "|1|1.25|" + comment});
    }

    // Another storekeeper books more of the tool for a job after this one picked the line: the receipt
    // builds on the figures the file holds when it is booked, never on those shown at the pick.
    void receiptKeepsAnotherProgramsBooking() {
        WindowFixture fixture;
        fixture.addTool(drill, {}, 1.25, 0, 10);
        fixture.addOrderLine({"ORD1", drill, 5, {}, "ALLOCATED for job 7", 1.25, "14/03/2026", "", ""});
        auto* window = openOn(fixture, QStringLiteral("ORD1"));
        pickLine(window, 0);
        fixture.exec(QStringLiteral("UPDATE \"Tools\" SET \"AllocatedQty\" = \"AllocatedQty\" + 6"));
        WindowFixture::click(window, "cmdUpdateToolStock");

        QCOMPARE(fixture.messages(), QStringList{"Item entered Has been allocated and will not be entered into stock"});
        QCOMPARE(fixture.rows(toolsTable), QStringList{drill + "|1.25|0|11"});
    }

    // The list line's record was removed elsewhere and its record number given to a new line: the pick
    // takes nothing from that other line, says so and lists the order list as it is now.
    void pickOfALineReplacedElsewhere() {
        WindowFixture fixture;
        seed(fixture);
        auto* window = openOn(fixture, QStringLiteral("ORD3"));
        fixture.exec(QStringLiteral("DELETE FROM \"OrderItems\" WHERE \"Comment\" = 'tap only'"));
        fixture.exec(QStringLiteral(
            "INSERT INTO \"OrderItems\" (\"OrderItemsId\", \"PartRef\", \"OutstandingQuantity\", \"Comment\") "
            "VALUES ('ORD3', 'TAP M8', 5, 'new line')"));
        pickLine(window, 0);

        QCOMPARE(fixture.messages().size(), 1);
        QVERIFY2(fixture.messages().first().contains(QStringLiteral("no longer in the order list \"ORD3\"")),
                 qPrintable(fixture.messages().first()));
        // Nothing from the new line reaches the fields; the list is rebuilt and now shows the TAP
        // M8 line.
        QCOMPARE(entryFields(window), QStringLiteral("||"));
        QCOMPARE(entries(window).size(), 1);
        QVERIFY(entries(window).first().contains(QStringLiteral("TAP M8")));
    }

    // Two tools whose list lines agree in their first 82 characters: the list text alone cannot
    // tell them apart. The pick must take the long reference, and the receipt books 2 + 3 = 5 to
    // it and 0 outstanding to its line, leaving the short one's tool and line untouched.
    void pickTakesTheWholeRecord() {
        // A part reference longer than its column shows cut in the list; the pick and the receipt use it whole.
        WindowFixture fixture;
        const QString longRef = QStringLiteral("CARBIDE END MILL 12.00 X4 ALTIN");
        const QString cutRef = longRef.right(20);
        fixture.addTool(cutRef, {}, 9, 1, 0);
        fixture.addTool(longRef, {}, 40, 2, 0);
        fixture.addOrderLine({"ORD1", longRef, 3, {}, "", 40, "", "", ""});
        fixture.addOrderLine({"ORD1", cutRef, 3, {}, "", 9, "", "", ""});
        auto* window = openOn(fixture, QStringLiteral("ORD1"));
        QCOMPARE(entries(window).at(0).left(82), entries(window).at(1).left(82));
        pickLine(window, 0);
        QCOMPARE(entryFields(window), longRef + QStringLiteral("|3|40"));
        WindowFixture::click(window, "cmdUpdateToolStock");

        QVERIFY2(fixture.messages().isEmpty(), qPrintable(fixture.messages().join(u'\n')));
        QCOMPARE(fixture.rows(toolsTable), (QStringList{cutRef + "|9|1|0", longRef + "|40|5|0"}));
        QCOMPARE(fixture.rows(QStringLiteral("SELECT \"OutstandingQuantity\" FROM \"OrderItems\" ORDER BY rowid")),
                 (QStringList{"0", "3"}));
    }

    // Each row names a situation set up between the pick and the click, and the single message it
    // must raise.
    void refusedReceiptChangesNothing_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("message");
        QTest::newRow("order list gone") << "order list gone"
                                         << "Order List \"ORD1\" not found: nothing has been booked.";
        QTest::newRow("tool gone") << "tool gone"
                                   << "Part \"DRILL 06.00 HSS\" not found in Tools: nothing has been booked.";
        QTest::newRow("another order list found")
            << "another order list"
            << "Order List \"ORD3\" has no line for Part \"DRILL 06.00 HSS\": nothing has been "
               "booked.";
    }
    // The change is made after the pick and after typing 2, so the fields hold "drill|2|1.25". In
    // "another order list" the find of ORD3 keeps those fields while ORD3 has no drill line.
    void refusedReceiptChangesNothing() {
        QFETCH(QString, situation);
        QFETCH(QString, message);
        WindowFixture fixture;
        seed(fixture);
        auto* window = openOn(fixture, QStringLiteral("ORD1"));
        pickLine(window, 0);
        WindowFixture::type(window, "txtQuantityx", QStringLiteral("2"));
        if (situation == "order list gone")
            fixture.exec(QStringLiteral("DELETE FROM \"OrderItems\" WHERE \"OrderItemsId\" = 'ORD1'"));
        else if (situation == "tool gone")
            fixture.exec(QStringLiteral("DELETE FROM \"Tools\" WHERE \"PartRef\" = ?"), {drill});
        else
            findOrderList(fixture, window, QStringLiteral("ORD3"));
        // Snapshots are taken after the change, so only the click's own effect is compared.
        const QStringList before = everything(fixture);
        const QStringList listed = entries(window);

        WindowFixture::click(window, "cmdUpdateToolStock");
        QCOMPARE(fixture.messages(), QStringList{message});
        QCOMPARE(everything(fixture), before);
        QCOMPARE(entryFields(window), drill + QStringLiteral("|2|1.25"));
        QCOMPARE(entries(window), listed);
    }

    // Two ways the booking can fail part-way: one order line refused by a trigger, or no writes
    // allowed at all.
    void failedBookingLeavesToolAndLines_data() {
        QTest::addColumn<QString>("failure");
        QTest::newRow("a line refused half-way") << "line refused";
        QTest::newRow("the disk full") << "disk full";
    }
    void failedBookingLeavesToolAndLines() {
        QFETCH(QString, failure);
        WindowFixture fixture;
        seed(fixture);
        auto* window = openOn(fixture, QStringLiteral("ORD1"));
        pickLine(window, 0);
        WindowFixture::type(window, "txtQuantityx", QStringLiteral("7"));
        WindowFixture::type(window, "txtUnitValuex", QStringLiteral("1.5"));
        const QStringList before = everything(fixture);
        // perEngine supplies the same refusing trigger in SQLite syntax and in PostgreSQL syntax;
        // it aborts updates of the ORD1 drill line commented "second".
        if (failure == "line refused")
            // The tool and the first line are stored by then; the second line of the drill is refused.
            fixture.exec(
                perEngine(fixture.databasePath,
                          "CREATE TRIGGER refuse BEFORE UPDATE ON \"OrderItems\" WHEN OLD.\"Comment\" = 'second' "
                          "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END",
                          "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                          "IF OLD.\"Comment\" = 'second' THEN RAISE EXCEPTION 'refused by the test'; END IF; "
                          "RETURN NEW; END $$; "
                          "CREATE TRIGGER refuse BEFORE UPDATE ON \"OrderItems\" "
                          "FOR EACH ROW EXECUTE FUNCTION refuse()"));
        {
            // The block scopes the WriteLimit so writing is allowed again once the click returns,
            // for the asserts and the retry below.
            std::unique_ptr<WriteLimit> full;
            // The limit acts on this process, which cannot fill a server's disk, so that row is
            // skipped under a server run.
            if (failure == "disk full" && serverRun())
                QSKIP("the server's disk is not this process's to fill");
            if (failure == "disk full")
                full = std::make_unique<WriteLimit>(0);
            WindowFixture::click(window, "cmdUpdateToolStock");
        }
        QCOMPARE(fixture.messages().size(), 1);
        QVERIFY2(fixture.messages().first().contains(QStringLiteral("Receiving 7 of \"DRILL 06.00 HSS\"")),
                 qPrintable(fixture.messages().first()));
        // Stock and lines are back to their state before the click: the tool's update and the
        // first line's update are undone with the failure.
        QCOMPARE(everything(fixture), before);
        // The window shows what the file holds, and the receipt can be booked again, once.
        QCOMPARE(control<TableCursor>(window, "datTools")->text(QStringLiteral("Quantity")), QStringLiteral("7"));
        // The entry stays in the fields so the same receipt can be retried.
        QCOMPARE(entryFields(window), drill + QStringLiteral("|7|1.5"));
        if (failure == "line refused")
            fixture.exec(perEngine(fixture.databasePath, "DROP TRIGGER refuse", "DROP FUNCTION refuse() CASCADE"));
        WindowFixture::click(window, "cmdUpdateToolStock");
        QCOMPARE(fixture.messages().size(), 1);
        QCOMPARE(fixture.rows(QStringLiteral("SELECT \"Quantity\" FROM \"Tools\" WHERE \"PartRef\" = '%1'").arg(drill)),
                 QStringList{"14"});
        QCOMPARE(fixture.rows(QStringLiteral(
                     "SELECT \"OutstandingQuantity\" FROM \"OrderItems\" WHERE \"OrderItemsId\" = 'ORD1' "
                     "ORDER BY rowid")),
                 (QStringList{"0", "4", "3"}));
    }

    void numericEntryCheck_data() {
        QTest::addColumn<QString>("field");
        QTest::newRow("quantity received") << "txtQuantityx";
        QTest::newRow("unit value") << "txtUnitValuex";
    }
    // Typing "12 pcs" and then clicking the other field moves the focus away, which is what
    // triggers the check; the field is replaced by "0" with one message.
    void numericEntryCheck() {
        QFETCH(QString, field);
        WindowFixture fixture;
        seed(fixture);
        auto* window = openOn(fixture, QStringLiteral("ORD1"));
        pickLine(window, 0);
        WindowFixture::type(window, qPrintable(field), QStringLiteral("12 pcs"));
        const char* other = field == "txtQuantityx" ? "txtUnitValuex" : "txtQuantityx";
        QTest::mouseClick(control<QLineEdit>(window, other), Qt::LeftButton);
        QCOMPARE(control<QLineEdit>(window, qPrintable(field))->text(), QStringLiteral("0"));
        QCOMPARE(fixture.messages(), QStringList{"Non Numeric data entered Zero Used"});
    }
};

// QTEST_MAIN supplies main() and the application object; the .moc include is needed because this
// Q_OBJECT class is declared in the .cpp file.
QTEST_MAIN(TestReceiveToolStock)
#include "TestReceiveToolStock.moc"
