// The windows on a stores database that a crashed writer or a second storekeeper left behind.

#include "StockWindowFixture.h"

#include "db/DbTestSupport.h"
#include "stock/IDFormats.h"
#include "stock/ToolStock.h"
#include "suppliers/SupplierDetail.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

QStringList entries(QWidget* window, const char* listName) {
    QStringList texts;
    auto* list = control<QListWidget>(window, listName);
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

} // namespace

class TestRobustness : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowsStartOnAFileAWriterLeftHalfWritten() {
        StockWindowFixture fixture;
        fixture.addFormat(QStringLiteral("DRILL"), QStringLiteral("00.00"));
        fixture.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
                                    "INSERT INTO Tools (PartRef, Description, Quantity) "
                                    "SELECT printf('T%04d', i), 'Tool ' || i, i FROM n"));
        fixture.exec(QStringLiteral("INSERT INTO Supplier (SupplierID, AddressLine1) VALUES ('ACME', 'Acme Ltd')"));
        QVERIFY(StoresDatabase::closeFile(fixture.databasePath));
        const QByteArray committed = fileChecksum(fixture.databasePath);
        QVERIFY(killWriterHalfWay(fixture.databasePath, {"UPDATE Tools SET Description = hex(randomblob(300))",
                                                         "DELETE FROM Supplier", "DELETE FROM IDFormat"}));

        WindowManager& windows = fixture.folder.context().windows();
        QWidget* formats = windows.show<IDFormats>();
        QWidget* tools = windows.show<ToolStock>();
        QWidget* suppliers = windows.show<SupplierDetail>();
        QCOMPARE(fixture.folder.doubles.messageBox.texts(), QStringList());
        QCOMPARE(control<QLineEdit>(formats, "txtFormatID")->text(), QStringLiteral("DRILL"));
        QCOMPARE(entries(tools, "lstStock").size(), 1500);
        QCOMPARE(control<QLineEdit>(tools, "Text1")->text(), QStringLiteral("Tool 1"));
        QCOMPARE(control<QLineEdit>(suppliers, "txtAddressLine1")->text(), QStringLiteral("Acme Ltd"));
        QCOMPARE(fileChecksum(fixture.databasePath), committed);
        QCOMPARE(fixture.rows(QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
    }
};

QTEST_MAIN(TestRobustness)
#include "TestRobustness.moc"
