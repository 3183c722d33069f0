#include "support/WindowFixture.h"

#include "db/Schema.h"
#include "ordering/OrderForm.h"
#include "receiving/ReceiveToolStock.h"
#include "stock/ToolStock.h"
#include "widgets/SortedListView.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

const QString drill = QStringLiteral("DRILL 06.00 HSS");
const QString tap = QStringLiteral("TAP M6/1.0 HSS-E");
const QString reamer = QStringLiteral("REAMER 10.0 H7");

const QString toolsTable = QStringLiteral("SELECT \"PartRef\", \"Description\", \"CostEach\", \"Quantity\", "
                                          "\"AllocatedQty\" FROM \"Tools\" ORDER BY \"PartRef\"");
const QString linesTable = QStringLiteral("SELECT \"OrderItemsId\", \"PartRef\", \"OutstandingQuantity\", \"Comment\" "
                                          "FROM \"OrderItems\" ORDER BY \"Comment\"");

QLineEdit* scanField(QWidget* window) {
    return control<QLineEdit>(window, "txtScan");
}

// What a scanner does: types the code into the scan field and presses Enter.
void scan(QWidget* window, const QString& code) {
    QLineEdit* field = scanField(window);
    field->setFocus();
    QTest::keyClicks(field, code);
    QTest::keyClick(field, Qt::Key_Return);
}

// A scanner set to send control characters puts them in the field as a paste does (key events carry no
// control characters into a line edit).
void scanPasted(QWidget* window, const QString& code) {
    QLineEdit* field = scanField(window);
    field->setFocus();
    field->insert(code);
    QTest::keyClick(field, Qt::Key_Return);
}

QString text(QWidget* window, const char* field) {
    return control<QLineEdit>(window, field)->text();
}

// The refused scans every scan place refuses: each with its message, nothing stored, and the field ready
// for the next scan.
void checkRefusals(WindowFixture& fixture, QWidget* window, const std::function<QString()>& shown) {
    const QStringList stored = fixture.rows(toolsTable) + fixture.rows(linesTable);
    const QString before = shown();
    const struct {
        QString code;
        bool pasted;
        const char* message;
    } refused[] = {
        {drill + QString(Schema::Tools::PartRefMaxLength, u'0'), false, "characters long"},
        {QStringLiteral("]C0") + drill, false, "]C0"},
        {QStringLiteral("\x02") + drill + QStringLiteral("\x03"), true, "control characters"},
        {drill + QStringLiteral("\t"), true, "control characters"},
    };
    for (const auto& code : refused) {
        const qsizetype shownBefore = fixture.messages().size();
        if (code.pasted)
            scanPasted(window, code.code);
        else
            scan(window, code.code);
        QCOMPARE(fixture.messages().size(), shownBefore + 1);
        QVERIFY2(fixture.messages().last().contains(QLatin1String(code.message)),
                 qPrintable(fixture.messages().last()));
        QCOMPARE(shown(), before);
        QVERIFY(scanField(window)->text().isEmpty());
        QTRY_COMPARE(QApplication::focusWidget(), scanField(window));
    }
    QCOMPARE(fixture.rows(toolsTable) + fixture.rows(linesTable), stored);
}

} // namespace

class TestScanning : public QObject {
    Q_OBJECT

