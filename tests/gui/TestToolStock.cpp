/*
 * Tests the Tool Stock window, which lists tools and tool ID formats, shows the chosen records in
 * its fields, and adds, finds and deletes tools. Helpers in the unnamed namespace read controls by
 * object name and join their texts into one string that each test compares. seed() stores two
 * formats and three tools in a known order, and open() shows the window through the program's
 * window manager and waits until it is active. Each slot builds its own WindowFixture, and the
 * message-box double records every question asked, so message counts show whether the window asked
 * or reported anything.
 */
#include "support/WindowFixture.h"

#include "app/HelpLabel.h"
#include "db/ListOrder.h"
#include "db/TableCursor.h"
#include "stock/IDFormats.h"
#include "stock/ToolStock.h"

#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

// What the tool fields show, joined by "|".
QString toolShown(QWidget* window) {
    // The order is ID, description (Text1), unit value, quantity and allocated quantity, so "||||"
    // means all five are empty.
    QStringList texts;
    for (const char* name : {"txtToolID", "Text1", "txtUnitValue", "txtQuantity", "txtAllocatedQty"})
        texts.append(control<QLineEdit>(window, name)->text());
    return texts.join(u'|');
}

// The template block: format description, template and new tool ID, joined by "|".
QString formatShown(QWidget* window) {
    // The description lists the format's field names, each followed by " , ". The template follows
    // each part with one space, as in "DRILL 00.00 HSS ". With no format shown, the three empty
    // parts give " ,  ,  , " and three spaces.
    return control<QLabel>(window, "lblFormatDescription")->text() + u'|' +
           control<QLineEdit>(window, "txtToolIDFormat")->text() + u'|' +
           control<QLineEdit>(window, "txtNewToolID")->text();
}

const auto entries = WindowFixture::entries;

// The selection model can differ from the record shown, after Add/Find has moved to another tool.
QStringList selectedEntries(QWidget* window, const char* listName) {
    QStringList texts;
    auto* list = control<QListView>(window, listName);
    for (const QModelIndex& index : list->selectionModel()->selectedIndexes())
        texts.append(index.data().toString());
    return texts;
}

const auto choose = WindowFixture::choose;

void click(QWidget* window, const char* buttonName) {
    QTest::mouseClick(control<QPushButton>(window, buttonName), Qt::LeftButton);
}

// Counts stored tools straight from the table, independent of what the list shows.
const QString toolCount = QStringLiteral("SELECT COUNT(*) FROM \"Tools\"");

// Used as an int in the addFind data rows: Added stores a new tool, Refused shows the format
// message, and Found shows a tool already stored.
enum Outcome { Added, Refused, Found };

} // namespace

class TestToolStock : public QObject {
    Q_OBJECT

    // Formats and tools in the order they were stored; the first of each is shown after activation.
    static void seed(const WindowFixture& fixture) {
        // DRILL's pattern has a decimal point and TAP's does not. The tools are stored as ID,
        // description, unit value, quantity and allocated quantity: TAP M6 HSS shows as "TAP M6
        // HSS|Tap|3.5|4|1".
        fixture.addFormat(QStringLiteral("DRILL"), QStringLiteral("00.00"), QStringLiteral("HSS"),
                          {"ID Family", "Diameter", "Material"});
        fixture.addFormat(QStringLiteral("TAP"), QStringLiteral("M6"), QString(), {"ID Family", "Thread"});
        fixture.addTool(QStringLiteral("TAP M6 HSS"), QStringLiteral("Tap"), 3.5, 4, 1);
        fixture.addTool(QStringLiteral("DRILL 12.50 HSS"), QStringLiteral("Jobber drill"), 2.5, 10, 0);
        fixture.addTool(QStringLiteral("DRILL 06.00 HSS"), QStringLiteral("Stub drill"), 1.25, 7, 2);
    }

