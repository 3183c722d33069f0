/*
 * Tests that StockRecords::currentIdFormat reads the IDFormat table through a TableCursor into
 * IdFormatWords. While the table has no row, it gives empty words. Once a format is stored, it
 * gives all four words and all four descriptions.
 */
#include "support/WindowFixture.h"

#include "db/CursorSteps.h"
#include "db/TableCursor.h"
#include "stock/StockRecords.h"

#include <QTest>

using namespace Marrowick;
using namespace Marrowick::Testing;

class TestStockRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void currentIdFormatReadsEveryWord() {
        WindowFixture fixture;
        TableCursor formats(QStringLiteral("IDFormat"));
        QVERIFY(CursorSteps::reopenOnStoresDatabase(formats, fixture.context().folder()).ok());
        const IdFormatWords none = StockRecords::currentIdFormat(formats);
        QVERIFY(none.formatId.isEmpty() && none.word2.isEmpty() && none.descWord1.isEmpty());

        fixture.addFormat(QStringLiteral("DRILL"), QStringLiteral("00.00"), QStringLiteral("HSS"),
                          {"ID Family", "Diameter", "Material", "Length"});
        // addFormat is given only three words here, so the fourth is set by SQL. The cursor is
        // then refreshed, and only after that read again.
        fixture.exec(QStringLiteral("UPDATE \"IDFormat\" SET \"Word4\" = 'L'"));
        QVERIFY(formats.refresh().ok());
        const IdFormatWords drill = StockRecords::currentIdFormat(formats);
        QCOMPARE(QStringList({drill.formatId, drill.word2, drill.word3, drill.word4, drill.descWord1, drill.descWord2,
                              drill.descWord3, drill.descWord4}),
                 (QStringList{"DRILL", "00.00", "HSS", "L", "ID Family", "Diameter", "Material", "Length"}));
    }
};

QTEST_MAIN(TestStockRecords)
#include "TestStockRecords.moc"