    static void seed(const WindowFixture& fixture) {
        fixture.addTool(drill, QStringLiteral("Stub drill"), 1.25, 7, 0);
        fixture.addTool(tap, QStringLiteral("Machine tap"), 3.5, 2, 0);
        fixture.addTool(reamer, QStringLiteral("Reamer"), 9, 1, 0);
    }

private Q_SLOTS:
    // Tool Stock shows the scanned tool; an unknown ID adds nothing and leaves the tool shown.
    void toolStockShowsTheScannedTool() {
        WindowFixture fixture;
        seed(fixture);
        auto* window = fixture.show<ToolStock>();
        QVERIFY(scanField(window)->isEnabled());

        scan(window, tap);
        QCOMPARE(text(window, "txtToolID"), tap);
        QCOMPARE(text(window, "Text1"), QStringLiteral("Machine tap"));
        QCOMPARE(control<SortedListView>(window, "lstStock")->selectedText(), tap);
        QTRY_COMPARE(QApplication::focusWidget(), scanField(window));
        scan(window, drill);
        QCOMPARE(text(window, "txtToolID"), drill);
        QCOMPARE(control<SortedListView>(window, "lstStock")->selectedText(), drill);

        const QStringList tools = fixture.rows(toolsTable);
        scan(window, QStringLiteral("DRILL 09.99 HSS"));
        QVERIFY(fixture.messages().last().contains(QStringLiteral("No tool has the ID \"DRILL 09.99 HSS\"")));
        QCOMPARE(fixture.rows(toolsTable), tools);
        QCOMPARE(text(window, "txtToolID"), drill);
        QCOMPARE(WindowFixture::entries(window, "lstStock").size(), 3);
        QTRY_COMPARE(QApplication::focusWidget(), scanField(window));
        // Letter case counts: a label is scanned as printed.
        scan(window, drill.toLower());
        QVERIFY(fixture.messages().last().contains(QStringLiteral("No tool has the ID")));
        QCOMPARE(fixture.rows(toolsTable), tools);

        checkRefusals(fixture, window, [window] { return text(window, "txtToolID"); });
    }

    // A long tool ID is added as any other, and scanned.
    void longToolIdsAreAddedAndScanned() {
        WindowFixture fixture;
        auto* window = fixture.show<ToolStock>();
        const QString longest = QStringLiteral("ENDMILL ").leftJustified(60, u'9');
        WindowFixture::type(window, "txtNewToolID", longest);
        WindowFixture::click(window, "cmdAddFind");
        QCOMPARE(fixture.rows(toolsTable), QStringList{longest + QStringLiteral("||||")});
        scan(window, longest);
        QCOMPARE(text(window, "txtToolID"), longest);
    }

    // The order form picks the scanned tool into the line entry fields, as picking it in the list does.
    void orderFormPicksTheScannedTool() {
        WindowFixture fixture;
        seed(fixture);
        auto* window = fixture.show<OrderForm>();
        scan(window, tap);
        QCOMPARE(text(window, "txtPartRefx"), tap);
        QCOMPARE(text(window, "txtUnitValuex"), QStringLiteral("3.5"));
        QCOMPARE(text(window, "txtDatex"), fixture.doubles().clock.todayText());
        QCOMPARE(text(window, "txtToolQuantity"), QStringLiteral("2"));
        QTRY_COMPARE(QApplication::focusWidget(), scanField(window));

        // The same as a pick in the list.
        WindowFixture::choose(window, "lstStock", drill);
        const QString picked = text(window, "txtPartRefx") + u'|' + text(window, "txtUnitValuex");
        scan(window, tap);
        scan(window, drill);
        QCOMPARE(text(window, "txtPartRefx") + u'|' + text(window, "txtUnitValuex"), picked);

        scan(window, QStringLiteral("TAP M8"));
        QVERIFY(fixture.messages().last().contains(QStringLiteral("No tool has the ID \"TAP M8\"")));
        QCOMPARE(text(window, "txtPartRefx"), drill);
        checkRefusals(fixture, window, [window] { return text(window, "txtPartRefx"); });
    }