    // Waiting for activation matters because the window fills its lists when it is activated.
    // qFatal ends the run if that never happens.
    static ToolStock* open(WindowFixture& fixture) {
        ToolStock* window = fixture.folder.context().windows().show<ToolStock>();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            qFatal("the Tool Stock window did not become active");
        return window;
    }

private Q_SLOTS:
    void windowAndControls() {
        WindowFixture fixture;
        ToolStock* window = open(fixture);
        QCOMPARE(window->windowTitle(), QStringLiteral("Tool Stock"));
        QCOMPARE(control<TableCursor>(window, "datTools")->recordSource(), QStringLiteral("Tools"));
        QCOMPARE(control<TableCursor>(window, "datIDFormats")->recordSource(), QStringLiteral("IDFormat"));
        QVERIFY(!control<QLineEdit>(window, "txtToolID")->isEnabled());
        auto* templateField = control<QLineEdit>(window, "txtToolIDFormat");
        QVERIFY(!templateField->isEnabled());
        // The disabled template field's background matches the menu window colour.
        QCOMPARE(templateField->palette().color(QPalette::Disabled, QPalette::Base),
                 QApplication::palette("QMenu").color(QPalette::Window));
        for (const char* name : {"txtToolIDFormat", "txtNewToolID"}) {
            const QFont font = control<QLineEdit>(window, name)->font();
            // Both the template and new-ID fields use a 9.75 point fixed-pitch font, so the
            // template and the typed ID line up character by character.
            QCOMPARE(font.pointSizeF(), 9.75);
            QVERIFY2(QFontInfo(font).fixedPitch(), qPrintable(QFontInfo(font).family()));
        }
        for (const char* name : {"lstStock", "lstIDFormats"})
            QVERIFY(control<QListView>(window, name)->uniformItemSizes());
        // The tooltip text is compared exactly as the window sets it.
        QCOMPARE(control<QListView>(window, "lstIDFormats")->toolTip(), QStringLiteral("Standad ID Format ID's"));

        QTest::mouseClick(control<HelpLabel>(window, "Help"), Qt::LeftButton);
        QCOMPARE(fixture.folder.read(QStringLiteral("HelpModuleItem.ini")), QByteArray("** Tool Stock **\r\n"));
    }

    void activationListsAndShowsFirstRecords() {
        WindowFixture fixture;
        seed(fixture);
        WindowManager& windows = fixture.folder.context().windows();
        ToolStock* window = open(fixture);
        // The tool list is sorted, but the tool shown is the first stored, TAP M6 HSS.
        QCOMPARE(entries(window, "lstStock"), (QStringList{"DRILL 06.00 HSS", "DRILL 12.50 HSS", "TAP M6 HSS"}));
        QCOMPARE(entries(window, "lstIDFormats"), (QStringList{"DRILL", "TAP"}));
        QCOMPARE(toolShown(window), QStringLiteral("TAP M6 HSS|Tap|3.5|4|1"));
        QCOMPARE(formatShown(window), QStringLiteral("ID Family , Diameter , Material , |DRILL 00.00 HSS |DRILL"));

        // The next activation rebuilds both lists and goes back to the first records.
        choose(window, "lstIDFormats", QStringLiteral("TAP"));
        choose(window, "lstStock", QStringLiteral("DRILL 12.50 HSS"));
        // A tool and a format deletion are made outside the window before it is shown again.
        fixture.addTool(QStringLiteral("AAA 1"));
        fixture.exec(QStringLiteral("DELETE FROM \"IDFormat\" WHERE \"FormatID\" = 'DRILL'"));
        // Showing another window and then Tool Stock again makes a fresh activation.
        windows.show<IDFormats>();
        windows.show<ToolStock>();
        QCOMPARE(entries(window, "lstStock"),
                 (QStringList{"AAA 1", "DRILL 06.00 HSS", "DRILL 12.50 HSS", "TAP M6 HSS"}));
        QCOMPARE(entries(window, "lstIDFormats"), QStringList{"TAP"});
        QCOMPARE(toolShown(window), QStringLiteral("TAP M6 HSS|Tap|3.5|4|1"));
        // With DRILL gone, TAP is the first format shown.
        QCOMPARE(formatShown(window), QStringLiteral("ID Family , Thread ,  , |TAP M6  |TAP"));
        QVERIFY(fixture.folder.doubles.messageBox.shown.isEmpty());
    }

