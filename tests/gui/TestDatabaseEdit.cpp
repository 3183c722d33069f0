#include "app/HelpLabel.h"
#include "program/ModuleCatalog.h"
#include "app/ToolStoreControlMenu.h"
#include "db/StoresDatabase.h"
#include "support/Controls.h"
#include "support/TestFolder.h"
#include "utilities/DatabaseEdit.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

QString makeStores(TestFolder& folder) {
    const QString path = folder.filePath("Stores.mdb"); // the folder's first start made it, empty
    QSqlQuery insert(*StoresDatabase::connection(path));
    insert.exec("INSERT INTO IDFormat (FormatID, Word2, DescWord1) VALUES ('DRILL', '00.00', 'ID Family')");
    insert.exec("INSERT INTO IDFormat (FormatID, Word2, DescWord1) VALUES ('TAP', 'M0', 'ID Family, \"metric\"')");
    return path;
}

// A plain SQLite file with awkward table names and a constraint that refuses some writes.
QString makeOtherSqlite(TestFolder& folder, int bigRows = 0) {
    const QString path = folder.filePath("other.db");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "setup");
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.exec("CREATE TABLE \"Parts; DROP TABLE x\" (Name TEXT UNIQUE, Qty REAL)");
        q.exec("INSERT INTO \"Parts; DROP TABLE x\" VALUES ('bolt, M6', 2.5), ('nut \"hex\"', 7)");
        q.exec("CREATE TABLE \"Empty table\" (A TEXT)");
        q.exec("CREATE TABLE Big (N INTEGER, T TEXT)");
        db.transaction();
        q.prepare("INSERT INTO Big VALUES (?, ?)");
        for (int i = 0; i < bigRows; ++i) {
            q.addBindValue(i);
            q.addBindValue(QStringLiteral("row %1").arg(i));
            q.exec();
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase("setup");
    return path;
}

QStringList listed(DatabaseEdit* window) {
    QStringList names;
    auto* list = control<QListWidget>(window, "lstTables");
    for (int i = 0; i < list->count(); ++i)
        names.append(list->item(i)->text());
    return names;
}

void openFile(TestFolder& folder, DatabaseEdit* window, const QString& path) {
    folder.doubles.fileDialogs.setNextFileNames({path});
    QTest::mouseClick(control<QPushButton>(window, "cmdOpenDatabase"), Qt::LeftButton);
}

void pickTable(DatabaseEdit* window, const QString& name) {
    auto* list = control<QListWidget>(window, "lstTables");
    const auto items = list->findItems(name, Qt::MatchExactly);
    QVERIFY2(items.size() == 1, qPrintable(name));
    list->scrollToItem(items.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
    QCOMPARE(window->shownTable(), name);
}

void exportTo(TestFolder& folder, DatabaseEdit* window, const QString& name) {
    folder.doubles.fileDialogs.setNextFileNames({name.isEmpty() ? QString() : folder.filePath(name)});
    QTest::mouseClick(control<QPushButton>(window, "cmdTransferData"), Qt::LeftButton);
}

} // namespace

class TestDatabaseEdit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void menuPresetsTheDialogAndTheStoresTablesAreListed() {
        TestFolder folder;
        makeStores(folder);
        registerModuleWindows(folder.context().windows());
        ToolStoreControlMenu menu(folder.context());
        auto* command = menu.findChild<QAction*>("mnuEditDataBase");
        QVERIFY(command && command->isEnabled());
        command->trigger();
        auto* window = static_cast<DatabaseEdit*>(folder.context().windows().find("DatabaseEdit"));
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Database Edit"));
        QVERIFY(listed(window).isEmpty());

