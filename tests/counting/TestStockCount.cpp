/*
 * Tests the stock count against the stores database; init skips each test through
 * MARROWICK_SKIP_WITHOUT_SERVER. The tests open the Stock Count window from the menu, start a
 * count, and scan tool IDs in both modes. They also type counted figures, post, edit the bin in
 * Tool Stock, print the sheet, export the CSV, and reopen and cancel a count. A WindowFixture
 * supplies the database, the windows and doubles for messages, answers, beeps, the printer and
 * file dialogs. The helpers below drive and read the window's controls by object name.
 */
#include "support/TestServer.h"
#include "support/WindowFixture.h"

#include "app/ToolStoreControlMenu.h"
#include "counting/CountLinesModel.h"
#include "counting/StockCount.h"
#include "counting/StockCounts.h"
#include "db/StoresDatabase.h"
#include "stock/ToolStock.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

// Puts the whole text in the scan field in one step, then presses Return, which is what makes the
// window act on it.
void scan(QWidget* window, const QString& text) {
    // A scanner gives the whole text at once, control characters and all.
    control<QLineEdit>(window, "txtCountScan")->setText(text);
    QTest::keyClick(control<QLineEdit>(window, "txtCountScan"), Qt::Key_Return);
}

// Reads one column of the count grid's model, row by row, as strings; uncounted cells come back
// empty.
QStringList column(QWidget* window, int column) {
    const QAbstractItemModel* model = control<QTableView>(window, "tblCountLines")->model();
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, column).data().toString();
    return texts;
}

QString stateText(QWidget* window) {
    return control<QLabel>(window, "lblCountState")->text();
}

// Adds three tools, two of them with bins. REAMER has no bin, so it sorts ahead of the others when
// a count starts.
void seed(const WindowFixture& fixture) {
    fixture.addTool(QStringLiteral("DRILL 6"), QStringLiteral("Drill 6 mm"), QVariant(), 10, 2);
    fixture.addTool(QStringLiteral("TAP M6"), QStringLiteral("Tap"), QVariant(), 3);
    fixture.addTool(QStringLiteral("REAMER"), QStringLiteral("Reamer"), QVariant(), 1);
    QVERIFY(StockCounts::setBin(fixture.databasePath, QStringLiteral("TAP M6"), QStringLiteral("A-01")).ok());
    QVERIFY(StockCounts::setBin(fixture.databasePath, QStringLiteral("DRILL 6"), QStringLiteral("B-02")).ok());
}

} // namespace