    void listsSortWithoutLetterCase() {
        WindowFixture fixture;
        for (const char* format : {"TAP", "drill", "Reamer"})
            fixture.addFormat(QString::fromLatin1(format));
        for (const char* tool : {"TAP M6", "drill 10", "Reamer 8"})
            fixture.addTool(QString::fromLatin1(tool));
        ToolStock* window = open(fixture);
        // Case is ignored: "drill" comes before "Reamer", which comes before "TAP".
        QCOMPARE(entries(window, "lstIDFormats"), (QStringList{"drill", "Reamer", "TAP"}));
        QCOMPARE(entries(window, "lstStock"), (QStringList{"drill 10", "Reamer 8", "TAP M6"}));

        // Tools added by Add Find take their places in the same order.
        control<QLineEdit>(window, "txtNewToolID")->setText(QStringLiteral("TAP a1"));
        click(window, "cmdAddFind");
        // A tool added before the selected entry is the tool shown; the entry stays selected.
        choose(window, "lstStock", QStringLiteral("TAP M6"));
        choose(window, "lstIDFormats", QStringLiteral("drill"));
        control<QLineEdit>(window, "txtNewToolID")->setText(QStringLiteral("drill 9"));
        click(window, "cmdAddFind");
        QCOMPARE(control<QLineEdit>(window, "txtToolID")->text(), QStringLiteral("drill 9"));
        QCOMPARE(selectedEntries(window, "lstStock"), QStringList{"TAP M6"});
        QVERIFY(fixture.folder.doubles.messageBox.shown.isEmpty());
        // Characters are compared one by one, not as numbers: "drill 10" comes before "drill 9"
        // because '1' sorts before '9'. "TAP a1" comes before "TAP M6" because 'a' and 'M' are
        // compared without case.
        const QStringList expected{"drill 10", "drill 9", "Reamer 8", "TAP a1", "TAP M6"};
        QCOMPARE(entries(window, "lstStock"), expected);
        // The next activation lists them alike.
        fixture.reactivate(window);
        QCOMPARE(entries(window, "lstStock"), expected);
    }

    // A tool ID typed for Add/Find stays as typed across activations (and so across Reload, which reads
    // as an activation does); untouched, the field shows the chosen format's ID.
    void typedAddFindTextKept() {
        WindowFixture fixture;
        seed(fixture);
        ToolStock* window = open(fixture);
        auto* typed = control<QLineEdit>(window, "txtNewToolID");
        // Untouched, the field holds the first format's ID.
        QCOMPARE(typed->text(), QStringLiteral("DRILL"));
        typed->setFocus();
        // Moves the caret to the end without selecting, so the typed keys append " 12".
        typed->end(false);
        QTest::keyClicks(typed, " 12");
        fixture.reactivate(window);
        QCOMPARE(typed->text(), QStringLiteral("DRILL 12"));
        fixture.reactivate(window);
        QCOMPARE(typed->text(), QStringLiteral("DRILL 12"));
        // Picking a tool puts its ID there.
        choose(window, "lstStock", QStringLiteral("TAP M6 HSS"));
        QCOMPARE(typed->text(), QStringLiteral("TAP M6 HSS"));
    }

    void emptyTables() {
        WindowFixture fixture;
        ToolStock* window = open(fixture);
        QVERIFY(entries(window, "lstStock").isEmpty());
        QVERIFY(entries(window, "lstIDFormats").isEmpty());
        QCOMPARE(toolShown(window), QStringLiteral("||||"));
        // No format: three empty description slots, a template of three spaces, and an empty new
        // ID.
        QCOMPARE(formatShown(window), QStringLiteral(" ,  ,  , |   |"));
        // With no tool shown, the figure fields are disabled.
        QVERIFY(!control<QLineEdit>(window, "txtQuantity")->isEnabled());

        // Delete with no tool shown asks nothing; with no format any non-empty ID is taken.
        click(window, "cmdDelete");
        control<QLineEdit>(window, "txtNewToolID")->setText(QStringLiteral("odd id"));
        click(window, "cmdAddFind");
        QVERIFY(fixture.folder.doubles.messageBox.shown.isEmpty());
        // The ID is stored exactly as typed, with no format to check it against.
        QCOMPARE(fixture.rows(QStringLiteral("SELECT \"PartRef\" FROM \"Tools\"")), QStringList{"odd id"});
        QCOMPARE(entries(window, "lstStock"), QStringList{"odd id"});
        QCOMPARE(toolShown(window), QStringLiteral("odd id||||"));
        QVERIFY(control<QLineEdit>(window, "txtQuantity")->isEnabled());

        // An empty new tool ID does nothing.
        control<QLineEdit>(window, "txtNewToolID")->clear();
        click(window, "cmdAddFind");
        // The count is still one, so clicking with an empty ID added no row.
        QCOMPARE(fixture.rows(toolCount), QStringList{"1"});
    }