        folder.doubles.fileDialogs.setNextFileNames({folder.filePath("Stores.mdb")});
        QTest::mouseClick(control<QPushButton>(window, "cmdOpenDatabase"), Qt::LeftButton);
        const FileDialogRequest asked = folder.doubles.fileDialogs.openRequests.last();
        QCOMPARE(asked.filter, QStringLiteral("Stores.mdb |Stores.mdb"));
        QCOMPARE(asked.fileName, folder.filePath("Stores.mdb"));
        QCOMPARE(asked.initialFolder, QString());
        QCOMPARE(listed(window), (QStringList{"IDFormat", "OrderItems", "Supplier", "Tools"}));
        QVERIFY(control<QLabel>(window, "lblReadOnly")->isHidden());
        QVERIFY(folder.doubles.messageBox.shown.isEmpty());

        // A cancelled dialog changes nothing; the dialog keeps the name last chosen.
        folder.doubles.fileDialogs.setNextFileNames({QString()});
        QTest::mouseClick(control<QPushButton>(window, "cmdOpenDatabase"), Qt::LeftButton);
        QCOMPARE(listed(window).size(), 4);
        QCOMPARE(folder.doubles.fileDialogs.openRequests.last().fileName, folder.filePath("Stores.mdb"));
    }

    void showAndExportATable() {
        TestFolder folder;
        DatabaseEdit window(folder.context());
        window.show();
        openFile(folder, &window, makeStores(folder));
        pickTable(&window, "IDFormat");
        auto* grid = control<QTableView>(&window, "grdTable");
        QCOMPARE(grid->model()->rowCount(), 2);
        QCOMPARE(grid->model()->columnCount(), 8);

        exportTo(folder, &window, "IDFormat.csv");
        const FileDialogRequest asked = folder.doubles.fileDialogs.saveRequests.last();
        QCOMPARE(asked.filter, QStringLiteral("*.csv |*.csv"));
        QCOMPARE(asked.fileName, QStringLiteral("IDFormat.csv"));
        QVERIFY(folder.doubles.messageBox.shown.isEmpty());
        QCOMPARE(folder.read("IDFormat.csv"),
                 QByteArray("DRILL,00.00,,,ID Family,,,,\r\nTAP,M0,,,\"ID Family, \"\"metric\"\"\",,,,\r\n"));

        // A cancelled save dialog writes nothing.
        QFile::remove(folder.filePath("IDFormat.csv"));
        exportTo(folder, &window, QString());
        QVERIFY(!QFile::exists(folder.filePath("IDFormat.csv")));
    }

    void nothingToTransfer() {
        TestFolder folder;
        DatabaseEdit window(folder.context());
        window.show();
        exportTo(folder, &window, "none.csv"); // no file opened
        openFile(folder, &window, makeStores(folder));
        exportTo(folder, &window, "none.csv"); // no table picked since the file was opened
        pickTable(&window, "Tools");
        exportTo(folder, &window, "Tools.csv"); // empty table
        QCOMPARE(folder.doubles.messageBox.shown.size(), 3);
        for (const MessageRequest& shown : folder.doubles.messageBox.shown) {
            QCOMPARE(shown.text, QStringLiteral("No Records to transfer"));
            QCOMPARE(shown.title, QStringLiteral("Record data transfer"));
            QCOMPARE(shown.icon, MessageIcon::Warning);
        }
        QVERIFY(folder.doubles.fileDialogs.saveRequests.isEmpty());
        QVERIFY(!QFile::exists(folder.filePath("none.csv")));
        QVERIFY(!QFile::exists(folder.filePath("Tools.csv")));
    }

    void anotherFileReplacesTheListAndEmptiesTheGrid() {
        TestFolder folder;
        DatabaseEdit window(folder.context());
        window.show();
        openFile(folder, &window, makeStores(folder));
        pickTable(&window, "IDFormat");
        openFile(folder, &window, folder.copyTestData("jet/testV1997.mdb"));
        QCOMPARE(listed(&window), (QStringList{"Table1", "Table2", "Table3", "Table4"}));
        QCOMPARE(control<QTableView>(&window, "grdTable")->model(), nullptr);
        QCOMPARE(window.shownTable(), QString());
        QVERIFY(control<QLabel>(&window, "lblReadOnly")->isVisible());

        pickTable(&window, "Table1");
        auto* grid = control<QTableView>(&window, "grdTable");
        QCOMPARE(grid->model()->rowCount(), 2);
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!(grid->model()->flags(grid->model()->index(0, 0)) & Qt::ItemIsEditable));
        exportTo(folder, &window, "Table1.csv");
        const QByteArray csv = folder.read("Table1.csv");
        QCOMPARE(csv.count("\r\n"), 2);
        QVERIFY(csv.contains("abcdefg,hijklmnop,2,222,333333333,444.555,1974-09-21,3.5,True,\r\n"));

        // A file that cannot be opened leaves the window as it was.
        folder.write("broken.mdb", "not a database");
        openFile(folder, &window, folder.filePath("broken.mdb"));
        QCOMPARE(folder.doubles.messageBox.shown.size(), 1);
        QVERIFY(folder.doubles.messageBox.shown.last().text.contains(folder.filePath("broken.mdb")));
        QCOMPARE(listed(&window).size(), 4);
        QCOMPARE(window.shownTable(), QStringLiteral("Table1"));

        // The encrypted file says so and does not bring the window down.
        openFile(folder, &window, folder.copyTestData("jet/office-agile-4.2.accdb"));
        QVERIFY(folder.doubles.messageBox.shown.last().text.contains("encrypted"));
    }

    void awkwardNamesEditsAndRefusedWrites() {
        TestFolder folder;
        DatabaseEdit window(folder.context());
        window.show();
        const QString path = makeOtherSqlite(folder, 5000);
        openFile(folder, &window, path);
        QCOMPARE(listed(&window), (QStringList{"Big", "Empty table", "Parts; DROP TABLE x"}));
        pickTable(&window, "Parts; DROP TABLE x");
        auto* grid = control<QTableView>(&window, "grdTable");
        QCOMPARE(grid->model()->rowCount(), 2);
        QCOMPARE(grid->model()->index(1, 1).data().toString(), QStringLiteral("7"));

        // A change in the grid is stored at once.
        QVERIFY(grid->model()->setData(grid->model()->index(0, 1), 3.75));
        exportTo(folder, &window, "Parts.csv");
        QCOMPARE(folder.read("Parts.csv"), QByteArray("\"bolt, M6\",3.75,\r\n\"nut \"\"hex\"\"\",7,\r\n"));

        // A change the database refuses is reported and not shown as stored.
        QVERIFY(!grid->model()->setData(grid->model()->index(1, 0), QStringLiteral("bolt, M6")));
        QCOMPARE(folder.doubles.messageBox.shown.size(), 1);
        QVERIFY(folder.doubles.messageBox.shown.last().text.contains("was not stored"));
        QCOMPARE(grid->model()->index(1, 0).data().toString(), QStringLiteral("nut \"hex\""));

        // A large table opens without reading all of it.
        pickTable(&window, "Big");
        QVERIFY(grid->model()->rowCount() < 5000);
        exportTo(folder, &window, "Big.csv");
        QCOMPARE(folder.read("Big.csv").count("\r\n"), 5000);
    }

    void helpTogglesTheDescription() {
        TestFolder folder;
        DatabaseEdit window(folder.context());
        window.show();
        auto* help = control<QLabel>(&window, "Help");
        auto* description = control<QLabel>(&window, "lblHelp");
        auto* list = control<QListWidget>(&window, "lstTables");
        QCOMPARE(description->text(), QStringLiteral("This Module enables the change and copying of database data to a "
                                                     "CSV file format suitable for spreadsheet analysis"));
        QVERIFY(description->isHidden() && list->isVisible());
        QTest::mouseClick(help, Qt::LeftButton);
        QVERIFY(description->isVisible() && list->isHidden());
        QTest::mouseClick(help, Qt::LeftButton);
        QVERIFY(description->isHidden() && list->isVisible());
        QVERIFY(!QFile::exists(folder.filePath("HelpModuleItem.ini")) ||
                !folder.read("HelpModuleItem.ini").contains("Database"));
    }
};

QTEST_MAIN(TestDatabaseEdit)
#include "TestDatabaseEdit.moc"
