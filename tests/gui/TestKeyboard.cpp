/*
 * Drives module windows through a WindowFixture with synthetic key presses and checks the keyboard
 * behaviour of several windows: every visible input field exposes a non-empty accessible name,
 * Return, Enter and Space on a list act like a click, type-ahead search in the stock list,
 * mnemonics unique within a window, F1 and Esc. init builds a new fixture before each test
 * function and cleanup destroys it, so stored rows and files never carry over from one test to the
 * next. Answers to input prompts and message boxes are queued on the fixture before the click or
 * key that raises them, because the prompt takes its answer from that queue.
 */
#include "support/StoredRows.h"
#include "support/WindowFixture.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QKeySequence>
#include <QLabel>
#include <QSet>
#include <QApplication>
#include <QTest>
#include <QTextEdit>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

// A field is any widget that takes input: line edits, combo boxes, item views, spin boxes and both
// kinds of text edit. Header views are rejected first because QHeaderView derives from
// QAbstractItemView and would otherwise match as a field of its own.
bool isField(QWidget* widget) {
    if (qobject_cast<QHeaderView*>(widget))
        return false;
    return qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
           qobject_cast<QAbstractItemView*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
           qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QTextEdit*>(widget);
}

// A field that is a part of another (the editor of a drop-down) is named with it.
bool isPartOfAField(QWidget* widget, QWidget* window) {
    // Walks up the parent chain, stopping at the window itself or at a null parent. Any enclosing
    // field counts, so the line edit inside an editable combo box returns true and only the combo
    // is checked. A widget whose parent chain never reaches the window also yields false once the
    // chain ends.
    for (QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget())
        if (isField(up))
            return true;
    return false;
}

} // namespace

// The storekeeper's keyboard: lists pick by Enter and Space as by a click, Esc closes a module window,
// F1 opens its help, and a screen reader can name every field.
class TestKeyboard : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> f;