    void pickFormatAndTool() {
        WindowFixture fixture;
        seed(fixture);
        ToolStock* window = open(fixture);

        choose(window, "lstIDFormats", QStringLiteral("TAP"));
        QCOMPARE(formatShown(window), QStringLiteral("ID Family , Thread ,  , |TAP M6  |TAP"));
        choose(window, "lstStock", QStringLiteral("DRILL 12.50 HSS"));
        QCOMPARE(toolShown(window), QStringLiteral("DRILL 12.50 HSS|Jobber drill|2.5|10|0"));
        QCOMPARE(control<QLineEdit>(window, "txtNewToolID")->text(), QStringLiteral("DRILL 12.50 HSS"));
        // Picking a tool changes the new-ID field but not the format shown.
        QCOMPARE(control<QLineEdit>(window, "txtToolIDFormat")->text(), QStringLiteral("TAP M6  "));

        // Arrow keys choose too.
        QTest::keyClick(control<QListView>(window, "lstStock"), Qt::Key_Down);
        QCOMPARE(toolShown(window), QStringLiteral("TAP M6 HSS|Tap|3.5|4|1"));
        QTest::keyClick(control<QListView>(window, "lstIDFormats"), Qt::Key_Up);
        QCOMPARE(formatShown(window), QStringLiteral("ID Family , Diameter , Material , |DRILL 00.00 HSS |DRILL"));

        // After Add Find moved to another tool, a click on the selected entry shows its tool again.
        control<QLineEdit>(window, "txtNewToolID")->setText(QStringLiteral("DRILL 06.00 HSS"));
        // Add/Find shows DRILL 06.00 HSS while TAP M6 HSS stays selected, so choosing the selected
        // entry must still show its tool.
        click(window, "cmdAddFind");
        QCOMPARE(control<QLineEdit>(window, "txtToolID")->text(), QStringLiteral("DRILL 06.00 HSS"));
        choose(window, "lstStock", QStringLiteral("TAP M6 HSS"));
        QCOMPARE(control<QLineEdit>(window, "txtToolID")->text(), QStringLiteral("TAP M6 HSS"));
        QVERIFY(fixture.folder.doubles.messageBox.shown.isEmpty());
    }

    void addFind_data() {
        // Each row picks a format, types an ID and clicks Add/Find, then names the outcome
        // expected. An ID already stored is found whatever the picked format's rule says; a new ID
        // is checked against the picked format.
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("newToolId");
        QTest::addColumn<int>("outcome");
        QTest::newRow("passes") << "DRILL"
                                << "DRILL 10.00 HSS" << int(Added);
        QTest::newRow("point misplaced") << "DRILL"
                                         << "DRILL 6.50" << int(Refused);
        QTest::newRow("no point") << "DRILL"
                                  << "DRILL 1250" << int(Refused);
        QTest::newRow("letter case") << "DRILL"
                                     << "Drill 12.50" << int(Refused);
        QTest::newRow("space not checked") << "DRILL"
                                           << "DRILLX12.50" << int(Added);
        QTest::newRow("trailing space kept") << "DRILL"
                                             << "DRILL 10.00 " << int(Added);
        QTest::newRow("existing tool") << "DRILL"
                                       << "DRILL 12.50 HSS" << int(Found);
        QTest::newRow("existing tool that breaks the rule") << "TAP"
                                                            << "DRILL 06.00 HSS" << int(Found);
        QTest::newRow("checked against the picked format") << "TAP"
                                                           << "DRILL 10.00 HSS" << int(Refused);
        QTest::newRow("bare family name, pattern without point") << "TAP"
                                                                 << "TAP" << int(Added);
        QTest::newRow("bare family name, pattern with point") << "DRILL"
                                                              << "DRILL" << int(Refused);
    }
    void addFind() {
        QFETCH(QString, format);
        QFETCH(QString, newToolId);
        QFETCH(int, outcome);
        WindowFixture fixture;
        seed(fixture);
        ToolStock* window = open(fixture);
        const QStringList listBefore = entries(window, "lstStock");
        choose(window, "lstIDFormats", format);
        control<QLineEdit>(window, "txtNewToolID")->setText(newToolId);
        click(window, "cmdAddFind");

        FakeMessageBox& messages = fixture.folder.doubles.messageBox;
        if (outcome == Refused) {
            // A refused ID gets one untitled Ok message. Nothing is stored, the list is unchanged,
            // and the typed text stays for correction.
            QCOMPARE(messages.texts(), QStringList{"Invalid ID Number format"});
            QCOMPARE(messages.shown[0].title, QString());
            QCOMPARE(messages.shown[0].buttons, MessageButtons::Ok);
            QCOMPARE(messages.shown[0].icon, MessageIcon::None);
            QCOMPARE(fixture.rows(toolCount), QStringList{"3"});
            QCOMPARE(entries(window, "lstStock"), listBefore);
            QCOMPARE(control<QLineEdit>(window, "txtNewToolID")->text(), newToolId);
            return;
        }
        QVERIFY(messages.shown.isEmpty());
        QCOMPARE(control<QLineEdit>(window, "txtToolID")->text(), newToolId);
        // rows() joins each row's columns with "|", the same shape toolShown() uses.
        const QStringList stored =
            fixture.rows(QStringLiteral("SELECT \"PartRef\", \"Description\", \"CostEach\", \"Quantity\", "
                                        "\"AllocatedQty\" FROM \"Tools\" ORDER BY rowid"));
        if (outcome == Found) {
            QCOMPARE(stored.size(), 3);
            QCOMPARE(entries(window, "lstStock"), listBefore);
            return;
        }
        QCOMPARE(stored.size(), 4);
        // A new tool stores only its ID, and its four figure columns read as empty.
        QCOMPARE(stored.last(), newToolId + QStringLiteral("||||"));
        QCOMPARE(toolShown(window), newToolId + QStringLiteral("||||"));
        QCOMPARE(entries(window, "lstStock").count(newToolId), 1);
        QStringList sorted = entries(window, "lstStock");
        // The list must match ListOrder's sort, so the new tool went to its sorted place and not
        // to the end.
        ListOrder::sort(sorted);
        QCOMPARE(entries(window, "lstStock"), sorted);

        // The same ID again finds the new tool and adds nothing.
        click(window, "cmdAddFind");
        QCOMPARE(fixture.rows(toolCount), QStringList{"4"});
        QCOMPARE(entries(window, "lstStock").count(newToolId), 1);
        QCOMPARE(control<QLineEdit>(window, "txtToolID")->text(), newToolId);
    }