    // Receiving: a scan picks the tool's first outstanding line with one received; each further scan of it
    // counts one more; the receipt then books what was counted.
    void receivingCountsTheScannedTools() {
        WindowFixture fixture;
        seed(fixture);
        fixture.addOrderLine({"ORD1", drill, 5, 0, "a received", 1.25, "14/03/2026", "", ""});
        fixture.addOrderLine({"ORD1", tap, 4, {}, "b tap", 3.5, "14/03/2026", "", ""});
        fixture.addOrderLine({"ORD1", drill, 6, {}, "c drill", 1.5, "14/03/2026", "", ""});
        fixture.addOrderLine({"ORD1", drill, 2, {}, "d drill", 1.25, "14/03/2026", "", ""});
        fixture.addOrderLine({"ORD2", reamer, 1, {}, "e other order", 9, "15/03/2026", "", ""});
        auto* window = fixture.show<ReceiveToolStock>();
        auto* list = control<QListWidget>(window, "lstOrderItems");

        // No order list shown: nothing to pick from.
        scan(window, drill);
        QVERIFY(fixture.messages().last().contains(QStringLiteral("No order list is shown")));
        QVERIFY(text(window, "txtPartRefx").isEmpty());

        fixture.answerInputs({QStringLiteral("ORD1")});
        WindowFixture::click(window, "cmdAddFind");
        QCOMPARE(list->count(), 4);

        scan(window, drill);
        QCOMPARE(list->currentRow(), 2); // the first line of the drill with some outstanding
        QCOMPARE(text(window, "txtPartRefx") + u'|' + text(window, "txtQuantityx") + u'|' +
                     text(window, "txtUnitValuex"),
                 drill + QStringLiteral("|1|1.5"));
        QTRY_COMPARE(QApplication::focusWidget(), scanField(window));
        scan(window, drill);
        scan(window, drill);
        QCOMPARE(list->currentRow(), 2);
        QCOMPARE(text(window, "txtQuantityx"), QStringLiteral("3"));

        // Another tool picks its own line afresh, and the drill after it starts again at one.
        scan(window, tap);
        QCOMPARE(list->currentRow(), 1);
        QCOMPARE(text(window, "txtQuantityx"), QStringLiteral("1"));
        scan(window, drill);
        scan(window, drill);
        QCOMPARE(list->currentRow(), 2);
        QCOMPARE(text(window, "txtQuantityx"), QStringLiteral("2"));

        // A tool of another order list: told, nothing picked, the counted receipt kept.
        const QStringList lines = fixture.rows(linesTable);
        scan(window, reamer);
        QVERIFY(fixture.messages().last().contains(
            QStringLiteral("The order list \"ORD1\" has no outstanding line of the tool \"%1\"").arg(reamer)));
        QCOMPARE(text(window, "txtPartRefx") + u'|' + text(window, "txtQuantityx"), drill + QStringLiteral("|2"));
        QCOMPARE(list->currentRow(), 2);
        QCOMPARE(fixture.rows(linesTable), lines);
        checkRefusals(fixture, window,
                      [window] { return text(window, "txtPartRefx") + u'|' + text(window, "txtQuantityx"); });

        // The two drills counted are booked against the line picked.
        WindowFixture::click(window, "cmdUpdateToolStock");
        QCOMPARE(fixture.rows(linesTable).at(2), QStringLiteral("ORD1|%1|4|c drill").arg(drill));
        QVERIFY(fixture.rows(toolsTable).contains(QStringLiteral("%1|Stub drill|1.5|9|0").arg(drill)));
        QVERIFY(text(window, "txtPartRefx").isEmpty());
        // The next scan of the drill picks its first outstanding line again, from one.
        scan(window, drill);
        QCOMPARE(list->currentRow(), 2);
        QCOMPARE(text(window, "txtQuantityx"), QStringLiteral("1"));

        // A line changed elsewhere since it was listed is not picked: told, and listed again as stored.
        scan(window, tap);
        fixture.exec(QStringLiteral("UPDATE \"OrderItems\" SET \"Comment\" = ? WHERE \"Comment\" = ?"),
                     {QStringLiteral("c drill, changed"), QStringLiteral("c drill")});
        scan(window, drill);
        QVERIFY(fixture.messages().last().contains(QStringLiteral("no longer in the order list")));
        QCOMPARE(text(window, "txtPartRefx") + u'|' + text(window, "txtQuantityx"), tap + QStringLiteral("|1"));
        QVERIFY(list->item(2)->text().contains(QStringLiteral("c drill, changed")));
        scan(window, drill);
        QCOMPARE(list->currentRow(), 2);
        QCOMPARE(text(window, "txtPartRefx") + u'|' + text(window, "txtQuantityx"), drill + QStringLiteral("|1"));
    }
};

QTEST_MAIN(TestScanning)
#include "TestScanning.moc"