private Q_SLOTS:
    // A fresh fixture for every test function. T1 starts with quantity 5, so the later removal of
    // the stored PO-7 line, which is for 1, brings it to 6.
    void init() {
        f = std::make_unique<WindowFixture>();
        f->addTool("T1", "Drill", 2.5, 5, 0);
        f->addTool("T2", "Tap", 1.25, 0, 0);
        f->addSupplier("NC01", "CUT", "Northern Cutters Ltd", {"Unit 4", "Leeds", "LS1 2AB", "UK"});
        f->addOrderLine({"PO-7", "T1", "1", QVariant(), "first", 2.5, "01/03/2026", "W12", QString()});
    }
    // Drops the fixture so the next init starts from an empty one.
    void cleanup() { f.reset(); }

    // One row per window name, so fieldsAreNamed runs once for each window.
    void fieldsAreNamed_data() {
        QTest::addColumn<QString>("window");
        for (const char* window : {"OrderForm", "ReceiveToolStock", "ToolStock", "IDFormats", "SupplierDetail",
                                   "HeadingAddress", "DatabaseEdit", "StoresDatabaseRepair", "MarrowickHelp",
                                   "MarrowickHelpEdit", "SetStoresDatabasePath", "ToolLabels"})
            QTest::newRow(window) << QString(window);
    }
    void fieldsAreNamed() {
        QFETCH(QString, window);
        // A null result fails the row here, before findChildren would dereference it.
        QWidget* shown = f->show(window);
        QVERIFY(shown);
        for (QWidget* field : shown->findChildren<QWidget*>()) {
            // Skips non-fields, the inner parts of composite fields, and fields hidden in the
            // window's current state. Only what a keyboard or screen reader user can reach is
            // checked.
            if (!isField(field) || isPartOfAField(field, shown) || !field->isVisibleTo(shown))
                continue;
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
            // The object name goes into the failure text, so the unnamed field can be found in the
            // form.
            QVERIFY2(accessible, qPrintable(field->objectName()));
            // A name made only of spaces fails as well, because trimmed() reduces it to empty.
            QVERIFY2(!accessible->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(field->objectName()));
        }
    }

    // Enter, Return and Space on the current entry do what a click does, confirmations included.
    void keysPickAsAClick_data() {
        // Each row replays the whole test with one key. The key is stored as an int and cast back
        // to Qt::Key at each keyClick.
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void keysPickAsAClick() {
        QFETCH(int, key);
        QWidget* orderForm = f->show("OrderForm");
        auto* stock = control<QListView>(orderForm, "lstStock");
        stock->setFocus();
        // Row 1 of the stock list is T2, because the list is sorted T1, T2. The key must put that
        // ID into the part field.
        stock->setCurrentIndex(stock->model()->index(1, 0));
        QTest::keyClick(stock, Qt::Key(key));
        QCOMPARE(control<QLineEdit>(orderForm, "txtPartRefx")->text(), QString("T2"));

        // Queues PO-7 for the number prompt that cmdAddFind raises, loading the one order line
        // stored in init.
        f->answerInputs({"PO-7"});
        f->click(orderForm, "cmdAddFind");
        auto* lines = control<QListWidget>(orderForm, "lstOrderItems");
        lines->setFocus();
        lines->setCurrentRow(0);
        // Cancel comes first. The single message proves the key raised the same confirmation as a
        // click, and the unchanged count proves that cancelling keeps the line.
        f->answerMessages({MessageAnswer::Cancel});
        QTest::keyClick(lines, Qt::Key(key));
        QCOMPARE(f->messages().size(), 1); // the same confirmation as a click
        QCOMPARE(lines->count(), 1);
        // With Ok the same key now removes the line.
        f->answerMessages({MessageAnswer::Ok});
        QTest::keyClick(lines, Qt::Key(key));
        QCOMPARE(lines->count(), 0);
        // The removed line's quantity of 1 goes back to stock: T1 goes from 5 to 6.
        QCOMPARE(f->rows("SELECT \"Quantity\" FROM \"Tools\" WHERE \"PartRef\" = 'T1'"), QStringList{"6"});

        // A second list, PO-8, for 3 of T2 gives the receiving window a line to pick.
        f->addOrderLine({"PO-8", "T2", "3", QVariant(), "second", 1.25, "01/03/2026", "W12", QString()});
        QWidget* receiving = f->show("ReceiveToolStock");
        f->answerInputs({"PO-8"});
        f->click(receiving, "cmdAddFind");
        auto* receive = control<QListWidget>(receiving, "lstOrderItems");
        receive->setFocus();
        receive->setCurrentRow(0);
        // In the receiving window a pick copies the line's part and quantity into the entry
        // fields.
        QTest::keyClick(receive, Qt::Key(key));
        QCOMPARE(control<QLineEdit>(receiving, "txtPartRefx")->text(), QString("T2"));
        QCOMPARE(control<QLineEdit>(receiving, "txtQuantityx")->text(), QString("3"));
    }

    // Typing a tool ID moves to it, spaces included; Space picks only once no search is running.
    void typeAheadTakesSpaces() {
        // Three IDs share the prefix DRILL, and only one of them continues with a space and then
        // 6. The search must therefore take the space as part of the ID.
        f->addTool("DRILL", "Drill set", 1, 1, 0);
        f->addTool("DRILL 12.00", "Drill", 1, 1, 0);
        f->addTool("DRILL 6.00", "Drill", 1, 1, 0);
        QWidget* orderForm = f->show("OrderForm");
        auto* stock = control<QListView>(orderForm, "lstStock");
        stock->setFocus();
        stock->setCurrentIndex(stock->model()->index(0, 0));
        // keyClicks sends the characters faster than the keyboard input interval, so they form one
        // search string. The space goes to the search rather than picking, which is why the part
        // field is still empty afterwards.
        QTest::keyClicks(stock, "DRILL 6");
        QCOMPARE(stock->currentIndex().data().toString(), QString("DRILL 6.00"));
        QCOMPARE(control<QLineEdit>(orderForm, "txtPartRefx")->text(), QString());
        // Waiting longer than QApplication::keyboardInputInterval ends the search, and only after
        // that does Space pick again.
        QTest::qWait(QApplication::keyboardInputInterval() + 100);
        QTest::keyClick(stock, Qt::Key_Space);
        QCOMPARE(control<QLineEdit>(orderForm, "txtPartRefx")->text(), QString("DRILL 6.00"));
    }

    // Every button of the windows worked from the keyboard all day has a mnemonic of its own (Alt with
    // its letter presses it).
    void buttonsHaveMnemonics_data() {
        QTest::addColumn<QString>("window");
        QTest::newRow("order form") << "OrderForm";
        QTest::newRow("receiving") << "ReceiveToolStock";
    }
    void buttonsHaveMnemonics() {
        QFETCH(QString, window);
        QWidget* shown = f->show(window);
        // Lower-cased mnemonic letters already used in this window. Any repeat fails the row.
        QSet<QChar> letters;
        for (QPushButton* button : shown->findChildren<QPushButton*>()) {
            const QString text = button->text();
            const qsizetype mark = text.indexOf('&');
            // The ampersand must exist and must not be the last character, otherwise no letter
            // follows it.
            QVERIFY2(mark >= 0 && mark + 1 < text.size(), qPrintable(button->objectName() + ": " + text));
            const QChar letter = text.at(mark + 1).toLower();
            QVERIFY2(!letters.contains(letter), qPrintable(button->objectName() + ": " + text));
            // QKeySequence::mnemonic must agree with the letter found. For example "&Print" gives
            // 'p', and the sequence must be Alt+P.
            QCOMPARE(QKeySequence::mnemonic(text), QKeySequence(Qt::ALT | Qt::Key(letter.toUpper().unicode())));
            letters.insert(letter);
        }
        // At least two buttons must have been checked, so a window whose buttons were not found
        // cannot pass on an empty loop.
        QVERIFY(letters.size() >= 2);
    }

    // Each row pairs a window with the line it must write to HelpModuleItem.ini when help is asked
    // for.
    void helpKeyOpensHelp_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("marker");
        QTest::newRow("order form") << "OrderForm"
                                    << "** Order Form **";
        QTest::newRow("receiving") << "ReceiveToolStock"
                                   << "** Receive Tool Stock **";
        QTest::newRow("suppliers") << "SupplierDetail"
                                   << "** Supplier Detail **";
    }
    void helpKeyOpensHelp() {
        QFETCH(QString, window);
        QFETCH(QString, marker);
        QWidget* shown = f->show(window);
        // F1 goes to the widget holding focus. When nothing inside has focus yet, it goes to the
        // window itself.
        QWidget* focused = shown->focusWidget() ? shown->focusWidget() : shown;
        QTest::keyClick(focused, Qt::Key_F1);
        // The marker is stored with a CRLF ending and compared as UTF-8 bytes.
        QCOMPARE(f->folder.read("HelpModuleItem.ini"), (marker + "\r\n").toUtf8());
    }

    // Esc is the close box: the window closes, storing what it holds, and stays when that fails.
    void escapeCloses_data() {
        // Each row names a window and a control to hold focus. Esc is therefore tried from line
        // edits and from a list.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("field");
        QTest::newRow("order form") << "OrderForm"
                                    << "txtCommentx";
        QTest::newRow("receiving") << "ReceiveToolStock"
                                   << "txtQuantityx";
        QTest::newRow("tool stock") << "ToolStock"
                                    << "lstStock";
    }
    void escapeCloses() {
        QFETCH(QString, window);
        QFETCH(QString, field);
        // QPointer becomes null if closing deletes the window, so the check below accepts either a
        // deleted window or a hidden one.
        QPointer<QWidget> shown = f->show(window);
        auto* focused = control<QWidget>(shown, qPrintable(field));
        // A disabled control cannot take focus, and the key would then land somewhere else.
        QVERIFY(focused->isEnabled());
        focused->setFocus();
        QTest::keyClick(focused, Qt::Key_Escape);
        // QTRY_VERIFY keeps processing events until the condition holds, which allows for a close
        // that completes after the key event has returned.
        QTRY_VERIFY(shown.isNull() || !shown->isVisible());
    }

    void escapeKeepsAWindowWhoseEditsCannotBeStored() {
        f->addTool("T3", "Reamer", 1, 1, 0);
        QPointer<QWidget> shown = f->show("ToolStock");
        // Choosing T3 loads a record into the window, so there is something to edit and store.
        f->choose(shown, "lstStock", "T3");
        auto* quantity = control<QLineEdit>(shown, "txtQuantity");
        quantity->setFocus();
        quantity->selectAll();
        // selectAll followed by typing replaces the quantity with 7, leaving an unsaved edit for
        // Esc to store.
        QTest::keyClicks(quantity, "7");
        // Another program takes the record away: storing the edit fails, and the window stays.
        f->exec(perEngine(f->databasePath,
                          "CREATE TRIGGER keep_tools BEFORE UPDATE ON \"Tools\" BEGIN SELECT RAISE(ABORT, 'kept'); END",
                          "CREATE FUNCTION keep_tools() RETURNS trigger LANGUAGE plpgsql AS "
                          "$$ BEGIN RAISE EXCEPTION 'kept'; END $$; "
                          "CREATE TRIGGER keep_tools BEFORE UPDATE ON \"Tools\" "
                          "FOR EACH ROW EXECUTE FUNCTION keep_tools()"));
        QTest::keyClick(quantity, Qt::Key_Escape);
        QVERIFY(!shown.isNull());
        QVERIFY(shown->isVisible());
        // The failed store is reported to the user as a message.
        QVERIFY(!f->messages().isEmpty());
    }
};

QTEST_MAIN(TestKeyboard)
#include "TestKeyboard.moc"