    void newToolFiguresStoredWhenMovingOn() {
        WindowFixture fixture;
        seed(fixture);
        ToolStock* window = open(fixture);
        control<QLineEdit>(window, "txtNewToolID")->setText(QStringLiteral("DRILL 10.00 HSS"));
        click(window, "cmdAddFind");
        control<QLineEdit>(window, "Text1")->setText(QStringLiteral("Long series, 10 mm"));
        control<QLineEdit>(window, "txtUnitValue")->setText(QStringLiteral("4.75"));
        control<QLineEdit>(window, "txtQuantity")->setText(QStringLiteral("12"));
        control<QLineEdit>(window, "txtAllocatedQty")->setText(QStringLiteral("0"));
        // Moving to another tool stores the figures typed for the new one.
        choose(window, "lstStock", QStringLiteral("TAP M6 HSS"));
        QCOMPARE(fixture.rows(QStringLiteral(
                     "SELECT \"Description\", \"CostEach\", \"Quantity\", \"AllocatedQty\" FROM \"Tools\" "
                     "WHERE \"PartRef\" = 'DRILL 10.00 HSS'")),
                 QStringList{"Long series, 10 mm|4.75|12|0"});

        // Closing stores what is pending too.
        control<QLineEdit>(window, "Text1")->setText(QStringLiteral("Tap, M6"));
        QVERIFY(window->close());
        QCOMPARE(fixture.rows(QStringLiteral("SELECT \"Description\" FROM \"Tools\" WHERE \"PartRef\" = 'TAP M6 HSS'")),
                 QStringList{"Tap, M6"});
    }

    // A quantity typed against what was shown is not stored over another storekeeper's change meanwhile:
    // the message names the tool, and the fields show the figures the file holds now.
    void typedFigureKeepsAnotherProgramsChange() {
        WindowFixture fixture;
        seed(fixture);
        ToolStock* window = open(fixture);
        choose(window, "lstStock", QStringLiteral("DRILL 12.50 HSS"));
        // The window showed 10 and the user typed 13.
        control<QLineEdit>(window, "txtQuantity")->setText(QStringLiteral("13"));
        // Meanwhile another program adds 5 to the stored 10, giving 15.
        fixture.exec(QStringLiteral(
            "UPDATE \"Tools\" SET \"Quantity\" = \"Quantity\" + 5 WHERE \"PartRef\" = 'DRILL 12.50 HSS'"));
        // Moving on tries to store 13. The stored 15 must survive, and the window stays on the
        // tool showing 15.
        choose(window, "lstStock", QStringLiteral("TAP M6 HSS"));

        QVERIFY(!fixture.messages().isEmpty());
        QVERIFY2(fixture.messages().first().contains(QStringLiteral("\"DRILL 12.50 HSS\"")) &&
                     fixture.messages().first().contains(QStringLiteral("another program")),
                 qPrintable(fixture.messages().join(u'\n')));
        QCOMPARE(
            fixture.rows(QStringLiteral("SELECT \"Quantity\" FROM \"Tools\" WHERE \"PartRef\" = 'DRILL 12.50 HSS'")),
            QStringList{"15"});
        QCOMPARE(control<QLineEdit>(window, "txtToolID")->text(), QStringLiteral("DRILL 12.50 HSS"));
        QCOMPARE(control<QLineEdit>(window, "txtQuantity")->text(), QStringLiteral("15"));
    }

