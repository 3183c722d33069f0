/*
 * Drives the order form through a WindowFixture and checks what it stores, shows and outputs. It
 * covers finding an order list by number, filling the line entry from a picked tool, adding and
 * removing lines along with their stock and allocation changes, choosing the supplier, and the
 * copied, printed and PDF order. init stores three tools and two suppliers and then shows the
 * form, so each test starts with no order list found. The private helpers read and write the six
 * line-entry fields in lineEditFields order, query the Tools and OrderItems tables, and queue
 * prompt answers before the click that raises each prompt.
 */
#include "app/HelpLabel.h"
#include "db/OrderLines.h"
#include "ordering/OrderForm.h"
#include "ordering/OrderPrintout.h"
#include "support/WindowFixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace Marrowick;
using namespace Marrowick::Testing;

// Registers MessageAnswer so it can be a QTest data column, as removeLineOfADeletedTool_data uses
// it.
Q_DECLARE_METATYPE(Marrowick::MessageAnswer)

namespace {

// The six line-entry edits in the order lineEdit() reads them and setLineEdit() writes them. Every
// six-value list in these tests follows it: date, part, required-by, quantity, comment, unit
// value.
const QStringList lineEditFields{"txtDatex",     "txtPartRefx", "txtRqDatex",
                                 "txtQuantityx", "txtCommentx", "txtUnitValuex"};

} // namespace

class TestOrderForm : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> f;
    // Set in init and cleared in cleanup before the fixture is reset, so no test reaches a form
    // left over from an earlier fixture.
    OrderForm* window = nullptr;

    // A stored line of an order list, unit value 2.5, as lines added earlier are.
    qint64 addOrderLine(const QString& number, const QString& partRef, const QString& quantity,
                        const QString& comment) {
        // Writes the line through the fixture, not through the form, so tool stock is left alone.
        // For example, after a stored line for 1 of T1, tool("T1") still reads "5|0|2.5".
        return f->addOrderLine({number, partRef, quantity, QVariant(), comment, 2.5, "01/03/2026", "W12", QString()});
    }

    // Today as the clock double gives it, in the system's short date form.
    QString today() const { return f->doubles().clock.todayText(); }

    // --- steps of the storekeeper

    QStringList listed() const {
        // The order list's rows as displayed, each one the formatted line text rather than the
        // stored values.
        QStringList texts;
        auto* list = control<QListWidget>(window, "lstOrderItems");
        for (int row = 0; row < list->count(); ++row)
            texts << list->item(row)->text();
        return texts;
    }
    QString field(const char* name) const { return control<QLineEdit>(window, name)->text(); }
    QStringList lineEdit() const {
        QStringList texts;
        for (const QString& name : lineEditFields)
            texts << field(qPrintable(name));
        return texts;
    }
    void setLineEdit(const QStringList& texts) {
        for (int i = 0; i < lineEditFields.size(); ++i)
            control<QLineEdit>(window, qPrintable(lineEditFields[i]))->setText(texts.value(i));
    }
    // Queues the number for the prompt that Find raises. An empty number is the answer a cancelled
    // prompt gives.
    void findOrderList(const QString& number) {
        f->answerInputs({number});
        f->click(window, "cmdAddFind");
    }
    void pickTool(const QString& partRef) { f->choose(window, "lstStock", partRef); }
    // Scrolls first so the item's rectangle lies inside the viewport, because a click at the
    // centre of a rectangle outside it would miss. The click asks to remove that line, and the
    // answers queued beforehand decide the confirmation.
    void clickLine(int row) {
        auto* list = control<QListWidget>(window, "lstOrderItems");
        QListWidgetItem* item = list->item(row);
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    }
    // Composes a line for the tool and adds it, confirming.
    void addLine(const QString& partRef, const QString& quantity, const QString& comment = QString(),
                 const QString& rqDate = "W12") {
        // The pick fills the date, part and unit value. Required-by, quantity and comment are set
        // after it, and Ok is queued for the add confirmation.
        pickTool(partRef);
        control<QLineEdit>(window, "txtRqDatex")->setText(rqDate);
        control<QLineEdit>(window, "txtQuantityx")->setText(quantity);
        control<QLineEdit>(window, "txtCommentx")->setText(comment);
        f->answerMessages({MessageAnswer::Ok});
        f->click(window, "datAddLine");
    }
    // One row of quantity, allocated quantity and cost joined by bars, for example "5|0|2.5" for
    // T1 as stored in init.
    QStringList tool(const QString& partRef) const {
        return f->rows(QString("SELECT \"Quantity\", \"AllocatedQty\", \"CostEach\" FROM \"Tools\" "
                               "WHERE \"PartRef\" = '%1'")
                           .arg(partRef));
    }
    // Comments in rowid order. They show which record a removal deleted and what an add stored.
    QStringList storedComments(const QString& number = "PO-7") const {
        return f->rows(
            QString("SELECT \"Comment\" FROM \"OrderItems\" WHERE \"OrderItemsId\" = '%1' ORDER BY rowid").arg(number));
    }

