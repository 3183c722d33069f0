#include "app/ToolStoreControlMenu.h"
#include "db/DbTestSupport.h"
#include "db/StoresDatabase.h"
#include "settings/SettingsFile.h"
#include "support/WindowFixture.h"
#include "utilities/StoresDatabaseRepair.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

StoresDatabaseRepair* showRepairWindow(TestFolder& folder, ToolStoreControlMenu& menu) {
    auto* command = menu.findChild<QAction*>("mnuRepairDatabase");
    if (!command || !command->isEnabled())
        return nullptr;
    command->trigger();
    return static_cast<StoresDatabaseRepair*>(folder.context().windows().find("StoresDatabaseRepair"));
}

void clickRepair(StoresDatabaseRepair* window) {
    QTest::mouseClick(window->findChild<QPushButton*>("cmdActionRepair"), Qt::LeftButton);
}

} // namespace

class TestRepair : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void healthyStoresDatabase() {
        WindowFixture fixture;
        TestFolder& folder = fixture.folder;
        const QString path = folder.filePath("Stores.mdb"); // the folder's first start made it
        QVERIFY(QFile::exists(path));
        ToolStoreControlMenu menu(folder.context());
        StoresDatabaseRepair* window = showRepairWindow(folder, menu);
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Repair DataBases"));
        clickRepair(window);
        QCOMPARE(folder.doubles.messageBox.texts(), QStringList{path + " End of repair procedure!"});
        QCOMPARE(folder.doubles.messageBox.shown.first().title, QString());
        QVERIFY(QFile::exists(folder.filePath("Stores-backup-20260314-140500.mdb")));
    }

    void locationOnAnotherPathAndDamage() {
        WindowFixture fixture;
        TestFolder& folder = fixture.folder;
        QDir(folder.path()).mkdir("data");
        const QString path = folder.filePath("data/Shop.db");
        QVERIFY(StoresDatabase::create(path).ok());
        {
            QSqlQuery insert(*StoresDatabase::connection(path));
            QVERIFY(insert.exec("INSERT INTO Supplier (SupplierID) VALUES ('S1')"));
        }
        QVERIFY(SettingsFile::replace(folder.filePath("StoresPos.ini"), {path}).ok());
        QVERIFY(StoresDatabase::closeFile(path).ok());
        // Overwrite the second page (the root of a table) after its first byte: the check finds the damage.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray header = file.read(18);
        const int pageSize = (static_cast<uchar>(header[16]) << 8) | static_cast<uchar>(header[17]);
        QVERIFY(file.size() >= 2 * pageSize);
        QVERIFY(file.seek(pageSize + 1));
        QVERIFY(file.write(QByteArray(pageSize - 1, '\x7f')) == pageSize - 1);
        file.close();
        ToolStoreControlMenu menu(folder.context());
        StoresDatabaseRepair* window = showRepairWindow(folder, menu);
        QVERIFY(window);
        clickRepair(window);
        const QStringList texts = folder.doubles.messageBox.texts();
        QVERIFY(texts.size() >= 3);
        QCOMPARE(texts.first(), path + " End of repair procedure!");
        for (const QString& text : texts.mid(1, texts.size() - 2))
            QVERIFY2(text.startsWith("Repair unsuccessful!\rError number: ") && text.count('\r') >= 2,
                     qPrintable(text));
        // The closing message is no failure.
        QVERIFY2(texts.last().startsWith("The database was damaged and has been rebuilt"), qPrintable(texts.last()));
        QVERIFY(texts.last().contains(folder.filePath("data/Shop-backup-20260314-140500.db")));
        QVERIFY(QFile::exists(folder.filePath("data/Shop-backup-20260314-140500.db")));
        QVERIFY(StoresDatabase::connection(path).ok());
    }

    // While another program holds the file, the window waits a short while, then says so and changes
    // nothing; the other program's transaction goes on.
    void fileLockedByAnotherProgram() {
        WindowFixture fixture;
        TestFolder& folder = fixture.folder;
        const QString path = folder.filePath("Stores.mdb");
        OtherProgram other(path);
        QCOMPARE(other.run("BEGIN IMMEDIATE; INSERT INTO Supplier (SupplierID) VALUES ('OTHER');"), QString());
        const QByteArray before = fileChecksum(path);
        ToolStoreControlMenu menu(folder.context());
        StoresDatabaseRepair* window = showRepairWindow(folder, menu);
        QVERIFY(window);
        clickRepair(window);
        QCOMPARE(folder.doubles.messageBox.shown.size(), 1);
        const QString text = folder.doubles.messageBox.texts().first();
        QVERIFY2(text.startsWith("The stores database " + path + " is locked by another program"), qPrintable(text));
        QVERIFY(text.contains("Nothing was repaired"));
        QCOMPARE(fileChecksum(path), before);
        QVERIFY(!QFile::exists(folder.filePath("Stores-backup-20260314-140500.mdb")));
        QCOMPARE(other.run("COMMIT; SELECT SupplierID FROM Supplier;"), QString("OTHER"));
    }

    void missingFileChangesNothing() {
        WindowFixture fixture;
        TestFolder& folder = fixture.folder;
        QVERIFY(QFile::remove(folder.filePath("Stores.mdb")));
        ToolStoreControlMenu menu(folder.context());
        StoresDatabaseRepair* window = showRepairWindow(folder, menu);
        QVERIFY(window);
        const QStringList before = QDir(folder.path()).entryList(QDir::Files);
        clickRepair(window);
        QCOMPARE(folder.doubles.messageBox.shown.size(), 1);
        QVERIFY(folder.doubles.messageBox.texts().first().contains(folder.filePath("Stores.mdb")));
        QVERIFY(folder.doubles.messageBox.texts().first().contains("does not exist"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), before);
    }
};

QTEST_MAIN(TestRepair)
#include "TestRepair.moc"