    void deleteToolReachedThroughAddFind() {
        WindowFixture fixture;
        seed(fixture);
        ToolStock* window = open(fixture);
        // TAP M6 HSS is selected, and Add/Find then shows DRILL 06.00 HSS.
        choose(window, "lstStock", QStringLiteral("TAP M6 HSS"));
        control<QLineEdit>(window, "txtNewToolID")->setText(QStringLiteral("DRILL 06.00 HSS"));
        click(window, "cmdAddFind");
        QCOMPARE(control<QLineEdit>(window, "txtToolID")->text(), QStringLiteral("DRILL 06.00 HSS"));

        // Delete removes the tool shown, DRILL 06.00 HSS, not the selected TAP M6 HSS.
        click(window, "cmdDelete");
        QCOMPARE(fixture.folder.doubles.messageBox.texts(), QStringList{"Do you really want to Delete this Record"});
        QCOMPARE(fixture.folder.doubles.messageBox.shown[0].title, QStringLiteral("Delete Record"));
        QCOMPARE(fixture.folder.doubles.messageBox.shown[0].buttons, MessageButtons::OkCancel);
        QCOMPARE(fixture.rows(QStringLiteral("SELECT \"PartRef\" FROM \"Tools\" ORDER BY rowid")),
                 (QStringList{"TAP M6 HSS", "DRILL 12.50 HSS"}));
        QCOMPARE(entries(window, "lstStock"), (QStringList{"DRILL 12.50 HSS", "TAP M6 HSS"}));
        QCOMPARE(selectedEntries(window, "lstStock"), QStringList{"TAP M6 HSS"});
        // The first record after a delete follows the index that Add Find chose.
        QCOMPARE(toolShown(window), QStringLiteral("DRILL 12.50 HSS|Jobber drill|2.5|10|0"));
    }

    void deleteCancelledThenEveryTool() {
        WindowFixture fixture;
        seed(fixture);
        ToolStock* window = open(fixture);
        // Only the first question is answered Cancel.
        fixture.folder.doubles.messageBox.setNextAnswers({MessageAnswer::Cancel});
        click(window, "cmdDelete");
        QCOMPARE(fixture.rows(toolCount), QStringList{"3"});
        QCOMPARE(entries(window, "lstStock").size(), 3);
        QCOMPARE(toolShown(window), QStringLiteral("TAP M6 HSS|Tap|3.5|4|1"));

        // All three tools go, so each later question is taken as confirmed.
        for (int i = 0; i < 3; ++i)
            click(window, "cmdDelete");
        QCOMPARE(fixture.rows(toolCount), QStringList{"0"});
        QVERIFY(entries(window, "lstStock").isEmpty());
        QCOMPARE(toolShown(window), QStringLiteral("||||"));
        QVERIFY(!control<QLineEdit>(window, "Text1")->isEnabled());
        click(window, "cmdDelete");
        // One cancelled and three confirmed questions: the fifth Delete, with no tool shown, asks
        // nothing.
        QCOMPARE(fixture.folder.doubles.messageBox.shown.size(), 4);
    }

