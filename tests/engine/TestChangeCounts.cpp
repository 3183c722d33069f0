#include "db/Schema.h"
#include "db/StoresDatabase.h"
#include "engine/ChangeNotices.h"
#include "engine/Connections.h"

#include "db/DbTestSupport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

void run(const PrivateConnection& connection, const QStringList& statements) {
    QSqlQuery query(connection.db());
    for (const QString& statement : statements)
        QVERIFY2(query.exec(statement), qPrintable(statement + ": " + query.lastError().text()));
}

QHash<QString, qint64> elsewhere(const PrivateConnection& connection) {
    const Result<QHash<QString, qint64>> counts = ChangeNotices::changesElsewhere(connection.db());
    if (!counts)
        qFatal("%s", qPrintable(counts.error()));
    return *counts;
}

} // namespace

// A stores file counts the changes of each of its tables, so that a program can tell which tables other
// programs changed, its own changes apart.
class TestChangeCounts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void othersChangesCountedPerTable() {
        QTemporaryDir folder;
        const QString path = folder.filePath("Stores.mdb");
        QVERIFY(StoresDatabase::create(path).ok());
        PrivateConnection program(path);
        PrivateConnection other(path);
        QVERIFY(program.isOpen() && other.isOpen());

        // A file as earlier versions left it counts nothing, and nothing can be told from it.
        QVERIFY(elsewhere(program).isEmpty());
        QVERIFY(ChangeNotices::countChanges(program.db(), Schema::storesTableNames()).ok());
        QVERIFY(ChangeNotices::countChanges(program.db(), Schema::storesTableNames()).ok());
        QCOMPARE(rawLines(path, "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), QStringList{"12"});
        // Until the program counts its own changes apart, others' cannot be told from them.
        QVERIFY(elsewhere(program).isEmpty());
        QVERIFY(ChangeNotices::countOwnChanges(program.db()).ok());
        const QHash<QString, qint64> none{{"Tools", 0}, {"IDFormat", 0}, {"Supplier", 0}, {"OrderItems", 0}};
        QCOMPARE(elsewhere(program), none);

        // Another program's rows (each row a change), its rolled-back work (nothing), and the program's own.
        run(other, {"INSERT INTO Tools (PartRef) VALUES ('T1'), ('T2')", "UPDATE Tools SET Quantity = 3",
                    "INSERT INTO Supplier (SupplierID) VALUES ('S1')", "BEGIN",
                    "INSERT INTO IDFormat (FormatID) VALUES ('F1')", "ROLLBACK"});
        run(program, {"INSERT INTO Tools (PartRef) VALUES ('T3')", "DELETE FROM Supplier",
                      "INSERT INTO OrderItems (OrderItemsId) VALUES ('PO-1')"});
        QHash<QString, qint64> expected{{"Tools", 4}, {"IDFormat", 0}, {"Supplier", 1}, {"OrderItems", 0}};
        QCOMPARE(elsewhere(program), expected);
        // Seen from the other program, which does not count its own apart, nothing can be told.
        QVERIFY(elsewhere(other).isEmpty());
    }

    // A file that is not a stores file gets no counts.
    void otherFilesLeftAlone() {
        QTemporaryDir folder;
        const QString path = folder.filePath("Other.sqlite");
        QVERIFY(rawExec(path, {"CREATE TABLE Tools (PartRef TEXT)"}));
        PrivateConnection program(path);
        QVERIFY(ChangeNotices::countChanges(program.db(), Schema::storesTableNames()).ok());
        QCOMPARE(rawLines(path, "SELECT count(*) FROM sqlite_master WHERE type <> 'table' OR name <> 'Tools'"),
                 QStringList{"0"});
    }
};

QTEST_GUILESS_MAIN(TestChangeCounts)
#include "TestChangeCounts.moc"
