#include "gui/StockWindowFixture.h"

#include "db/Schema.h"
#include "db/TableCursor.h"
#include "settings/ProgramFolder.h"
#include "stock/StockRecords.h"

using namespace Marrowick;
using namespace Marrowick::Testing;

class TestStockRecords : public QObject {
    Q_OBJECT

    static void open(StockWindowFixture& fixture, TableCursor& cursor) {
        const Status opened = StockRecords::reopenOnStoresDatabase(cursor, fixture.folder.context().folder());
        if (!opened)
            qFatal("%s", qPrintable(opened.error()));
    }

private Q_SLOTS:
    void readColumnReadsEveryKeyWithoutMovingTheCursor() {
        StockWindowFixture fixture;
        TableCursor tools(QStringLiteral("Tools"));
        open(fixture, tools);
        Result<QStringList> none = StockRecords::readColumn(tools, QStringLiteral("PartRef"));
        QVERIFY2(none.ok(), qPrintable(none.error()));
        QVERIFY(none->isEmpty());

        for (const char* partRef : {"TAP M6", "DRILL 12.50", "AAA", "DRILL 06.00", "O'BRIEN \"X\""})
            fixture.addTool(QString::fromLatin1(partRef));
        fixture.exec(QStringLiteral("INSERT INTO Tools (PartRef) VALUES (NULL)"));
        QVERIFY(tools.refresh().ok());
        QVERIFY(tools.moveNext().ok());
        Result<QStringList> all = StockRecords::readColumn(tools, QStringLiteral("PartRef"));
        QVERIFY2(all.ok(), qPrintable(all.error()));
        QStringList sorted = *all;
        sorted.sort();
        QCOMPARE(sorted, (QStringList{"", "AAA", "DRILL 06.00", "DRILL 12.50", "O'BRIEN \"X\"", "TAP M6"}));
        QCOMPARE(tools.text(QStringLiteral("PartRef")), QStringLiteral("DRILL 12.50"));

        // A cursor that is not open on a database reads nothing and says where it looked.
        TableCursor closed(QStringLiteral("Tools"));
        closed.setDatabaseName(fixture.folder.filePath(QStringLiteral("Gone.mdb")));
        const Result<QStringList> failed = StockRecords::readColumn(closed, QStringLiteral("PartRef"));
        QVERIFY(!failed.ok());
        QVERIFY2(failed.error().contains(QStringLiteral("Gone.mdb")), qPrintable(failed.error()));
    }

    void seekExactly_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("found");
        QTest::newRow("stored key") << "DRILL 1" << true;
        QTest::newRow("key with spaces") << " DRILL 1 " << true;
        QTest::newRow("other letter case") << "drill 1" << false;
        QTest::newRow("missing") << "DRILL 2" << false;
        QTest::newRow("empty") << "" << false;
    }
    void seekExactly() {
        QFETCH(QString, key);
        QFETCH(bool, found);
        StockWindowFixture fixture;
        fixture.addTool(QStringLiteral("TAP"), QStringLiteral("first"));
        fixture.addTool(QStringLiteral("DRILL 1"), QStringLiteral("plain"));
        fixture.addTool(QStringLiteral(" DRILL 1 "), QStringLiteral("spaced"));
        TableCursor tools(QStringLiteral("Tools"));
        open(fixture, tools);

        const Result<bool> sought =
            StockRecords::seekExactly(tools, QStringLiteral("PartRef"), QStringLiteral("PartRef"), key);
        QVERIFY2(sought.ok(), qPrintable(sought.error()));
        QCOMPARE(*sought, found);
        QCOMPARE(tools.text(QStringLiteral("PartRef")), found ? key : QString());
        QCOMPARE(tools.hasCurrentRecord(), found);
    }

    void seekExactlyTellsCaseVariantsApart() {
        StockWindowFixture fixture;
        fixture.addTool(QStringLiteral("Drill 1"), QStringLiteral("mixed"));
        QSqlQuery second(fixture.connection());
        if (!second.exec(QStringLiteral("INSERT INTO Tools (PartRef, Description) VALUES ('DRILL 1', 'upper')")))
            QSKIP("the stores database keeps one tool ID whatever its letter case");
        TableCursor tools(QStringLiteral("Tools"));
        open(fixture, tools);
        for (const char* key : {"DRILL 1", "Drill 1"}) {
            const Result<bool> sought = StockRecords::seekExactly(tools, QStringLiteral("PartRef"),
                                                                  QStringLiteral("PartRef"), QString::fromLatin1(key));
            QVERIFY(sought.ok() && *sought);
            QCOMPARE(tools.text(QStringLiteral("PartRef")), QString::fromLatin1(key));
        }
        const Result<bool> none = StockRecords::seekExactly(tools, QStringLiteral("PartRef"), QStringLiteral("PartRef"),
                                                            QStringLiteral("drill 1"));
        QVERIFY(none.ok() && !*none);
        QVERIFY(!tools.hasCurrentRecord());
    }

    void currentIdFormatReadsEveryWord() {
        StockWindowFixture fixture;
        TableCursor formats(QStringLiteral("IDFormat"));
        open(fixture, formats);
        const IdFormatWords none = StockRecords::currentIdFormat(formats);
        QVERIFY(none.formatId.isEmpty() && none.word2.isEmpty() && none.descWord1.isEmpty());

        fixture.addFormat(QStringLiteral("DRILL"), QStringLiteral("00.00"), QStringLiteral("HSS"),
                          {"ID Family", "Diameter", "Material", "Length"});
        fixture.exec(QStringLiteral("UPDATE IDFormat SET Word4 = 'L'"));
        QVERIFY(formats.refresh().ok());
        const IdFormatWords drill = StockRecords::currentIdFormat(formats);
        QCOMPARE(QStringList({drill.formatId, drill.word2, drill.word3, drill.word4, drill.descWord1, drill.descWord2,
                              drill.descWord3, drill.descWord4}),
                 (QStringList{"DRILL", "00.00", "HSS", "L", "ID Family", "Diameter", "Material", "Length"}));
    }

    void reopenNamesTheFileItCannotOpen() {
        StockWindowFixture fixture;
        fixture.setDatabaseLocation(QStringLiteral("Elsewhere.mdb"));
        TableCursor tools(QStringLiteral("Tools"));
        const Status opened = StockRecords::reopenOnStoresDatabase(tools, fixture.folder.context().folder());
        QVERIFY(!opened.ok());
        QVERIFY2(opened.error().contains(QStringLiteral("Elsewhere.mdb")), qPrintable(opened.error()));
        QVERIFY(tools.eof());
    }
};

QTEST_MAIN(TestStockRecords)
#include "TestStockRecords.moc"