    void numericEntryCheck_data() {
        // Each row names the field, the text typed, whether Tab or a click on Text1 leaves the
        // field, and the text the field must keep. A kept value that differs from the typed text
        // means it was rejected and replaced by zero.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byTab");
        QTest::addColumn<QString>("kept");
        QTest::newRow("emptied quantity, Tab") << "txtQuantity"
                                               << "" << true << "0";
        QTest::newRow("emptied quantity, click") << "txtQuantity"
                                                 << "" << false << "0";
        QTest::newRow("letters in unit value") << "txtUnitValue"
                                               << "abc" << true << "0";
        // The thousands separator is not accepted, so "1,250" becomes 0.
        QTest::newRow("thousands separator") << "txtUnitValue"
                                             << "1,250" << false << "0";
        QTest::newRow("allocated, blank") << "txtAllocatedQty"
                                          << "  " << true << "0";
        QTest::newRow("allocated, fraction") << "txtAllocatedQty"
                                             << "2.5" << true << "2.5";
        QTest::newRow("negative quantity") << "txtQuantity"
                                           << "-3" << false << "-3";
    }
    void numericEntryCheck() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, byTab);
        QFETCH(QString, kept);
        WindowFixture fixture;
        seed(fixture);
        ToolStock* window = open(fixture);
        auto* edit = control<QLineEdit>(window, qPrintable(field));
        // The mouse reason puts focus in the field as a click would.
        edit->setFocus(Qt::MouseFocusReason);
        QVERIFY(edit->hasFocus());
        // Selecting everything and pressing Delete clears the field before typing, the way a user
        // would.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, typed);
        if (byTab)
            QTest::keyClick(edit, Qt::Key_Tab);
        else
            QTest::mouseClick(control<QLineEdit>(window, "Text1"), Qt::LeftButton);
        QVERIFY(!edit->hasFocus());

        QCOMPARE(edit->text(), kept);
        FakeMessageBox& messages = fixture.folder.doubles.messageBox;
        // Accepted text gets no message; rejected text gets one untitled Ok message.
        if (kept == typed) {
            QVERIFY(messages.shown.isEmpty());
        } else {
            QCOMPARE(messages.texts(), QStringList{"Non Numeric data entered Zero Used"});
            QCOMPARE(messages.shown[0].title, QString());
            QCOMPARE(messages.shown[0].buttons, MessageButtons::Ok);
        }
        // What the field kept is what is stored.
        choose(window, "lstStock", QStringLiteral("DRILL 12.50 HSS"));
        const char* column = field == "txtQuantity"    ? "Quantity"
                             : field == "txtUnitValue" ? "CostEach"
                                                       : "AllocatedQty";
        QCOMPARE(
            fixture.rows(QStringLiteral("SELECT \"%1\" FROM \"Tools\" WHERE \"PartRef\" = 'TAP M6 HSS'").arg(column)),
            QStringList{kept});
    }

    void closingWhileANumberFieldHoldsText() {
        WindowFixture fixture;
        seed(fixture);
        ToolStock* window = open(fixture);
        // Text typed into a number field is checked on close, and zero is stored in its place.
        WindowFixture::type(window, "txtQuantity", QStringLiteral("twelve"));
        QVERIFY(window->close());
        QCOMPARE(fixture.messages(), QStringList{"Non Numeric data entered Zero Used"});
        QCOMPARE(fixture.rows(QStringLiteral("SELECT \"Quantity\" FROM \"Tools\" WHERE \"PartRef\" = 'TAP M6 HSS'")),
                 QStringList{"0"});
    }

    // Only moving to another control of the window leaves a field: a message box or another window taking
    // the focus does not, and closing checks only what the user changed.
    void focusTakenByOthersIsNotLeaving() {
        WindowFixture fixture;
        // Only a description is given, so both number fields start empty.
        fixture.addTool(QStringLiteral("BLANK 1"), QStringLiteral("No figures yet"));
        fixture.doubles().messageBox.takesFocus = true;
        ToolStock* window = open(fixture);
        auto* quantity = control<QLineEdit>(window, "txtQuantity");
        auto* allocated = control<QLineEdit>(window, "txtAllocatedQty");
        quantity->setFocus(Qt::MouseFocusReason);
        // Leaving the empty quantity by Tab replaces it with 0 and reports it. The message box
        // then takes the focus, which must not count as leaving the allocated quantity field.
        QTest::keyClick(quantity, Qt::Key_Tab);
        QVERIFY(allocated->hasFocus());
        QCOMPARE(fixture.messages(), QStringList{"Non Numeric data entered Zero Used"});
        QCOMPARE(quantity->text(), QStringLiteral("0"));
        // The allocated quantity stays empty: it was entered but never left by moving within the
        // window.
        QCOMPARE(allocated->text(), QString());

        // Another window takes the focus while the caret stands in the empty field, and comes back.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        fixture.activate(window);
        QVERIFY(allocated->hasFocus());
        // Losing focus to another window and regaining it asks nothing.
        QCOMPARE(fixture.messages().size(), 1);

        // Closing with the caret in the untouched empty field stores nothing into it.
        QVERIFY(window->close());
        QCOMPARE(fixture.messages().size(), 1);
        // "0|1" means the quantity was stored as 0 while the allocated quantity is still NULL.
        QCOMPARE(fixture.rows(QStringLiteral("SELECT \"Quantity\", \"AllocatedQty\" IS NULL FROM \"Tools\"")),
                 QStringList{"0|1"});
    }

    void entriesDeletedByAnotherWindow() {
        WindowFixture fixture;
        seed(fixture);
        ToolStock* window = open(fixture);
        // A tool and a format are deleted outside the window while it still lists them.
        fixture.exec(QStringLiteral("DELETE FROM \"Tools\" WHERE \"PartRef\" = 'DRILL 06.00 HSS'"));
        fixture.exec(QStringLiteral("DELETE FROM \"IDFormat\" WHERE \"FormatID\" = 'TAP'"));

        choose(window, "lstStock", QStringLiteral("DRILL 06.00 HSS"));
        // Choosing the vanished tool blanks the tool fields, and one message names the tool.
        QCOMPARE(toolShown(window), QStringLiteral("||||"));
        QCOMPARE(fixture.folder.doubles.messageBox.shown.size(), 1);
        QVERIFY(fixture.folder.doubles.messageBox.texts()[0].contains(QStringLiteral("\"DRILL 06.00 HSS\"")));
        // Delete has nothing to delete.
        click(window, "cmdDelete");
        QCOMPARE(fixture.folder.doubles.messageBox.shown.size(), 1);

        choose(window, "lstIDFormats", QStringLiteral("TAP"));
        // Choosing the vanished format blanks the template block, and a second message names the
        // format.
        QCOMPARE(formatShown(window), QStringLiteral(" ,  ,  , |   |"));
        QCOMPARE(fixture.folder.doubles.messageBox.shown.size(), 2);
        QVERIFY(fixture.folder.doubles.messageBox.texts()[1].contains(QStringLiteral("\"TAP\"")));
        // Only the deleted tool is gone; the remaining two are still stored.
        QCOMPARE(fixture.rows(toolCount), QStringList{"2"});
    }

    void dataErrorOfIdFormatsShowsWhereTheCursorStands() {
        WindowFixture fixture;
        seed(fixture);
        ToolStock* window = open(fixture);
        auto* idFormats = control<TableCursor>(window, "datIDFormats");
        // The cursor moves from DRILL to TAP, the second format.
        QVERIFY(idFormats->moveNext().ok());
        bool stillReports = true;
        // The window's handling of a data error raised on the cursor must leave the cursor's
        // reporting on.
        idFormats->raiseDataError(Status::failure(QStringLiteral("engine error")), &stillReports);
        QVERIFY(stillReports);
        // Template and new tool ID follow the cursor; the description is left as it was.
        QCOMPARE(formatShown(window), QStringLiteral("ID Family , Diameter , Material , |TAP M6  |TAP"));
    }

    void databaseThatCannotBeOpened() {
        WindowFixture fixture;
        seed(fixture);
        // The file holds plain text rather than a database.
        fixture.folder.write(QStringLiteral("Bad.mdb"), QByteArray("this is not a database file at all"));
        fixture.setDatabaseLocation(QStringLiteral("Bad.mdb"));
        WindowManager& windows = fixture.folder.context().windows();
        // The window is shown without open(), which would wait for activation.
        ToolStock* window = windows.show<ToolStock>();

        QCOMPARE(fixture.folder.doubles.messageBox.shown.size(), 1);
        QVERIFY2(fixture.folder.doubles.messageBox.shown[0].text.contains(QStringLiteral("Bad.mdb")),
                 qPrintable(fixture.folder.doubles.messageBox.shown[0].text));
        QVERIFY(entries(window, "lstStock").isEmpty());
        QCOMPARE(toolShown(window), QStringLiteral("||||"));
        for (const char* name : {"cmdAddFind", "cmdDelete"})
            QVERIFY(!control<QPushButton>(window, name)->isEnabled());
        QVERIFY(!control<QListView>(window, "lstStock")->isEnabled());
        // A failed open must not change the file.
        QCOMPARE(fixture.folder.read(QStringLiteral("Bad.mdb")), QByteArray("this is not a database file at all"));

        // Pointing the location back at the fixture's database and reactivating restores the lists
        // and controls.
        fixture.setDatabaseLocation(fixture.databasePath);
        windows.show<IDFormats>();
        windows.show<ToolStock>();
        QCOMPARE(entries(window, "lstStock").size(), 3);
        QVERIFY(control<QPushButton>(window, "cmdAddFind")->isEnabled());
        QVERIFY(control<QListView>(window, "lstStock")->isEnabled());
        // The recovery adds no message.
        QCOMPARE(fixture.folder.doubles.messageBox.shown.size(), 1);
    }
};

QTEST_MAIN(TestToolStock)
#include "TestToolStock.moc"
