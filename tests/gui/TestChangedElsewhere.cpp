#include "support/TestServer.h"
#include "support/WindowFixture.h"

#include "db/StoresChanges.h"
#include "engine/ChangeNotices.h"
#include "engine/Connections.h"
#include "ordering/OrderForm.h"
#include "receiving/ReceiveToolStock.h"
#include "stock/IDFormats.h"
#include "stock/ToolStock.h"
#include "suppliers/SupplierDetail.h"
#include "transfer/DatabaseCopy.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <functional>
#include <memory>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

// How long a change elsewhere may take to show: a server announces it at once; a file is looked at once a
// second by the active window.
int noticeWaitMs() {
    return serverRun() ? 1000 : 2000;
}

// Another storekeeper: a program of its own on the same stores database, here a connection of its own.
void changeElsewhere(const QString& location, const QString& sql) {
    const std::unique_ptr<PrivateConnection> other = PrivateConnection::toLocation(location);
    QVERIFY2(other->isOpen(), qPrintable(other->openError()));
    QSqlQuery query(other->db());
    QVERIFY2(query.exec(sql), qPrintable(query.lastError().text()));
}

QWidget* changedLine(QWidget* window) {
    return control<QWidget>(window, "fraChangedElsewhere");
}

// A window as a storekeeper works in it: what it shows, a field typed into and not left, a change made
// elsewhere meanwhile, and what the window must show after Reload.
struct WindowCase {
    const char* name;
    std::function<ModuleWindow*(WindowFixture&)> open;
    const char* typedField;
    QString typed;
    QString elsewhere;
    std::function<void(WindowFixture&, QWidget*)> checkReloaded;
    // A second change elsewhere, after Reload.
    QString again = QStringLiteral("UPDATE \"Tools\" SET \"Quantity\" = 1");
};

const QList<WindowCase>& windowCases() {
    static const QList<WindowCase> cases{
        {"Tool Stock",
         [](WindowFixture& f) {
             f.addTool("T1", "drill", 2, 5);
             ModuleWindow* window = f.show<ToolStock>();
             WindowFixture::choose(window, "lstStock", "T1");
             return window;
         },
         "Text1", "drill, long series", "UPDATE \"Tools\" SET \"Quantity\" = 9 WHERE \"PartRef\" = 'T1'",
         [](WindowFixture& f, QWidget* window) {
             QCOMPARE(control<QLineEdit>(window, "txtQuantity")->text(), QStringLiteral("9"));
             QCOMPARE(f.rows("SELECT \"Description\" FROM \"Tools\""), QStringList{"drill, long series"});
         }},
        {"ID Formats",
         [](WindowFixture& f) {
             f.addFormat("F1", "HSS");
             return f.show<IDFormats>();
         },
         "txtWord2", "COBALT", "UPDATE \"IDFormat\" SET \"Word3\" = 'M6' WHERE \"FormatID\" = 'F1'",
         [](WindowFixture& f, QWidget* window) {
             QCOMPARE(control<QLineEdit>(window, "txtWord3")->text(), QStringLiteral("M6"));
             QCOMPARE(f.rows("SELECT \"Word2\" FROM \"IDFormat\""), QStringList{"COBALT"});
         },
         "UPDATE \"IDFormat\" SET \"Word3\" = 'M8'"},
        {"Supplier Detail",
         [](WindowFixture& f) {
             f.addSupplier("S1", "G", "Old Name");
             return f.show<SupplierDetail>();
         },
         "txtTelephone", "0123 456",
         "UPDATE \"Supplier\" SET \"AddressLine1\" = 'New Name' WHERE \"SupplierID\" = 'S1'",
         [](WindowFixture& f, QWidget* window) {
             QVERIFY(WindowFixture::entries(window, "lstSuppliers").join('\n').contains("New Name"));
             QCOMPARE(f.rows("SELECT \"Telephone\" FROM \"Supplier\""), QStringList{"0123 456"});
         },
         "UPDATE \"Supplier\" SET \"AddressLine1\" = 'Newer Name'"},
        {"Order Form",
         [](WindowFixture& f) {
             f.addTool("T1");
             return f.show<OrderForm>();
         },
         "txtRqDatex", "01/02/27", "INSERT INTO \"Tools\" (\"PartRef\") VALUES ('T2')",
         [](WindowFixture&, QWidget* window) {
             QCOMPARE(WindowFixture::entries(window, "lstStock"), (QStringList{"T1", "T2"}));
         }},
        {"Receive Tool Stock",
         [](WindowFixture& f) {
             f.addTool("T1");
             f.addOrderLine({"PO-1", "T1", 5, {}, "", 2, "14/03/2026", "", ""});
             ModuleWindow* window = f.show<ReceiveToolStock>();
             f.answerInputs({"PO-1"});
             WindowFixture::click(window, "cmdAddFind");
             return window;
         },
         "txtQuantityx", "4",
         "INSERT INTO \"OrderItems\" (\"OrderItemsId\", \"PartRef\", \"Quantity\", \"OutstandingQuantity\") VALUES "
         "('PO-1', 'T1', 2, 2)",
         [](WindowFixture&, QWidget* window) { QCOMPARE(WindowFixture::entries(window, "lstOrderItems").size(), 2); }},
    };
    return cases;
}

} // namespace

