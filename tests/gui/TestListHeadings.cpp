#include "db/OrderLines.h"
#include "support/WindowFixture.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QTest>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

// Where, in window coordinates, the character at position of a list line is drawn: after the item's
// left edge and the margin the item delegate keeps before its text.
int linePosition(const QListWidget* list, int row, int position) {
    const int textMargin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    const QRect item = list->visualItemRect(list->item(row));
    const int start = list->viewport()->mapTo(list->window(), item.topLeft()).x() + textMargin;
    return start + QFontMetrics(list->font()).horizontalAdvance(list->item(row)->text().left(position));
}

// Where the character at position of a heading is drawn: after the label's margins and indent.
int headingPosition(const QLabel* heading, int position) {
    const int start = heading->mapTo(heading->window(), heading->contentsRect().topLeft()).x() + heading->margin() +
                      qMax(0, heading->indent());
    return start + QFontMetrics(heading->font()).horizontalAdvance(heading->text().left(position));
}

} // namespace

// The column headings over the order lines stand over their columns: measured in pixels, each title
// starts where its column's text starts.
class TestListHeadings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void titlesStandOverTheirColumns_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<bool>("receive");
        QTest::newRow("order form") << "OrderForm"
                                    << "lblOrderItemsHeading" << false;
        QTest::newRow("receiving") << "ReceiveToolStock"
                                   << "Label3" << true;
    }
    void titlesStandOverTheirColumns() {
        QFETCH(QString, window);
        QFETCH(QString, heading);
        QFETCH(bool, receive);
        WindowFixture f;
        f.addTool("ABCDEFGHIJKLMNOPQRST", "Drill", 2.5, 50, 0);
        // Values that fill their columns, so that each column's first character is drawn.
        f.addOrderLine({"PO-7", "ABCDEFGHIJKLMNOPQRST", "123456", QVariant(), "C23456789012345678901234567890", 2.5,
                        "123456789", "R2345678", "K23456"});
        QWidget* shown = f.show(window);
        f.answerInputs({"PO-7"});
        f.click(shown, "cmdAddFind");
        auto* list = control<QListWidget>(shown, "lstOrderItems");
        auto* label = control<QLabel>(shown, qPrintable(heading));
        QCOMPARE(list->count(), 1);
        QVERIFY(QTest::qWaitForWindowExposed(shown));

        QCOMPARE(label->font(), list->font());
        QVERIFY(QFontInfo(label->font()).fixedPitch());
        const OrderLines::ColumnSet& columns = receive ? OrderLines::ReceiveColumns : OrderLines::OrderColumns;
        const QList<int> starts = OrderLines::columnStarts(columns);
        for (int column = 0; column < starts.size(); ++column) {
            const int start = starts.at(column);
            QVERIFY2(label->text().at(start) != u' ', qPrintable(QString("column %1").arg(column)));
            QVERIFY2(list->item(0)->text().at(start) != u' ', qPrintable(QString("column %1").arg(column)));
            QCOMPARE(headingPosition(label, start), linePosition(list, 0, start));
        }
        // The heading's words are not wider than the list shows them.
        QVERIFY(label->geometry().right() <= list->geometry().right());
    }
};

QTEST_MAIN(TestListHeadings)
#include "TestListHeadings.moc"
