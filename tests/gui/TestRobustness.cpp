// The windows on a stores database that a crashed writer or a second storekeeper left behind.

#include "db/StoresDatabase.h"
#include "support/WindowFixture.h"

#include "db/DbTestSupport.h"
#include "stock/IDFormats.h"
#include "stock/ToolStock.h"
#include "suppliers/SupplierDetail.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

const auto entries = WindowFixture::entries;

const auto choose = WindowFixture::choose;

} // namespace

class TestRobustness : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowsStartOnAFileAWriterLeftHalfWritten() {
        WindowFixture fixture;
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

    // Storekeeper A shows tool ZZZ; B, in another program, deletes it and adds YYY, which gets a record id
    // of its own (never ZZZ's again); A types a description and picks another tool.
    void editOfARecordAnotherStorekeeperReplaced() {
        WindowFixture fixture;
        fixture.addTool(QStringLiteral("AAA"), QStringLiteral("first tool"));
        fixture.addTool(QStringLiteral("ZZZ"), QStringLiteral("last tool"));
        auto* window = fixture.folder.context().windows().show<ToolStock>();
        choose(window, "lstStock", QStringLiteral("ZZZ"));
        QCOMPARE(control<QLineEdit>(window, "Text1")->text(), QStringLiteral("last tool"));

        rawExec(fixture.databasePath, {"DELETE FROM Tools WHERE PartRef = 'ZZZ'",
                                       "INSERT INTO Tools (PartRef, Description) VALUES ('YYY', 'new tool')"});
        QCOMPARE(fixture.rows(QStringLiteral("SELECT rowid FROM Tools WHERE PartRef = 'YYY'")), QStringList{"3"});
        control<QLineEdit>(window, "Text1")->setFocus();
        QTest::keyClicks(control<QLineEdit>(window, "Text1"), QStringLiteral(" typed by A"));
        choose(window, "lstStock", QStringLiteral("AAA"));

        const QStringList messages = fixture.folder.doubles.messageBox.texts();
        QCOMPARE(messages.size(), 1);
        // ZZZ's id names no record any more: the edit is refused as one of a deleted record.
        QVERIFY2(messages[0].contains(QStringLiteral("deleted in the meantime")), qPrintable(messages[0]));
        QVERIFY2(messages[0].contains(QStringLiteral("Description")), qPrintable(messages[0]));
        QCOMPARE(fixture.rows(QStringLiteral("SELECT PartRef, Description FROM Tools ORDER BY rowid")),
                 (QStringList{"AAA|first tool", "YYY|new tool"}));
    }

    // An edit stored while another program holds the database is refused naming the lock, stays in
    // its field, and is stored once the lock is gone.
    void editStoredWhileAnotherProgramHoldsTheLock() {
        WindowFixture fixture;
        fixture.addTool(QStringLiteral("AAA"), QStringLiteral("first tool"));
        fixture.addTool(QStringLiteral("BBB"), QStringLiteral("second tool"));
        auto* window = fixture.folder.context().windows().show<ToolStock>();
        auto* description = control<QLineEdit>(window, "Text1");
        QCOMPARE(description->text(), QStringLiteral("first tool"));

        OtherProgram other(fixture.databasePath);
        QCOMPARE(other.run(QStringLiteral("BEGIN IMMEDIATE; UPDATE Supplier SET Fax = NULL;")), QString());
        description->setFocus();
        QTest::keyClicks(description, QStringLiteral(", edited"));
        choose(window, "lstStock", QStringLiteral("BBB"));
        QStringList messages = fixture.folder.doubles.messageBox.texts();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(QStringLiteral("locked")), qPrintable(messages[0]));
        QCOMPARE(description->text(), QStringLiteral("first tool, edited"));
        QCOMPARE(other.run(QStringLiteral("SELECT Description FROM Tools ORDER BY rowid;")),
                 QStringLiteral("first tool\nsecond tool"));

        QCOMPARE(other.run(QStringLiteral("ROLLBACK;")), QString());
        choose(window, "lstStock", QStringLiteral("AAA"));
        QCOMPARE(fixture.folder.doubles.messageBox.texts().size(), 1);
        QCOMPARE(description->text(), QStringLiteral("first tool, edited"));
        QCOMPARE(fixture.rows(QStringLiteral("SELECT Description FROM Tools ORDER BY rowid")),
                 (QStringList{"first tool, edited", "second tool"}));
    }

    // Windows that meet a stores file they cannot use say so, naming it, and leave it byte for byte.
    void windowsMeetAFileTheyCannotUse_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem");
        QTest::newRow("not a database") << "text"
                                        << "it is not a database file";
        QTest::newRow("truncated") << "truncated"
                                   << "malformed";
        QTest::newRow("no tables") << "no tables"
                                   << "it has no table Tools";
        QTest::newRow("read-only") << "read-only"
                                   << "the file is read-only";
        QTest::newRow("locked") << "locked"
                                << "it is locked by another program";
    }
    void windowsMeetAFileTheyCannotUse() {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        WindowFixture fixture;
        const QString path = fixture.folder.filePath(QStringLiteral("Other.mdb"));
        std::unique_ptr<OtherProgram> other;
        if (kind == "text") {
            fixture.folder.write(QStringLiteral("Other.mdb"), "PartRef,Description\r\n");
        } else {
            QVERIFY(StoresDatabase::create(path));
            if (kind == "truncated") {
                rawExec(path,
                        {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                         "INSERT INTO Tools (PartRef, Description) SELECT 'T' || i, hex(randomblob(100)) FROM n"});
                QFile file(path);
                QVERIFY(file.resize(file.size() / 2));
            } else if (kind == "no tables") {
                rawExec(path,
                        {"DROP TABLE Tools", "DROP TABLE IDFormat", "DROP TABLE Supplier", "DROP TABLE OrderItems"});
            } else if (kind == "read-only") {
                QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
            } else if (kind == "locked") {
                other = std::make_unique<OtherProgram>(path);
                QCOMPARE(other->run(QStringLiteral("BEGIN EXCLUSIVE; SELECT count(*) FROM Tools;")),
                         QStringLiteral("0"));
            }
        }
        const QByteArray before = fileChecksum(path);
        fixture.setDatabaseLocation(QStringLiteral("Other.mdb"));

        WindowManager& windows = fixture.folder.context().windows();
        windows.show<ToolStock>();
        windows.show<SupplierDetail>();
        const QStringList messages = fixture.folder.doubles.messageBox.texts();
        QCOMPARE(messages.size(), 2);
        for (const QString& message : messages) {
            QVERIFY2(message.contains(path) && message.contains(problem), qPrintable(message));
        }
        other.reset();
        QCOMPARE(fileChecksum(path), before);
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
    }
};

QTEST_MAIN(TestRobustness)
#include "TestRobustness.moc"