// Another storekeeper changes the records an open window shows: the window says so, and Reload shows
// them as stored, keeping what the user typed. On a server the database announces the change; on a file
// the window sees the file's data version move.
class TestChangedElsewhere : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { MARROWICK_SKIP_WITHOUT_SERVER(); }

    void windowSaysSoAndReloads_data() {
        QTest::addColumn<int>("row");
        for (int row = 0; row < windowCases().size(); ++row)
            QTest::newRow(windowCases().at(row).name) << row;
    }
    void windowSaysSoAndReloads() {
        QFETCH(int, row);
        const WindowCase& c = windowCases().at(row);
        WindowFixture f;
        ModuleWindow* window = c.open(f);
        QVERIFY(changedLine(window)->isHidden());
        WindowFixture::type(window, c.typedField, c.typed);

        changeElsewhere(f.databasePath, c.elsewhere);
        QTRY_VERIFY_WITH_TIMEOUT(changedLine(window)->isVisible(), noticeWaitMs());
        QCOMPARE(control<QWidget>(window, "lblChangedElsewhere")->property("text").toString(),
                 QStringLiteral("Another storekeeper changed these records."));
        // Nothing is read again, nor stored, before the user says so.
        QCOMPARE(control<QLineEdit>(window, c.typedField)->text(), c.typed);

        WindowFixture::click(window, "cmdReload");
        QVERIFY(changedLine(window)->isHidden());
        c.checkReloaded(f, window);
        QCOMPARE(control<QLineEdit>(window, c.typedField)->text(), c.typed);
        QVERIFY2(f.messages().isEmpty(), qPrintable(f.messages().join('\n')));

        // Another change shows the line again; coming back from another of the program's windows reads
        // afresh, and the line goes.
        changeElsewhere(f.databasePath, c.again);
        QTRY_VERIFY_WITH_TIMEOUT(changedLine(window)->isVisible(), noticeWaitMs());
        f.reactivate(window);
        QVERIFY(changedLine(window)->isHidden());
    }

    // The program's own changes are no news to it, and a change to records the window does not show
    // leaves it alone: the other program's change is heard for its table only.
    void ownChangesAndOtherTablesPassUnsaid() {
        WindowFixture f;
        f.addTool("T1", "drill", 2, 5);
        ModuleWindow* window = f.show<ToolStock>();
        QSignalSpy heard(&StoresChanges::notices(), &StoresChanges::changedElsewhere);
        f.exec("UPDATE \"Tools\" SET \"Quantity\" = 7 WHERE \"PartRef\" = 'T1'");
        if (!serverRun()) {
            StoresChanges::notices().check(f.databasePath);
            QCOMPARE(heard.size(), 0);
        }
        changeElsewhere(f.databasePath, "INSERT INTO \"Supplier\" (\"SupplierID\") VALUES ('S9')");
        f.exec("UPDATE \"Tools\" SET \"Quantity\" = 8 WHERE \"PartRef\" = 'T1'");
        if (!serverRun())
            StoresChanges::notices().check(f.databasePath);
        // The server announces in order of commit, the file's counts tell the tables apart: the first
        // announcement heard is the other program's.
        QTRY_VERIFY_WITH_TIMEOUT(!heard.isEmpty(), noticeWaitMs());
        QCOMPARE(heard.first().at(1).toString(), QStringLiteral("Supplier"));
        QVERIFY(changedLine(window)->isHidden());
        if (!serverRun())
            QCOMPARE(heard.size(), 1);
    }

    // A server connection lost and made again listens again.
    void listensAgainAfterLostConnection() {
        MARROWICK_SERVER_ONLY();
        WindowFixture f;
        f.addTool("T1");
        ModuleWindow* window = f.show<ToolStock>();
        changeElsewhere(f.databasePath, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                        "WHERE datname = current_database() AND pid <> pg_backend_pid()");
        // The first seek after the loss fails and makes the connection again.
        f.answerMessages({MessageAnswer::Ok});
        WindowFixture::choose(window, "lstStock", "T1");
        QVERIFY(f.messages().join('\n').contains("made again"));
        QSignalSpy heard(&StoresChanges::notices(), &StoresChanges::changedElsewhere);
        changeElsewhere(f.databasePath, "UPDATE \"Tools\" SET \"Quantity\" = 3");
        QTRY_VERIFY_WITH_TIMEOUT(!heard.isEmpty(), noticeWaitMs());
        QTRY_VERIFY_WITH_TIMEOUT(changedLine(window)->isVisible(), noticeWaitMs());
    }

    // A database the program copies onto a server announces its changes like one it builds there.
    void copyOntoServerAnnounces() {
        MARROWICK_SERVER_ONLY();
        WindowFixture f;
        f.addTool("T1");
        const QString target = freshServerDatabase();
        QVERIFY(!target.isEmpty());
        const Result<QList<TableRows>> copied = DatabaseCopy::copy(f.databasePath, target);
        QVERIFY2(copied, qPrintable(copied.error()));

        const std::unique_ptr<PrivateConnection> listening = PrivateConnection::toLocation(target);
        QSqlDriver* driver = listening->db().driver();
        QVERIFY(driver->subscribeToNotification(ChangeNotices::channel()));
        QSignalSpy heard(driver, &QSqlDriver::notification);
        changeElsewhere(target, "DELETE FROM \"Tools\"");
        QTRY_VERIFY_WITH_TIMEOUT(!heard.isEmpty(), noticeWaitMs());
        // The announcement names the table, then the mark of the connection that changed it.
        QCOMPARE(ChangeNotices::read(heard.first().at(2).toString(), false, QString()).table, QStringLiteral("Tools"));
    }
};

QTEST_MAIN(TestChangedElsewhere)
#include "TestChangedElsewhere.moc"