class TestStockCount : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { MARROWICK_SKIP_WITHOUT_SERVER(); }

    // Stock Setup > Stock Count opens the window; Start Count takes the tools, sorted by bin then tool ID,
    // and a scan finds a tool's Counted cell, counts one more of it, or refuses what is no tool of the count.
    void startScanAndPost() {
        WindowFixture fixture;
        seed(fixture);
        ToolStoreControlMenu menu(fixture.context());
        auto* command = control<QAction>(&menu, "mnuStockCount");
        QCOMPARE(command->text(), QStringLiteral("Stock &Count"));
        QVERIFY(control<QMenu>(&menu, "mnuStockSetup")->actions().contains(command));
        QVERIFY(command->isEnabled());
        command->trigger();
        // The command opens the window registered as "StockCount".
        auto* window = qobject_cast<StockCount*>(fixture.windows().find(QStringLiteral("StockCount")));
        QVERIFY(window);
        fixture.activate(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Stock Count"));
        QCOMPARE(stateText(window), QStringLiteral("No stock count is open."));
        QVERIFY(!control<QPushButton>(window, "cmdPostCount")->isEnabled());

        WindowFixture::click(window, "cmdStartCount");
        QVERIFY2(fixture.messages().isEmpty(), qPrintable(fixture.messages().join('\n')));
        // In bin order the empty bin comes first, then A-01, then B-02.
        QCOMPARE(column(window, CountLinesModel::PartRef), (QStringList{"REAMER", "TAP M6", "DRILL 6"}));
        QCOMPARE(column(window, CountLinesModel::Bin), (QStringList{"", "A-01", "B-02"}));
        QCOMPARE(column(window, CountLinesModel::Expected), (QStringList{"1", "3", "10"}));
        QVERIFY(stateText(window).contains(QStringLiteral("0 of 3 lines counted, 0 differ")));
        QVERIFY(!control<QPushButton>(window, "cmdStartCount")->isEnabled());

        // What is no tool ID is refused, as is a tool not in the count, each with a beep. Nothing is counted.
        const int beeps = fixture.doubles().sound.beeps;
        scan(window, QStringLiteral("NOPE"));
        QCOMPARE(fixture.doubles().sound.beeps, beeps + 1);
        QVERIFY(fixture.messages().last().contains(QStringLiteral("\"NOPE\" is not part of the stock count")));
        // A tab inside the scan is refused for its control character; this is the second message
        // below.
        scan(window, QStringLiteral("TAP\tM6"));
        // Three IDs in one scan match no tool, giving the third message.
        scan(window, QStringLiteral("DRILL 6 DRILL 6 DRILL 6"));
        QCOMPARE(fixture.messages().size(), 3);
        QVERIFY(fixture.messages().at(1).contains(QStringLiteral("control characters")));
        QVERIFY(fixture.messages().at(2).contains(QStringLiteral("is not part of the stock count")));
        QCOMPARE(fixture.doubles().sound.beeps, beeps + 3);
        QCOMPARE(fixture.rows(QStringLiteral("SELECT COUNT(*) FROM StockCountLines WHERE Counted IS NOT NULL")),
                 QStringList{"0"});

        // Scan adds one: every Enter counts one more and stores it; the scan field keeps the focus.
        control<QCheckBox>(window, "chkScanAddsOne")->setChecked(true);
        // The lower-case scan still finds DRILL 6. Two scans make Counted 2, which is stored at
        // once.
        scan(window, QStringLiteral("drill 6"));
        scan(window, QStringLiteral("DRILL 6"));
        QCOMPARE(column(window, CountLinesModel::Counted), (QStringList{"", "", "2"}));
        QCOMPARE(fixture.rows(QStringLiteral("SELECT Counted FROM StockCountLines WHERE PartRef = 'DRILL 6'")),
                 QStringList{"2"});
        QCOMPARE(QApplication::focusWidget(), control<QLineEdit>(window, "txtCountScan"));
        QVERIFY(control<QLineEdit>(window, "txtCountScan")->text().isEmpty());

        // Without it, Enter goes to the tool's Counted cell, where the figure is typed.
        control<QCheckBox>(window, "chkScanAddsOne")->setChecked(false);
        scan(window, QStringLiteral("TAP M6"));
        auto* grid = control<QTableView>(window, "tblCountLines");
        // In bin order row 1 is TAP M6, and the current cell is its Counted column.
        QCOMPARE(grid->currentIndex().row(), 1);
        QCOMPARE(grid->currentIndex().column(), int(CountLinesModel::Counted));
        QVERIFY(grid->model()->setData(grid->currentIndex(), QStringLiteral("4")));
        // A figure that is not a number is refused by the model.
        QVERIFY(!grid->model()->setData(grid->model()->index(0, CountLinesModel::Counted), QStringLiteral("lots")));
        // Difference is counted minus expected: TAP M6 gives 4 - 3 = 1 and DRILL 6 gives 2 - 10 =
        // -8. The uncounted reamer shows none.
        QCOMPARE(column(window, CountLinesModel::Difference), (QStringList{"", "1", "-8"}));
        QVERIFY(stateText(window).contains(QStringLiteral("2 of 3 lines counted, 2 differ")));

        // Posting: confirmed, the uncounted reamer left alone.
        fixture.answerMessages({MessageAnswer::Ok, MessageAnswer::No, MessageAnswer::Ok});
        WindowFixture::click(window, "cmdPostCount");
        QVERIFY2(fixture.messages().last().contains(QStringLiteral("2 tool(s) adjusted")),
                 qPrintable(fixture.messages().last()));
        QVERIFY(fixture.messages()
                    .at(fixture.messages().size() - 2)
                    .contains(QStringLiteral("1 line(s) of the count are not counted")));
        // Rows read PartRef|Quantity|AllocatedQty. The counted figures become quantities, DRILL 6
        // keeps its allocation of 2, and the reamer keeps 1.
        QCOMPARE(fixture.rows(QStringLiteral(
                     "SELECT \"PartRef\", \"Quantity\", \"AllocatedQty\" FROM \"Tools\" ORDER BY \"PartRef\"")),
                 (QStringList{"DRILL 6|2|2", "REAMER|1|", "TAP M6|4|"}));
        QCOMPARE(stateText(window), QStringLiteral("No stock count is open."));
        QCOMPARE(grid->model()->rowCount(), 0);
    }

    // Tool Stock shows the tool's bin beside its figures, and stores the bin typed there.
    void binInToolStock() {
        WindowFixture fixture;
        seed(fixture);
        auto* window = fixture.show<ToolStock>();
        auto* bin = control<QLineEdit>(window, "txtBin");
        WindowFixture::choose(window, "lstStock", QStringLiteral("TAP M6"));
        QCOMPARE(bin->text(), QStringLiteral("A-01"));
        // Typing a bin and pressing Return stores it; choosing another tool and coming back shows
        // the stored bin again.
        WindowFixture::type(window, "txtBin", QStringLiteral("C-07"));
        QTest::keyClick(bin, Qt::Key_Return);
        QCOMPARE(*StockCounts::binOf(fixture.databasePath, QStringLiteral("TAP M6")), QStringLiteral("C-07"));
        WindowFixture::choose(window, "lstStock", QStringLiteral("REAMER"));
        // A tool without a bin shows an empty field.
        QCOMPARE(bin->text(), QString());
        WindowFixture::choose(window, "lstStock", QStringLiteral("TAP M6"));
        QCOMPARE(bin->text(), QStringLiteral("C-07"));
        QVERIFY(fixture.messages().isEmpty());
    }

    // The sheet is printed blind, by bin; the lines export; a count left open is shown again by a new window.
    void sheetExportAndReopening() {
        WindowFixture fixture;
        seed(fixture);
        auto* window = fixture.show<StockCount>();
        // The filter "a-" with Bin chosen keeps tools whose bin starts with it regardless of case,
        // which leaves TAP M6 in A-01.
        WindowFixture::type(window, "txtCountFilter", QStringLiteral("a-"));
        control<QRadioButton>(window, "optFilterBin")->setChecked(true);
        WindowFixture::click(window, "cmdStartCount");
        QCOMPARE(column(window, CountLinesModel::PartRef), QStringList{"TAP M6"});

        WindowFixture::click(window, "cmdPrintSheet");
        const QList<RecordingPrinter::Line>& printed = fixture.doubles().printer.lines;
        QStringList texts;
        for (const RecordingPrinter::Line& line : printed)
            texts << line.text;
        // One document is printed, a single page for the single line.
        QCOMPARE(fixture.doubles().printer.documentsEnded, 1);
        QVERIFY(texts.join('\n').contains(QStringLiteral("Page 1 of 1")));
        QVERIFY(texts.last().startsWith(QStringLiteral("A-01")));
        QVERIFY(texts.last().contains(QStringLiteral("TAP M6")));
        // The sheet is blind: TAP M6's expected 3 is not printed on its line.
        QVERIFY(!texts.last().contains(QStringLiteral(" 3 ")));

        const QString csv = fixture.folder.filePath(QStringLiteral("lines.csv"));
        // The file dialog double answers the save question with this path.
        fixture.answerFileDialogs({csv});
        WindowFixture::click(window, "cmdExportLines");
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The CSV starts with its header, where every field including the last is followed by a
        // comma and the line ends in CRLF, then the counted line.
        QVERIFY(file.readAll().startsWith(
            "Bin,Tool ID,Description,Expected,Counted,Difference,Adjustment,\r\nA-01,TAP M6"));

        // The window deletes itself on close, and the pointer clears once that has happened.
        const QPointer<QWidget> closed(window);
        QVERIFY(window->close());
        QTRY_VERIFY(closed.isNull());
        // The database file is closed between the windows, so the reopened count comes from what
        // was stored.
        QVERIFY(StoresDatabase::closeFile(fixture.databasePath).ok());
        auto* again = fixture.show<StockCount>();
        QVERIFY(again->isVisible());
        // The new window finds the open count, with its filter and its one line.
        QVERIFY(stateText(again).contains(QStringLiteral("bin starts with a-")));
        QCOMPARE(column(again, CountLinesModel::PartRef), QStringList{"TAP M6"});

        // Cancel Count changes no tool.
        fixture.answerMessages({MessageAnswer::Ok});
        // One Ok confirms cancelling. The count closes, and TAP M6 keeps its quantity of 3.
        WindowFixture::click(again, "cmdCancelCount");
        QCOMPARE(stateText(again), QStringLiteral("No stock count is open."));
        QCOMPARE(fixture.rows(QStringLiteral("SELECT \"Quantity\" FROM \"Tools\" WHERE \"PartRef\" = 'TAP M6'")),
                 QStringList{"3"});
    }
};

QTEST_MAIN(TestStockCount)
#include "TestStockCount.moc"
