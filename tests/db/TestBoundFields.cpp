/*
 * Tests that fields bound to a TableCursor through BoundField show the current record and write
 * edits back, that the NavigationBar's buttons stop at the first and last records, and that a
 * failed move raises dataError before the bar shows a message. Each test seeds Tools through
 * rawExec's own connection and builds a ToolWindow whose cursor is named but not yet refreshed. It
 * then drives the window through the cursor or by clicking the bar's buttons, found by their
 * object names. Messages go to the folder's message box double, so a test counts them and no
 * dialog waits for a user.
 */
#include "DbTestSupport.h"

#include "widgets/BoundField.h"
#include "widgets/NavigationBar.h"
#include "db/Schema.h"
#include "db/TableCursor.h"
#include "support/TestFolder.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Marrowick;
using namespace Marrowick::Testing;
namespace Tools = Schema::Tools;

namespace {

// A small window like the module windows: a navigation bar and two fields bound to Tools.
struct ToolWindow {
    // The cursor is given its file but is not refreshed here, so the bound fields stay empty until
    // a test calls refresh.
    explicit ToolWindow(TestFolder& folder) : cursor(Tools::Table) {
        auto* layout = new QVBoxLayout(&window);
        partRef = new QLineEdit(&window);
        costEach = new QLineEdit(&window);
        bar = new NavigationBar(&window);
        layout->addWidget(partRef);
        layout->addWidget(costEach);
        layout->addWidget(bar);
        bar->setCursor(&cursor, &folder.doubles.messageBox);
        bar->setCaption("Tools");
        cursor.setDatabaseName(folder.storesLocation());
        BoundField::bind(&cursor, {{partRef, Tools::PartRef}, {costEach, Tools::CostEach}});
    }
    // Looks the button up by object name among the bar's children and stops the run with qFatal if
    // there is none, so a renamed button cannot pass as a click that did nothing.
    void click(const char* button) {
        auto* found = bar->findChild<QToolButton*>(QString::fromLatin1(button));
        if (!found)
            qFatal("no button %s", button);
        QTest::mouseClick(found, Qt::LeftButton);
    }

    QWidget window;
    TableCursor cursor;
    QLineEdit* partRef;
    QLineEdit* costEach;
    NavigationBar* bar;
};

} // namespace

class TestBoundFields : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void boundFieldsShowAndEditTheCurrentRecord() {
        TestFolder folder;
        const QString path = folder.storesLocation();
        rawExec(path, {"INSERT INTO \"Tools\" (\"PartRef\", \"CostEach\") VALUES ('A 1', 7)",
                       "INSERT INTO \"Tools\" (\"PartRef\", \"CostEach\") VALUES ('B 2', 2.5)"});
        ToolWindow tools(folder);
        QCOMPARE(tools.partRef->text(), QString()); // not open yet
        QVERIFY(tools.cursor.refresh());
        QCOMPARE(tools.partRef->text(), "A 1");
        QCOMPARE(tools.costEach->text(), "7");
        QVERIFY(!tools.cursor.hasPendingEdits()); // showing a record is no edit

        // The keys are appended to the shown "7", giving "7.5", which the cursor holds as a
        // pending edit.
        QTest::keyClicks(tools.costEach, ".5"); // typed by the user
        QCOMPARE(tools.cursor.text(Tools::CostEach), "7.5");
        // Moving on stores the pending edit: the raw read at the end finds 7.5 in the first row.
        QVERIFY(tools.cursor.moveNext());
        QCOMPARE(tools.partRef->text(), "B 2");
        QCOMPARE(tools.costEach->text(), "2.5");
        // A text set by code counts as an edit too; the move past the last record stores it, and
        // at eof both fields are empty.
        tools.costEach->setText("-3"); // set by code
        QVERIFY(tools.cursor.moveNext());
        QVERIFY(tools.cursor.eof());
        QCOMPARE(tools.partRef->text(), QString());
        QCOMPARE(tools.costEach->text(), QString());
        QCOMPARE(rawLines(path, "SELECT \"CostEach\" FROM \"Tools\" ORDER BY rowid"), QStringList({"7.5", "-3"}));
    }

    void navigationBarStaysAtTheEnds() {
        TestFolder folder;
        rawExec(folder.storesLocation(), {"INSERT INTO \"Tools\" (\"PartRef\") VALUES ('A 1')",
                                          "INSERT INTO \"Tools\" (\"PartRef\") VALUES ('B 2')",
                                          "INSERT INTO \"Tools\" (\"PartRef\") VALUES ('C 3')"});
        ToolWindow tools(folder);
        QVERIFY(tools.cursor.refresh());
        QCOMPARE(tools.bar->findChild<QLabel*>("lblCaption")->text(), "Tools");
        // Previous on the first record stays there instead of going to bof, and Next on the last
        // stays on it; neither move shows a message.
        tools.click("cmdPrevious");
        QCOMPARE(tools.partRef->text(), "A 1");
        tools.click("cmdNext");
        QCOMPARE(tools.partRef->text(), "B 2");
        tools.click("cmdLast");
        QCOMPARE(tools.partRef->text(), "C 3");
        tools.click("cmdNext");
        QCOMPARE(tools.partRef->text(), "C 3");
        QVERIFY(!tools.cursor.eof());
        tools.click("cmdNext");
        QCOMPARE(tools.partRef->text(), "C 3");
        tools.click("cmdFirst");
        QCOMPARE(tools.partRef->text(), "A 1");
        tools.click("cmdPrevious");
        QCOMPARE(tools.partRef->text(), "A 1");
        QVERIFY(!tools.cursor.bof());
        QVERIFY(folder.doubles.messageBox.shown.isEmpty());

        // After a seek that found nothing, next and previous go to the last record.
        tools.cursor.setIndex(Tools::Index);
        // The seek succeeds although no key matches, and Previous then lands on C 3, the last
        // record.
        QVERIFY(tools.cursor.seek("Z 9"));
        tools.click("cmdPrevious");
        QCOMPARE(tools.partRef->text(), "C 3");
    }

    void failedMoveIsRaisedThenShown() {
        TestFolder folder;
        ToolWindow tools(folder);
        // With the cursor pointed at a file that is not there, refresh fails, and so does every
        // later move the bar makes.
        tools.cursor.setDatabaseName(folder.filePath("Missing.mdb"));
        QVERIFY(!tools.cursor.refresh());
        int raised = 0;
        bool handle = false;
        // Each raise is counted; setting stillReports to false marks the error handled, and the
        // bar then shows no message, as the second click checks.
        QObject::connect(&tools.cursor, &TableCursor::dataError, &tools.cursor, [&](int, bool* stillReports) {
            ++raised;
            if (handle)
                *stillReports = false;
        });
        tools.click("cmdNext");
        QCOMPARE(raised, 1);
        QCOMPARE(folder.doubles.messageBox.shown.size(), 1);
        QVERIFY2(folder.doubles.messageBox.shown.at(0).text.contains("table Tools"),
                 qPrintable(folder.doubles.messageBox.shown.at(0).text));
        handle = true;
        tools.click("cmdFirst");
        QCOMPARE(raised, 2);
        QCOMPARE(folder.doubles.messageBox.shown.size(), 1); // handled: not shown
    }
};

QTEST_MAIN(TestBoundFields)
#include "TestBoundFields.moc"