private Q_SLOTS:
    // The 25-character part reference is longer than the list's part column. The second supplier
    // has an empty second field, unlike the first.
    void init() {
        f = std::make_unique<WindowFixture>();
        f->addTool("T1", "Drill", 2.5, 5, 0);
        f->addTool("T2", "Tap", 1.25, 0, 0);
        f->addTool("ABCDE12345678901234567890", "Long reference", 3, 10, 0);
        f->addSupplier("NC01", "CUT", "Northern Cutters Ltd", {"Unit 4", "Leeds", "LS1 2AB", "UK"});
        f->addSupplier("AB02", "", "Abbey Tools", {"1 High St", "York", "", ""});
        window = f->show<OrderForm>();
    }
    void cleanup() {
        window = nullptr;
        f.reset();
    }

    void windowAndControls() {
        QCOMPARE(window->windowTitle(), QString("Order Form"));
        QCOMPARE(control<QLabel>(window, "Label1")->text(), QString("Order Number / List Number"));
        QCOMPARE(control<QPushButton>(window, "cmdPrintToClilpboard")->toolTip(),
                 QString("Prints order detail to clipboard for EMail etc"));
        QCOMPARE(control<QListWidget>(window, "lstOrderItems")->toolTip(),
                 QString("Order Items, Click on line to edit"));
        QVERIFY(!control<QListWidget>(window, "lstOrderItems")->isSortingEnabled());
        // The supplier combo starts hidden, and supplierChoice shows that clicking the supplier
        // field brings it up.
        QVERIFY(!control<QComboBox>(window, "lstSuppliers")->isVisible());
        for (const char* name : {"txtDatex", "txtPartRefx", "txtToolQuantity"})
            QVERIFY(!control<QLineEdit>(window, name)->isEnabled());
        const QFont listFont = control<QListWidget>(window, "lstOrderItems")->font();
        // Fixed pitch keeps the padded columns of the list lines under one another.
        QCOMPARE(listFont.pointSizeF(), 8.25);
        QVERIFY2(QFontInfo(listFont).fixedPitch(), qPrintable(QFontInfo(listFont).family()));
        const QFont printFont = control<QLineEdit>(window, "txtFont")->font();
        QCOMPARE(printFont.family(), QString("Courier New"));
        QCOMPARE(printFont.pointSizeF(), 9.0);
        QVERIFY(!printFont.bold());

        // Clicking the help label writes the same marker that F1 writes.
        QTest::mouseClick(control<HelpLabel>(window, "Help"), Qt::LeftButton);
        QCOMPARE(f->folder.read("HelpModuleItem.ini"), QByteArray("** Order Form **\r\n"));
    }

    void findOrderList() {
        addOrderLine("PO-7", "T1", "3", "first");
        addOrderLine("PO-8", "T1", "1", "other list");
        addOrderLine("PO-7", "T2", "4", "second");
        findOrderList("PO-7");
        // The number is saved with a CRLF ending, and an activation reads it back from there.
        QCOMPARE(f->folder.read("CurrentOrder.ini"), QByteArray("PO-7\r\n"));
        QCOMPARE(control<QLabel>(window, "lblOrderList")->text(), QString("PO-7"));
        // Only PO-7's two lines load; the PO-8 line is filtered out.
        QCOMPARE(listed().size(), 2);
        // Each line ends with its comment, an empty column and the unit value, separated by bars.
        QVERIFY(listed()[0].endsWith("first|  |2.5"));
        QVERIFY(listed()[1].endsWith("second|  |2.5"));

        // Cancelling writes an empty number and leaves the list; the next activation loads nothing.
        findOrderList(QString());
        QCOMPARE(f->folder.read("CurrentOrder.ini"), QByteArray("\r\n"));
        QCOMPARE(listed().size(), 2);
        // Reactivating after the empty number leaves the label and the list as they were.
        f->reactivate(window);
        QCOMPARE(control<QLabel>(window, "lblOrderList")->text(), QString("PO-7"));
        QCOMPARE(listed().size(), 2);

        // A new number shows an empty list.
        findOrderList("PO-9");
        QCOMPARE(control<QLabel>(window, "lblOrderList")->text(), QString("PO-9"));
        QVERIFY(listed().isEmpty());
        // An unknown number raises no message; it just gives an empty list.
        QVERIFY(f->messages().isEmpty());
    }

    void activationRestoresOrderAndSupplierText() {
        addOrderLine("PO-7", "T1", "3", "first");
        f->folder.write("CurrentOrder.ini", "PO-7\r\n");
        f->folder.write("CurrentSupplier.ini", "free text\r\n");
        f->reactivate(window);
        // The supplier text comes back from CurrentSupplier.ini even when it matches no supplier
        // entry.
        QCOMPARE(field("txtThisSupplier"), QString("free text"));
        QCOMPARE(listed().size(), 1);
        QCOMPARE(control<QListView>(window, "lstStock")->model()->rowCount(), 3);
        QCOMPARE(control<QComboBox>(window, "lstSuppliers")->count(), 3);
    }

    // The same order as Tool Stock's list: without letter case.
    void stockListOrder() {
        // The added tools exist only in storage until the reactivation below reloads the list.
        for (const char* partRef : {"tap", "DRILL 6", "drill 3", "BORE 1"})
            f->addTool(partRef);
        f->reactivate(window);
        // The order ignores letter case: "drill 3" comes before "DRILL 6", and "tap" sorts after
        // "T2" because 'a' follows '2'.
        QCOMPARE(f->entries(window, "lstStock"),
                 (QStringList{"ABCDE12345678901234567890", "BORE 1", "drill 3", "DRILL 6", "T1", "T2", "tap"}));
    }

    void pickTool() {
        // Every field holds old text first, which shows which fields a pick overwrites.
        setLineEdit({"old", "old", "R1", "2", "keep", "9"});
        pickTool("T1");
        // The pick sets today's date, the part and the tool's unit value, and keeps required-by,
        // quantity and comment as they were.
        QCOMPARE(lineEdit(), (QStringList{today(), "T1", "R1", "2", "keep", "2.5"}));
        // txtToolQuantity shows the stock on hand, which is 5 for T1.
        QCOMPARE(field("txtToolQuantity"), QString("5"));
    }

    void addLineChecks_data() {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("message");
        // This row empties both the part and the unit value and expects only the unit-value
        // message, so the unit value is checked before the part.
        QTest::newRow("no unit value, no part") << QStringList{"", "", "R", "1", "", ""} << "No Value Entered";
        QTest::newRow("no quantity") << QStringList{"d", "T1", "R", "", "", "2"} << "No Quantity Required Entered";
        QTest::newRow("no part") << QStringList{"d", "", "R", "1", "", "2"} << "No Part Number Entered";
        QTest::newRow("no required-by") << QStringList{"d", "T1", "", "1", "", "2"} << "No Clock Number Entered";
    }
    void addLineChecks() {
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        findOrderList("PO-7");
        setLineEdit(fields);
        f->click(window, "datAddLine");
        QCOMPARE(f->messages(), QStringList{message});
        // A refused add leaves the fields as typed, stores no line and leaves T1's stock
        // unchanged.
        QCOMPARE(lineEdit(), fields);
        QVERIFY(storedComments().isEmpty());
        QCOMPARE(tool("T1"), QStringList{"5|0|2.5"});
    }

    void addLineRefusedWithoutOrderList() {
        addLine("T1", "3");
        QCOMPARE(f->messages().size(), 1);
        // With no order list found, the single message points the user to Find.
        QVERIFY2(f->messages().first().contains("Find Order Form"), qPrintable(f->messages().first()));
        QCOMPARE(f->rows("SELECT COUNT(*) FROM \"OrderItems\""), QStringList{"0"});
        QCOMPARE(tool("T1"), QStringList{"5|0|2.5"});
    }

    void cancelledAddChangesNothing() {
        findOrderList("PO-7");
        pickTool("T1");
        setLineEdit({today(), "T1", "R", "8", "c", "3"});
        f->answerMessages({MessageAnswer::Cancel});
        f->click(window, "datAddLine");
        // The last recorded request has the text, title, buttons, icon and default button of the
        // confirmation.
        const MessageRequest asked = f->doubles().messageBox.shown.last();
        QCOMPARE(asked.text, QString("CAUTION this action adds a line of your existing Order List"));
        QCOMPARE(asked.title, QString("Affirm Line Change"));
        QCOMPARE(asked.buttons, MessageButtons::OkCancel);
        QCOMPARE(asked.icon, MessageIcon::Critical);
        QVERIFY(asked.cancelIsDefault);
        QCOMPARE(lineEdit(), (QStringList{today(), "T1", "R", "8", "c", "3"}));
        QVERIFY(listed().isEmpty());
        QCOMPARE(tool("T1"), QStringList{"5|0|2.5"});
        QVERIFY(storedComments().isEmpty());
    }

    void addLinesTakeAndAllocateStock() {
        findOrderList("PO-7");
        // T1 has 5 in stock, and a line for 3 leaves 2.
        addLine("T1", "3", "first");
        QCOMPARE(tool("T1"), QStringList{"2|0|2.5"});
        // A successful add clears all six fields.
        QCOMPARE(lineEdit(), QStringList(6, QString()));
        addLine("T1", "4", "second");
        // The line for 4 takes the remaining 2 and allocates the other 2, giving "0|2". Its
        // comment gets the ALLOCATED prefix.
        QCOMPARE(tool("T1"), QStringList{"0|2|2.5"});
        QCOMPARE(storedComments(), (QStringList{"first", "ALLOCATED second"}));
        // Quantity and OutstandingQuantity both start at the ordered amount, and the date is
        // today's.
        QCOMPARE(f->rows("SELECT \"OrderItemsId\", \"Date\", \"RqDate\", \"Quantity\", \"OutstandingQuantity\", "
                         "\"PartRef\", \"UnitValue\" FROM \"OrderItems\" ORDER BY rowid"),
                 (QStringList{"PO-7|" + today() + "|W12|3|3|T1|2.5", "PO-7|" + today() + "|W12|4|4|T1|2.5"}));
        // The last list line must match the text orderLineText builds from these values, prefix
        // included.
        OrderLine second;
        second.date = today();
        second.partRef = "T1";
        second.rqDate = "W12";
        second.quantity = "4";
        second.comment = "ALLOCATED second";
        second.unitValue = "2.5";
        QCOMPARE(listed().last(), OrderLines::orderLineText(second));
        QVERIFY(f->messages().size() == 2); // the two confirmations
    }

    void addLineForAToolGoneMeanwhile() {
        findOrderList("PO-7");
        pickTool("T2");
        // Deleting the tool after the pick leaves the filled fields naming a part that is no
        // longer stored.
        f->exec("DELETE FROM \"Tools\" WHERE \"PartRef\" = 'T2'");
        control<QLineEdit>(window, "txtRqDatex")->setText("R");
        control<QLineEdit>(window, "txtQuantityx")->setText("1");
        f->answerMessages({MessageAnswer::Ok});
        f->click(window, "datAddLine");
        // The message names the part in quotes, and nothing is listed or stored.
        QVERIFY2(f->messages().last().contains("\"T2\""), qPrintable(f->messages().last()));
        QVERIFY(listed().isEmpty());
        QVERIFY(storedComments().isEmpty());
    }

    // Removing the third of five lines deletes its own record, also after another window removed one of
    // the lines listed before it.
    void removeDeletesThatRecord_data() {
        QTest::addColumn<bool>("otherWindowDeletesFirst");
        QTest::newRow("list as stored") << false;
        QTest::newRow("first line deleted elsewhere") << true;
    }
    void removeDeletesThatRecord() {
        QFETCH(bool, otherWindowDeletesFirst);
        // Every comment contains a bar, the same character that separates the columns of a list
        // line.
        for (int i = 1; i <= 5; ++i)
            addOrderLine("PO-7", "T1", "1", QString("line %1 | with a bar").arg(i));
        // With stock at 0 and 5 allocated, removing a line for 1 lowers the allocation to 4
        // instead of raising the stock.
        f->exec("UPDATE \"Tools\" SET \"Quantity\" = 0, \"AllocatedQty\" = 5 WHERE \"PartRef\" = 'T1'");
        findOrderList("PO-7");
        if (otherWindowDeletesFirst)
            f->exec("DELETE FROM \"OrderItems\" WHERE \"Comment\" = 'line 1 | with a bar'");

        f->answerMessages({MessageAnswer::Ok});
        clickLine(2);
        QCOMPARE(f->doubles().messageBox.shown.last().text,
                 QString("CAUTION this action removes a line of your existing Order List"));
        QStringList expected{"line 2 | with a bar", "line 4 | with a bar", "line 5 | with a bar"};
        if (!otherWindowDeletesFirst)
            expected.prepend("line 1 | with a bar");
        QCOMPARE(storedComments(), expected);
        QCOMPARE(listed().size(), 4);
        QCOMPARE(tool("T1"), QStringList{"0|4|2.5"});
        // The removed line's values return to the entry fields.
        QCOMPARE(field("txtCommentx"), QString("line 3 | with a bar"));
    }

    void removeAfterTheRecordWasDeletedElsewhere() {
        addOrderLine("PO-7", "T1", "1", "one");
        addOrderLine("PO-7", "T1", "1", "two");
        findOrderList("PO-7");
        // Line two's record is gone after the list loaded, so row 1 refers to a record that is no
        // longer stored.
        f->exec("DELETE FROM \"OrderItems\" WHERE \"Comment\" = 'two'");
        const QStringList before = tool("T1");
        f->answerMessages({MessageAnswer::Ok});
        clickLine(1);
        // Two messages: the removal confirmation, then the report that the record is no longer
        // there.
        QCOMPARE(f->messages().size(), 2);
        QVERIFY2(f->messages().last().contains("no longer"), qPrintable(f->messages().last()));
        // No stock comes back for a record this removal did not delete.
        QCOMPARE(tool("T1"), before);
        QCOMPARE(storedComments(), QStringList{"one"});
        // The list is shown again as stored.
        QCOMPARE(listed().size(), 1);
        // The entry fields stay empty, since nothing was removed.
        QCOMPARE(lineEdit(), QStringList(6, QString()));
    }

    // The line of a deleted tool goes once the storekeeper agrees that no stock is given back.
    void removeLineOfADeletedTool_data() {
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<int>("linesLeft");
        QTest::newRow("agreed") << MessageAnswer::Ok << 0;
        QTest::newRow("cancelled") << MessageAnswer::Cancel << 1;
    }
    void removeLineOfADeletedTool() {
        QFETCH(MessageAnswer, answer);
        QFETCH(int, linesLeft);
        addOrderLine("PO-7", "T2", "1", "gone");
        findOrderList("PO-7");
        f->exec("DELETE FROM \"Tools\" WHERE \"PartRef\" = 'T2'");
        // Ok answers the removal confirmation. The row's answer goes to the second question, about
        // removing with no stock given back.
        f->answerMessages({MessageAnswer::Ok, answer});
        clickLine(0);
        QCOMPARE(f->messages().size(), 2);
        QVERIFY2(f->messages().last().contains("no stock"), qPrintable(f->messages().last()));
        QCOMPARE(storedComments().size(), linesLeft);
        QCOMPARE(listed().size(), linesLeft);
    }

    void cancelledRemoveChangesNothing() {
        addOrderLine("PO-7", "T1", "1", "one");
        findOrderList("PO-7");
        f->answerMessages({MessageAnswer::Cancel});
        clickLine(0);
        QCOMPARE(listed().size(), 1);
        QCOMPARE(storedComments(), QStringList{"one"});
        QCOMPARE(lineEdit(), QStringList(6, QString()));
        // Cancelling restores nothing to the fields and keeps the stock.
        QCOMPARE(tool("T1"), QStringList{"5|0|2.5"});
    }

    // The removed line's own values come back whole, so adding it again books the right tool and keeps
    // the whole comment, however long.
    void removeThenAddAgain() {
        findOrderList("PO-7");
        // The comment is over 50000 characters, far longer than its list column. Adding it back
        // proves that the fields get the stored value, not the truncated line text.
        const QString comment = "a comment much longer than its thirty columns" + QString(50000, QChar(u'x'));
        addLine("ABCDE12345678901234567890", "12", comment);
        // The tool has 10 in stock, so a line for 12 takes all 10 and allocates 2. The cost stays
        // 3.
        QCOMPARE(tool("ABCDE12345678901234567890"), QStringList{"0|2|3"});
        f->answerMessages({MessageAnswer::Ok});
        clickLine(0);
        // Removal reverses this: stock back to 10 and the allocation back to 0.
        QCOMPARE(tool("ABCDE12345678901234567890"), QStringList{"10|0|3"});
        // The comment comes back with the ALLOCATED prefix that the add gave it.
        QCOMPARE(lineEdit(),
                 (QStringList{today(), "ABCDE12345678901234567890", "W12", "12", "ALLOCATED " + comment, "3"}));
        QVERIFY(listed().isEmpty());
        f->answerMessages({MessageAnswer::Ok});
        f->click(window, "datAddLine");
        // Adding again stores the comment with the prefix only once, and books the same 10 taken
        // and 2 allocated.
        QCOMPARE(storedComments(), QStringList{"ALLOCATED " + comment});
        QCOMPARE(tool("ABCDE12345678901234567890"), QStringList{"0|2|3"});
    }

    void supplierChoice() {
        QTest::mouseClick(control<QLineEdit>(window, "txtThisSupplier"), Qt::LeftButton);
        auto* suppliers = control<QComboBox>(window, "lstSuppliers");
        QVERIFY(suppliers->isVisible());
        // An entry is the second supplier field, the name, " | " and the code, joined as one text.
        f->choose(window, "lstSuppliers", "CUTNorthern Cutters Ltd | NC01");
        QCOMPARE(field("txtThisSupplier"), QString("CUTNorthern Cutters Ltd | NC01"));
        // The choice is saved with a CRLF, and the combo hides again.
        QCOMPARE(f->folder.read("CurrentSupplier.ini"), QByteArray("CUTNorthern Cutters Ltd | NC01\r\n"));
        QVERIFY(!suppliers->isVisible());
    }

    // The supplier list from the keyboard: Alt+Down (or F4) in the field opens it, the arrows move in it and
    // Enter chooses; Escape leaves the field as it was. The supplier the field shows is the one printed,
    // also after the field was typed into.
    void supplierFromTheKeyboard() {
        addOrderLine("PO-7", "T1", "1", "one");
        findOrderList("PO-7");
        auto* supplierField = control<QLineEdit>(window, "txtThisSupplier");
        auto* suppliers = control<QComboBox>(window, "lstSuppliers");
        // Maps an entry to the supplier name expected on the address line of the printout, by the
        // code the entry contains.
        const auto addressedTo = [](const QString& entry) {
            return entry.contains("AB02") ? QString("Abbey Tools") : QString("Northern Cutters Ltd");
        };
        supplierField->setFocus();
        QTest::keyClick(supplierField, Qt::Key_Down, Qt::AltModifier);
        QVERIFY(suppliers->isVisible());
        QTRY_VERIFY(suppliers->view()->isVisible());
        // No entry is current when the list opens. The chosen entry is read from the view after
        // the two Down keys rather than assumed.
        QCOMPARE(suppliers->currentIndex(), -1);
        QTest::keyClick(suppliers->view(), Qt::Key_Down);
        QTest::keyClick(suppliers->view(), Qt::Key_Down);
        const QString chosen = suppliers->view()->currentIndex().data().toString();
        QTest::keyClick(suppliers->view(), Qt::Key_Return);
        QTRY_VERIFY(!suppliers->isVisible());
        QCOMPARE(field("txtThisSupplier"), chosen);
        QCOMPARE(f->folder.read("CurrentSupplier.ini"), (chosen + "\r\n").toUtf8());
        // Focus goes back to the supplier field after Enter.
        QCOMPARE(window->focusWidget(), supplierField);
        f->click(window, "cmdPrintToClilpboard");
        QStringList copied = f->folder.doubles.clipboard.text.split("\r\n");
        QVERIFY(!chosen.isEmpty());
        QCOMPARE(copied[5].mid(45), addressedTo(chosen));

        // F4 opens it too; typed text that names another supplier's entry is the supplier printed.
        QTest::keyClick(supplierField, Qt::Key_F4);
        QTRY_VERIFY(suppliers->view()->isVisible());
        QTest::keyClick(suppliers->view(), Qt::Key_Escape);
        QTRY_VERIFY(!suppliers->view()->isVisible());
        QCOMPARE(field("txtThisSupplier"), chosen);
        // Typing an entry by hand, without using the list, must still decide which supplier is
        // printed.
        for (const QString& entry : {QString("Abbey Tools | AB02"), QString("CUTNorthern Cutters Ltd | NC01")}) {
            f->type(window, "txtThisSupplier", entry);
            f->click(window, "cmdPrintToClilpboard");
            copied = f->folder.doubles.clipboard.text.split("\r\n");
            QCOMPARE(copied[5].mid(45), addressedTo(entry));
        }
    }

    // A part number longer than the list's column: the list keeps its line as it was, the printed and copied
    // order show the part number whole.
    void longPartNumberPrintedWhole() {
        addOrderLine("PO-7", "ABCDE12345678901234567890", "2", "long");
        addOrderLine("PO-7", "T1", "1", "short");
        findOrderList("PO-7");
        // The list line keeps only the last 20 characters of the 25-character part.
        QVERIFY(listed()[0].contains("| 12345678901234567890|"));
        f->click(window, "cmdPrintToClilpboard");
        const QStringList copied = f->folder.doubles.clipboard.text.split("\r\n");
        QVERIFY2(copied[16].contains("| ABCDE12345678901234567890|") || copied[16].contains("|ABCDE12345678901234567890|"),
                 qPrintable(copied[16]));
        // The short part number stands in the same widened column.
        QCOMPARE(copied[17].indexOf('|', 10), copied[16].indexOf('|', 10));
        // OrderLines::split reads the widened line back and gets T1 as the part.
        QCOMPARE(OrderLines::split(copied[17]).partRef, QString("T1"));
        // The rule widens by 5, from 79 to 84 dashes, which are the characters the 25-character
        // part has beyond the 20 the list shows.
        QCOMPARE(copied[15], QString(79 + 5, '-'));
    }

    // The copied order: two heading blocks for 46 lines, the chosen supplier's address, no unit values.
    void copyToClipboard() {
        for (int i = 1; i <= 46; ++i)
            addOrderLine("PO-7", "T1", QString::number(i), QString("line %1").arg(i));
        f->folder.write("HeadingAddress.ini", "Marrowick Works\r\n1 Mill Lane\r\n");
        findOrderList("PO-7");
        QTest::mouseClick(control<QLineEdit>(window, "txtThisSupplier"), Qt::LeftButton);
        f->choose(window, "lstSuppliers", "Northern Cutters Ltd | NC01");
        f->click(window, "cmdPrintToClilpboard");

        // The expected text is built by OrderPrintout from the listed lines, so any layout
        // difference fails as one whole-text mismatch.
        OrderPrintout::Order order;
        order.companyHeading = QStringList{"Marrowick Works", "1 Mill Lane"};
        order.supplierAddress = QStringList{"Northern Cutters Ltd", "Unit 4", "Leeds", "LS1 2AB", "UK"};
        order.orderListNumber = "PO-7";
        order.orderLines = listed();
        order.date = today();
        const QString text = f->folder.doubles.clipboard.text;
        QCOMPARE(text, OrderPrintout::clipboardText(OrderPrintout::lines(order)));
        const QStringList copied = text.split("\r\n");
        // 46 order lines plus 32 heading and rule lines across the two blocks give 78 lines.
        QCOMPARE(copied.size(), 46 + 32);
        QVERIFY(copied[61].endsWith(" Page 2"));
        // The company heading is padded to 45 characters: 15 characters plus 30 spaces, followed
        // by the supplier name.
        QCOMPARE(copied[66], "Marrowick Works" + QString(30, ' ') + "Northern Cutters Ltd");
        QCOMPARE(copied[67], "1 Mill Lane" + QString(34, ' ') + "Unit 4");
        // The copy carries no unit values, so the "|  |2.5" ending of the list lines is absent.
        QVERIFY(!text.contains("|  |2.5"));
        // The shown copy has one newline fewer than it has lines, 77 for 78, because the last line
        // has no ending.
        QCOMPARE(control<QPlainTextEdit>(window, "txtForClipboard")->toPlainText().count('\n'), 46 + 31);
    }

    // After a new activation the order goes to the supplier the supplier text shows; a text that is no
    // supplier's entry gives the first supplier.
    void supplierAfterReactivation_data() {
        QTest::addColumn<QString>("supplierText");
        QTest::addColumn<QString>("addressed");
        QTest::newRow("entry of the second supplier") << "Abbey Tools | AB02"
                                                      << "Abbey Tools";
        QTest::newRow("group entry") << "CUTNorthern Cutters Ltd | NC01"
                                     << "Northern Cutters Ltd";
        QTest::newRow("free text") << "someone"
                                   << "Northern Cutters Ltd";
    }
    void supplierAfterReactivation() {
        QFETCH(QString, supplierText);
        QFETCH(QString, addressed);
        addOrderLine("PO-7", "T1", "1", "one");
        findOrderList("PO-7");
        control<QLineEdit>(window, "txtThisSupplier")->setText(supplierText);
        // The field and the saved file hold the same text, so the reactivation sees the same value
        // whichever one it reads.
        f->folder.write("CurrentSupplier.ini", supplierText.toUtf8() + "\r\n");
        f->reactivate(window);
        f->click(window, "cmdPrintToClilpboard");
        const QStringList copied = f->folder.doubles.clipboard.text.split("\r\n");
        QVERIFY2(copied[5].endsWith(addressed), qPrintable(copied[5]));
    }

    void missingHeadingFile() {
        addOrderLine("PO-7", "T1", "1", "one");
        QFile::remove(f->folder.filePath("HeadingAddress.ini"));
        findOrderList("PO-7");
        f->click(window, "cmdPrintToClilpboard");
        const QStringList copied = f->folder.doubles.clipboard.text.split("\r\n");
        QCOMPARE(copied.size(), 17);
        QCOMPARE(copied[6], QString(45, ' ') + "Unit 4");
        // A missing heading file raises no message.
        QVERIFY(f->messages().isEmpty());
    }

    void emptyOrderCopiesAndPrintsNothing() {
        findOrderList("PO-9");
        f->click(window, "cmdPrintToClilpboard");
        f->click(window, "cmdPrint");
        // Neither the clipboard nor the printer receives anything: no clipboard text is set, no
        // lines are printed and no document is ended.
        QCOMPARE(f->folder.doubles.clipboard.timesSet, 0);
        QVERIFY(f->folder.doubles.printer.lines.isEmpty());
        QCOMPARE(f->folder.doubles.printer.documentsEnded, 0);
        // Each command says why nothing came of it.
        QCOMPARE(f->messages().size(), 2);
        for (const QString& message : f->messages())
            QVERIFY2(message.contains("no lines") && message.contains("PO-9"), qPrintable(message));
    }

    // A deleted tool's pick fills none of the line's fields.
    void pickOfADeletedTool() {
        f->exec("DELETE FROM \"Tools\" WHERE \"PartRef\" = 'T2'");
        pickTool("T2");
        // One message reports the missing tool, and no field is filled.
        QCOMPARE(f->messages().size(), 1);
        QCOMPARE(lineEdit(), QStringList(6, QString()));
    }

    void printOnPrinter() {
        for (int i = 1; i <= 46; ++i)
            addOrderLine("PO-7", "T1", QString::number(i), QString("line %1").arg(i));
        findOrderList("PO-7");
        // Copying first gives the clipboard text that the printed lines are compared with.
        f->click(window, "cmdPrintToClilpboard");
        f->click(window, "cmdPrint");
        const RecordingPrinter& printer = f->folder.doubles.printer;
        QStringList printed;
        for (const RecordingPrinter::Line& line : printer.lines) {
            printed << line.text;
            // Every line is printed in the same fixed font: 9 points, not bold.
            QCOMPARE(line.font, (PrinterFont{"Courier New", 9, false}));
        }
        QCOMPARE(printed, f->folder.doubles.clipboard.text.split("\r\n"));
        QCOMPARE(printer.documentsEnded, 1);
        QCOMPARE(printer.jobNames, QStringList{"Order PO-7"});
        // The second heading block starts the second sheet.
        QCOMPARE(printer.sheetStarts, QList<qsizetype>{61});
        QVERIFY(printed.at(61).startsWith("Tooling Order ") && printed.at(61).endsWith("Page 2"));

        // Closing the print dialog prints nothing and is no failure.
        f->folder.doubles.printer.cancelPrint = true;
        f->click(window, "cmdPrint");
        // No new document is ended, although a second job name is recorded.
        QCOMPARE(printer.documentsEnded, 1);
        QCOMPARE(printer.jobNames.size(), 2);
        QVERIFY(f->messages().isEmpty());
    }

    void noPrinterOffersPdf() {
        // The slash in the number becomes an underscore in the suggested name "Order PO_7.pdf",
        // because a slash would separate path parts.
        addOrderLine("PO/7", "T1", "1", "one");
        findOrderList("PO/7");
        RecordingPrinter& printer = f->folder.doubles.printer;
        printer.printerAvailable = false;
        const QString pdf = f->folder.filePath("order.pdf");
        // The save dialog will return this path.
        f->folder.doubles.fileDialogs.setNextFileNames({pdf});
        // Ok accepts the offer to save the order as a PDF.
        f->answerMessages({MessageAnswer::Ok});
        f->click(window, "cmdPrint");
        QVERIFY(f->messages().last().contains("No printer"));
        QCOMPARE(f->folder.doubles.fileDialogs.saveRequests.size(), 1);
        QCOMPARE(f->folder.doubles.fileDialogs.saveRequests.first().fileName, QString("Order PO_7.pdf"));
        QCOMPARE(printer.pdfPaths, QStringList{pdf});
        // The order's 17 lines go to the PDF; no printer document is ended.
        QCOMPARE(printer.lines.size(), 17);
        QCOMPARE(printer.documentsEnded, 0);

        // Declining prints nothing.
        f->answerMessages({MessageAnswer::Cancel});
        f->click(window, "cmdPrint");
        // Still one PDF path after the declined offer.
        QCOMPARE(printer.pdfPaths.size(), 1);
    }

    void numericEntryCheck() {
        auto* quantity = control<QLineEdit>(window, "txtQuantityx");
        quantity->setFocus();
        QTest::keyClicks(quantity, "abc");
        // Leaving the field by Tab triggers the check, which turns the non-numeric text into 0
        // with one message.
        QTest::keyClick(quantity, Qt::Key_Tab);
        QCOMPARE(quantity->text(), QString("0"));
        QCOMPARE(f->messages(), QStringList{"Non Numeric data entered Zero Used"});
    }
};

QTEST_MAIN(TestOrderForm)
#include "TestOrderForm.moc"
