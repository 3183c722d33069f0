/*
 * Drives the database edit window through its real controls under Qt Test. Helpers build stores
 * and plain SQLite files, open them through the stubbed file dialog, pick tables by clicking the
 * list, edit cells through the grid's own editor and export through the stubbed save dialog. Each
 * test makes a WindowFixture whose folder holds doubles for file dialogs and message boxes; a test
 * queues the names or answers those doubles hand back before it clicks, then reads back what was
 * asked and shown. Results are checked both in the window and in the file itself, which is read on
 * short-lived connections of its own. A file must be opened before a table is picked, and a table
 * picked before its grid, edits or export are looked at.
 */
#include "app/HelpLabel.h"
#include "app/ToolStoreControlMenu.h"
#include "db/StoresDatabase.h"
#include "support/Controls.h"
#include "support/StoredRows.h"
#include "support/TestServer.h"
#include "support/WindowFixture.h"
#include "tableview/DatabaseEdit.h"
#include "tableview/EditableTableModel.h"
#include "utilities/DatabaseRepair.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>

#include <optional>

// Registers std::optional<QString> with the meta-type system so QTest::addColumn and QFETCH can
// carry it; numberCellsAreEditedAsText uses an empty optional to mean the editor is closed without
// typing anything.
Q_DECLARE_METATYPE(std::optional<QString>)

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

// Writes two IDFormat rows into the folder's Stores.mdb and returns its path. The second
// description holds a comma and quotation marks, so an export of this table must quote the field
// and double the inner quotes.
QString makeStores(TestFolder& folder) {
    const QString path = folder.filePath("Stores.mdb"); // the folder's first start made it, empty
    // The connection comes from StoresDatabase itself, so the rows land in the same schema the
    // window later lists; the results of exec are not checked here.
    QSqlQuery insert(*StoresDatabase::connection(path));
    insert.exec(
        "INSERT INTO \"IDFormat\" (\"FormatID\", \"Word2\", \"DescWord1\") VALUES ('DRILL', '00.00', 'ID Family')");
    insert.exec("INSERT INTO \"IDFormat\" (\"FormatID\", \"Word2\", \"DescWord1\") VALUES ('TAP', 'M0', 'ID Family, "
                "\"metric\"')");
    return path;
}

// A plain SQLite file with awkward table names and a constraint that refuses some writes.
QString makeOtherSqlite(TestFolder& folder, int bigRows = 0) {
    const QString path = folder.filePath("other.db");
    {
        // The connection named "setup" is made inside a block so the QSqlDatabase handle and query
        // are destroyed before removeDatabase drops the name. makeSqlite uses the same name, so
        // the two helpers must not run at once.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "setup");
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        // The table name holds a semicolon and SQL words, so the window must list it and quote it
        // as one identifier. The UNIQUE on Name is what refuses the later edit that copies another
        // row's name.
        q.exec("CREATE TABLE \"Parts; DROP TABLE x\" (Name TEXT UNIQUE, Qty REAL)");
        q.exec("INSERT INTO \"Parts; DROP TABLE x\" VALUES ('bolt, M6', 2.5), ('nut \"hex\"', 7)");
        q.exec("CREATE TABLE \"Empty table\" (A TEXT)");
        q.exec("CREATE TABLE Big (N INTEGER, T TEXT)");
        // One transaction around all the inserts keeps a 5000-row setup fast; with bigRows left at
        // 0 the Big table is made but stays empty.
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

// A plain SQLite file made by the statements given.
QString makeSqlite(TestFolder& folder, const QString& name, const QStringList& statements) {
    // Builds a SQLite file at the folder path from the statements, run in order.
    const QString path = folder.filePath(name);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "setup");
        db.setDatabaseName(path);
        // Unlike makeOtherSqlite, a file that will not open or a statement that fails stops the
        // whole run with qFatal, which names the statement and the driver's error.
        if (!db.open())
            qFatal("cannot make %s", qPrintable(path));
        QSqlQuery q(db);
        for (const QString& statement : statements) {
            if (!q.exec(statement))
                qFatal("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("setup");
    return path;
}

// The rows a query gives on a connection of its own, each as its values.
QList<QVariantList> queryValues(const QString& path, const QString& sql) {
    QList<QVariantList> rows;
    {
        // A separate "check" connection reads the file as stored, apart from whatever connection
        // the window holds. The query is finished and the database closed inside the block, so
        // removeDatabase can drop the name afterwards.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check");
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        while (q.next()) {
            QVariantList row;
            // Each row keeps every column of the result, so a SELECT of two expressions gives
            // two-value rows, which is how numberCellsAreEditedAsText reads a value and a
            // comparison together.
            for (int c = 0; c < q.record().count(); ++c)
                row.append(q.value(c));
            rows.append(row);
        }
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("check");
    return rows;
}

// The rows a query gives on a connection of its own, each as the text of its values ("NULL" for none).
QList<QStringList> query(const QString& path, const QString& sql) {
    QList<QStringList> rows;
    for (const QVariantList& values : queryValues(path, sql)) {
        QStringList row;
        for (const QVariant& value : values)
            row.append(value.isNull() ? QStringLiteral("NULL") : value.toString());
        rows.append(row);
    }
    return rows;
}

// Opens the grid's editor on a cell as a double click does; the test fails when it is not a line of text.
QLineEdit* openEditor(QTableView* grid, int row, int column) {
    // Makes the cell current before asking the grid to edit it, as a double click would.
    const QModelIndex cell = grid->model()->index(row, column);
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    QWidget* editor = nullptr;
    // Only the viewport's direct children are searched, and only visible ones count; if several
    // are visible, the last one in child order is taken as the editor.
    const auto children = grid->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (child->isVisible())
            editor = child;
    }
    if (!editor) {
        // qFail records the failure but cannot leave the caller, so a null is returned, and every
        // caller checks the pointer or QTest::currentTestFailed before going on.
        QTest::qFail("no editor opened", __FILE__, __LINE__);
        return nullptr;
    }
    auto* line = qobject_cast<QLineEdit*>(editor);
    // When the editor is some other kind of widget, the failure message names its class, and a
    // null is still returned.
    if (!line)
        QTest::qFail(qPrintable(QStringLiteral("the cell opened a %1, not a line of text")
                                    .arg(QString::fromLatin1(editor->metaObject()->className()))),
                     __FILE__, __LINE__);
    return line;
}

// Types text into a cell's editor (none: leaves it as it opened) and presses Return, as a user does.
void editCell(QTableView* grid, int row, int column, const std::optional<QString>& typed) {
    // A failed openEditor has already recorded the failure, so this just returns.
    QLineEdit* line = openEditor(grid, row, column);
    if (!line)
        return;
    // With no text given, the editor commits exactly what it opened with; this is how a test
    // checks that merely opening and closing a number cell changes nothing stored.
    if (typed)
        line->setText(*typed);
    // Return closes the editor and commits through the grid's delegate, the same path a user's
    // edit takes, rather than calling setData directly.
    QTest::keyClick(line, Qt::Key_Return);
    QCoreApplication::processEvents(); // the grid takes the text when the key's event has passed
}

// Returns the names in the table list in the order the list shows them.
QStringList listed(DatabaseEdit* window) {
    QStringList names;
    auto* list = control<QListWidget>(window, "lstTables");
    for (int i = 0; i < list->count(); ++i)
        names.append(list->item(i)->text());
    return names;
}

void openFile(TestFolder& folder, DatabaseEdit* window, const QString& path) {
    // Queues the path as the next open-dialog answer, then clicks Open Database. On a server run
    // the window asks a question first, so serverDatabaseOfferedBesideFiles also queues a
    // message-box answer.
    folder.doubles.fileDialogs.setNextFileNames({path});
    QTest::mouseClick(control<QPushButton>(window, "cmdOpenDatabase"), Qt::LeftButton);
}

void pickTable(DatabaseEdit* window, const QString& name) {
    auto* list = control<QListWidget>(window, "lstTables");
    const auto items = list->findItems(name, Qt::MatchExactly);
    // Exactly one item must match, so a name the list shows twice, or not at all, fails with that
    // name as the message.
    QVERIFY2(items.size() == 1, qPrintable(name));
    // Scrolls first because the click goes to the item's visual rectangle, which only lies inside
    // the viewport once the item is shown; after the click the window must report that table as
    // shown.
    list->scrollToItem(items.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
    QCOMPARE(window->shownTable(), name);
}

void exportTo(TestFolder& folder, DatabaseEdit* window, const QString& name) {
    // An empty name queues an empty string, which the double returns as a cancelled save dialog;
    // any other name is queued as a full path inside the test folder.
    folder.doubles.fileDialogs.setNextFileNames({name.isEmpty() ? QString() : folder.filePath(name)});
    QTest::mouseClick(control<QPushButton>(window, "cmdTransferData"), Qt::LeftButton);
}

} // namespace

// QTest runs each private slot as a test; a slot with a _data twin runs once per row that twin
// adds.
class TestDatabaseEdit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void menuPresetsTheDialogAndTheStoresTablesAreListed() {
        // On a server run, Open Database asks a question instead of going straight to the named
        // file dialog this test checks.
        if (serverRun())
            QSKIP("the open-file dialog names files; serverDatabaseOfferedBesideFiles covers the server");
        WindowFixture fixture;
        TestFolder& folder = fixture.folder;
        makeStores(folder);
        ToolStoreControlMenu menu(folder.context());
        // The menu entry must exist and be enabled before it is triggered. The window it opens is
        // then found by name in the context's window registry, not created by the test.
        auto* command = menu.findChild<QAction*>("mnuEditDataBase");
        QVERIFY(command && command->isEnabled());
        command->trigger();
        auto* window = static_cast<DatabaseEdit*>(folder.context().windows().find("DatabaseEdit"));
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Database Edit"));
        // Nothing is listed until a file is opened.
        QVERIFY(listed(window).isEmpty());

        folder.doubles.fileDialogs.setNextFileNames({folder.filePath("Stores.mdb")});
        QTest::mouseClick(control<QPushButton>(window, "cmdOpenDatabase"), Qt::LeftButton);
        // The last open request shows how the dialog was preset: a filter naming only Stores.mdb,
        // that file's full path, and no initial folder.
        const FileDialogRequest asked = folder.doubles.fileDialogs.openRequests.last();
        QCOMPARE(asked.filter, QStringLiteral("Stores.mdb |Stores.mdb"));
        QCOMPARE(asked.fileName, folder.filePath("Stores.mdb"));
        QCOMPARE(asked.initialFolder, QString());
        // All four stores tables are listed, and the read-only note stays hidden because the
        // stores file can be edited.
        QCOMPARE(listed(window), (QStringList{"IDFormat", "OrderItems", "Supplier", "Tools"}));
        QVERIFY(control<QLabel>(window, "lblReadOnly")->isHidden());
        QVERIFY(folder.doubles.messageBox.shown.isEmpty());

        // A cancelled dialog changes nothing; the dialog keeps the name last chosen.
        folder.doubles.fileDialogs.setNextFileNames({QString()});
        QTest::mouseClick(control<QPushButton>(window, "cmdOpenDatabase"), Qt::LeftButton);
        QCOMPARE(listed(window).size(), 4);
        QCOMPARE(folder.doubles.fileDialogs.openRequests.last().fileName, folder.filePath("Stores.mdb"));
    }


    // On a server location Open Database offers the stores database there, and any database file beside it.
    void serverDatabaseOfferedBesideFiles() {
        MARROWICK_SERVER_ONLY();
        WindowFixture fixture;
        TestFolder& folder = fixture.folder;
        fixture.addTool(QStringLiteral("T1"), QStringLiteral("first"), 2.5, 4);
        ToolStoreControlMenu menu(fixture.context());
        menu.findChild<QAction*>("mnuEditDataBase")->trigger();
        auto* window = static_cast<DatabaseEdit*>(fixture.context().windows().find("DatabaseEdit"));
        QVERIFY(window);
        // Answering Yes takes the server's stores database: no file dialog is shown, exactly one
        // question is asked, and that question mentions the server.
        folder.doubles.messageBox.setNextAnswers({MessageAnswer::Yes});
        QTest::mouseClick(control<QPushButton>(window, "cmdOpenDatabase"), Qt::LeftButton);
        QVERIFY(folder.doubles.fileDialogs.openRequests.isEmpty());
        QCOMPARE(folder.doubles.messageBox.shown.size(), 1);
        QVERIFY(folder.doubles.messageBox.shown.first().text.contains(QStringLiteral("on the server")));
        const QStringList tables = listed(window);
        for (const char* table : {"IDFormat", "OrderItems", "Supplier", "Tools"})
            QVERIFY2(tables.contains(QLatin1String(table)), qPrintable(tables.join(", ")));

        // No: the file dialog, with no server location preset in it; the file chosen replaces the list.
        const QString file = makeSqlite(folder, "one.db", {"CREATE TABLE One (A TEXT)", "INSERT INTO One VALUES ('x')"});
        // Answering No leads to the file dialog with an empty file name, so no server location is
        // offered as a path, and the chosen file's one table replaces the stores list.
        folder.doubles.messageBox.setNextAnswers({MessageAnswer::No});
        openFile(folder, window, file);
        QCOMPARE(folder.doubles.fileDialogs.openRequests.size(), 1);
        QCOMPARE(folder.doubles.fileDialogs.openRequests.last().fileName, QString());
        QCOMPARE(listed(window), QStringList{"One"});

        // The server stays offered after a file was opened.
        folder.doubles.messageBox.setNextAnswers({MessageAnswer::Yes});
        QTest::mouseClick(control<QPushButton>(window, "cmdOpenDatabase"), Qt::LeftButton);
        // The open-request count stays at one, so the second Yes skipped the file dialog again.
        QCOMPARE(folder.doubles.fileDialogs.openRequests.size(), 1);
        QVERIFY(listed(window).contains(QStringLiteral("Tools")));
    }
    void showAndExportATable() {
        WindowFixture fixture;
        TestFolder& folder = fixture.folder;
        DatabaseEdit window(folder.context());
        window.show();
        openFile(folder, &window, makeStores(folder));
        pickTable(&window, "IDFormat");
        auto* grid = control<QTableView>(&window, "grdTable");
        // Two rows from makeStores and eight IDFormat columns; the export below shows every value
        // followed by a comma, so an eight-column line carries eight commas before its CRLF.
        QCOMPARE(grid->model()->rowCount(), 2);
        QCOMPARE(grid->model()->columnCount(), 8);

        exportTo(folder, &window, "IDFormat.csv");
        const FileDialogRequest asked = folder.doubles.fileDialogs.saveRequests.last();
        // The save dialog is offered a *.csv filter and, as its name, the table name plus .csv,
        // without a folder.
        QCOMPARE(asked.filter, QStringLiteral("*.csv |*.csv"));
        QCOMPARE(asked.fileName, QStringLiteral("IDFormat.csv"));
        QVERIFY(folder.doubles.messageBox.shown.isEmpty());
        // Worked: Word2 stays the text 00.00 and empty fields stay empty. The TAP description ID
        // Family, "metric" holds a comma, so it is wrapped in quotes and each inner quote doubled,
        // giving "ID Family, ""metric""".
        QCOMPARE(folder.read("IDFormat.csv"),
                 QByteArray("DRILL,00.00,,,ID Family,,,,\r\nTAP,M0,,,\"ID Family, \"\"metric\"\"\",,,,\r\n"));

        // A cancelled save dialog writes nothing.
        QFile::remove(folder.filePath("IDFormat.csv"));
        exportTo(folder, &window, QString());
        QVERIFY(!QFile::exists(folder.filePath("IDFormat.csv")));
    }

    void nothingToTransfer() {
        WindowFixture fixture;
        TestFolder& folder = fixture.folder;
        DatabaseEdit window(folder.context());
        window.show();
        exportTo(folder, &window, "none.csv"); // no file opened
        openFile(folder, &window, makeStores(folder));
        exportTo(folder, &window, "none.csv"); // no table picked since the file was opened
        pickTable(&window, "Tools");
        exportTo(folder, &window, "Tools.csv"); // empty table
        // The three cases (no file opened, no table picked since opening, an empty table) each
        // give the same warning with the same title and icon, and none reaches the save dialog, so
        // neither file is written.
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
        WindowFixture fixture;
        TestFolder& folder = fixture.folder;
        DatabaseEdit window(folder.context());
        window.show();
        openFile(folder, &window, makeStores(folder));
        pickTable(&window, "IDFormat");
        // Opening a second file replaces the list, leaves the grid without a model and clears the
        // shown table; this file shows the read-only note.
        openFile(folder, &window, folder.copyTestData("jet/testV1997.mdb"));
        QCOMPARE(listed(&window), (QStringList{"Table1", "Table2", "Table3", "Table4"}));
        QCOMPARE(control<QTableView>(&window, "grdTable")->model(), nullptr);
        QCOMPARE(window.shownTable(), QString());
        QVERIFY(control<QLabel>(&window, "lblReadOnly")->isVisible());

        pickTable(&window, "Table1");
        auto* grid = control<QTableView>(&window, "grdTable");
        QCOMPARE(grid->model()->rowCount(), 2);
        // The grid of this file has no edit triggers and its cells are not editable, yet export
        // still works: two lines, one of them holding a date as 1974-09-21 and a yes/no value as
        // True.
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!(grid->model()->flags(grid->model()->index(0, 0)) & Qt::ItemIsEditable));
        exportTo(folder, &window, "Table1.csv");
        const QByteArray csv = folder.read("Table1.csv");
        QCOMPARE(csv.count("\r\n"), 2);
        QVERIFY(csv.contains("abcdefg,hijklmnop,2,222,333333333,444.555,1974-09-21,3.5,True,\r\n"));

        // A file that cannot be opened leaves the window as it was.
        folder.write("broken.mdb", "not a database");
        // A file that fails to open gives one message naming its path, and the previous file's
        // four tables and its shown Table1 stay in place.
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
        WindowFixture fixture;
        TestFolder& folder = fixture.folder;
        DatabaseEdit window(folder.context());
        window.show();
        const QString path = makeOtherSqlite(folder, 5000);
        openFile(folder, &window, path);
        // The tables come back in name order, not the order in which makeOtherSqlite created them.
        QCOMPARE(listed(&window), (QStringList{"Big", "Empty table", "Parts; DROP TABLE x"}));
        pickTable(&window, "Parts; DROP TABLE x");
        auto* grid = control<QTableView>(&window, "grdTable");
        QCOMPARE(grid->model()->rowCount(), 2);
        // The REAL 7 shows as "7" in the grid.
        QCOMPARE(grid->model()->index(1, 1).data().toString(), QStringLiteral("7"));

        // A change in the grid is stored at once.
        QVERIFY(grid->model()->setData(grid->model()->index(0, 1), 3.75));
        exportTo(folder, &window, "Parts.csv");
        // The export after setData carries 3.75 in the first row, and both names are quoted, the
        // second with its inner quotes doubled.
        QCOMPARE(folder.read("Parts.csv"), QByteArray("\"bolt, M6\",3.75,\r\n\"nut \"\"hex\"\"\",7,\r\n"));

        // A change the database refuses is reported and not shown as stored.
        QVERIFY(!grid->model()->setData(grid->model()->index(1, 0), QStringLiteral("bolt, M6")));
        QCOMPARE(folder.doubles.messageBox.shown.size(), 1);
        QVERIFY(folder.doubles.messageBox.shown.last().text.contains("was not stored"));
        QCOMPARE(grid->model()->index(1, 0).data().toString(), QStringLiteral("nut \"hex\""));

        // A large table opens without reading all of it.
        pickTable(&window, "Big");
        // rowCount reports all 5000 rows while rowsRead stays below that, yet the export writes
        // 5000 lines, so exporting reads past what the grid has fetched.
        QCOMPARE(grid->model()->rowCount(), 5000);
        QVERIFY(qobject_cast<EditableTableModel*>(grid->model())->rowsRead() < 5000);
        exportTo(folder, &window, "Big.csv");
        QCOMPARE(folder.read("Big.csv").count("\r\n"), 5000);
    }

    // A large table as the storekeeper reads it: its record count shown, the real last record one
    // Ctrl+End away, columns as wide as their headings and contents (up to a limit), one line per
    // record, numbers right-aligned; and only the blocks looked at are read.
    void largeTableIsReadAsShown() {
        WindowFixture fixture;
        TestFolder& folder = fixture.folder;
        const int rows = 20000;
        const QString longText = QString("a description far longer than any column should be made ").repeated(4);
        // Worked: the recursive query makes 20000 rows. Row i gets PartRef "T" followed by i, the
        // last one "T20000 last", and OutstandingQuantity i * 0.5. Only row 1 gets the long Note,
        // four copies of the sentence, which is enough to push that column to the width limit.
        const QString path = makeSqlite(
            folder, "large.db",
            {"CREATE TABLE Items (\"PartRef\" TEXT, \"OutstandingQuantity\" REAL, Note TEXT)",
             QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                     "WHERE i < %1) INSERT INTO Items SELECT 'T' || i || CASE WHEN i = %1 THEN ' last' ELSE '' END, "
                     "i * 0.5, "
                     "CASE WHEN i = 1 THEN '%2' ELSE 'n' END FROM n")
                 .arg(rows)
                 .arg(longText)});
        DatabaseEdit window(folder.context());
        window.show();
        // Waits until the window is exposed, so the grid has real geometry before widths and row
        // heights are checked.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        openFile(folder, &window, path);
        pickTable(&window, "Items");
        auto* grid = control<QTableView>(&window, "grdTable");
        auto* model = qobject_cast<EditableTableModel*>(grid->model());
        QVERIFY(model);
        // The count label formats the number with the current locale, so the expected text is
        // built the same way, for example "20,000 records" where the locale groups thousands with
        // commas.
        QCOMPARE(control<QLabel>(&window, "lblRowCount")->text(), QString("%1 records").arg(QLocale().toString(rows)));
        QCOMPARE(model->rowCount(), rows);

        grid->setFocus();
        grid->setCurrentIndex(model->index(0, 0));
        // Ctrl+End must land on the real last row, 19999, which holds "T20000 last", while
        // rowsRead stays within BlocksKept times BlockSize, so the model reaches the end without
        // reading the blocks in between.
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(grid->currentIndex().row(), rows - 1);
        QCOMPARE(model->index(grid->currentIndex().row(), 0).data().toString(), QString("T%1 last").arg(rows));
        QVERIFY(model->rowsRead() <= EditableTableModel::BlocksKept * EditableTableModel::BlockSize);
        // Blocks near the end are read from the end: each holds its rows in the table's order.
        for (const int row : {rows - 1, rows - 33, rows - 300, rows - 1000, rows / 2 + 5, 300})
            QCOMPARE(model->index(row, 0).data().toString(),
                     QString("T%1%2").arg(row + 1).arg(row == rows - 1 ? " last" : ""));

        const QFontMetrics header(grid->horizontalHeader()->font());
        // Every column must be wider than its heading in the header font and no wider than
        // MaxColumnWidth; the Note column, holding the long text, sits exactly at that limit.
        for (int column = 0; column < model->columnCount(); ++column) {
            const QString heading = model->headerData(column, Qt::Horizontal).toString();
            QVERIFY2(grid->columnWidth(column) > header.horizontalAdvance(heading), qPrintable(heading));
            QVERIFY(grid->columnWidth(column) <= DatabaseEdit::MaxColumnWidth);
        }
        QCOMPARE(grid->columnWidth(2), DatabaseEdit::MaxColumnWidth);
        // The last records' longer IDs and figures are measured too, not only the first block's.
        const QFontMetrics cells(grid->font());
        // Column 0 must fit "T20000 last", which only the last record holds, so widths are
        // measured from the end blocks as well as the first.
        QVERIFY(grid->columnWidth(0) > cells.horizontalAdvance(QString("T%1 last").arg(rows)));
        QVERIFY(!grid->wordWrap());
        // The first and last rows are the same height and under two text lines, and word wrap is
        // off, so the long Note never makes a row taller.
        QCOMPARE(grid->verticalHeader()->sectionSize(0), grid->verticalHeader()->sectionSize(rows - 1));
        QVERIFY(grid->verticalHeader()->sectionSize(0) < 2 * grid->fontMetrics().height());
        // Only the horizontal part of the alignment role is compared, so any vertical flag the
        // model adds makes no difference.
        const auto alignment = [&](int column) {
            return model->index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                   Qt::AlignHorizontal_Mask;
        };
        QCOMPARE(alignment(1), Qt::AlignRight);
        QCOMPARE(alignment(0), Qt::AlignLeft);

        openFile(folder, &window,
                 makeSqlite(folder, "one.db", {"CREATE TABLE One (A TEXT)", "INSERT INTO One VALUES ('x')"}));
        pickTable(&window, "One");
        // A one-row table gets the singular "1 record", not "1 records".
        QCOMPARE(control<QLabel>(&window, "lblRowCount")->text(), QString("1 record"));
    }

    void anEditLandsOnTheOneRecordEdited_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("thenTyped"); // typed next into the last column of the same grid row
        QTest::addColumn<QString>("check");     // the table's rows in stored order
        QTest::addColumn<QStringList>("expected");
        // Worked: Lines rows 0 and 1 are identical, and typing 5 into Qty of grid row 1 must
        // change only the second stored row, so the model cannot find a record by its values
        // alone.
        QTest::newRow("identical order lines")
            << "Lines" << 1 << 2 << "5" << QString() << "SELECT * FROM Lines ORDER BY rowid"
            << QStringList{"O1|T1|2", "O1|T1|5", "O2|T2|1"};
        QTest::newRow("identical lines, text")
            << "Lines" << 0 << 1 << "T9" << QString() << "SELECT * FROM Lines ORDER BY rowid"
            << QStringList{"O1|T9|2", "O1|T1|2", "O2|T2|1"};
        // In Odd, columns named rowid and oid take over those SQLite aliases, so the check orders
        // by _rowid_, the alias still left for the hidden row id.
        QTest::newRow("columns named rowid and oid")
            << "Odd" << 1 << 2 << "changed" << QString() << "SELECT * FROM Odd ORDER BY _rowid_"
            << QStringList{"r|o|same", "r|o|changed"};
        // A WITHOUT ROWID table has no row id at all, so the edit must find its record by the
        // primary key (a, b).
        QTest::newRow("without row ids, by the key")
            << "Keyed" << 1 << 2 << "changed" << QString() << "SELECT * FROM Keyed ORDER BY a, b"
            << QStringList{"k|1|same", "k|2|changed"};
        // Worked: changing b of grid row 0 from 1 to 7, then typing into v on the same grid row,
        // must reach the record now keyed (k, 7); ordered by a, b, the rows read k|2|same,
        // k|7|moved.
        QTest::newRow("a changed key, then the record again")
            << "Keyed" << 0 << 1 << "7"
            << "moved"
            << "SELECT * FROM Keyed ORDER BY a, b" << QStringList{"k|2|same", "k|7|moved"};
        // The same for an INTEGER PRIMARY KEY, which is the row id itself: id 1 becomes 10, and
        // the next edit must follow the record to id 10.
        QTest::newRow("a changed row id, then the record again")
            << "Numbered" << 0 << 0 << "10"
            << "moved"
            << "SELECT * FROM Numbered ORDER BY id" << QStringList{"2|same", "10|moved"};
    }

    void anEditLandsOnTheOneRecordEdited() {
        QFETCH(QString, table);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, thenTyped);
        QFETCH(QString, check);
        QFETCH(QStringList, expected);
        WindowFixture fixture;
        TestFolder& folder = fixture.folder;
        const QString path =
            makeSqlite(folder, "rows.db",
                       {"CREATE TABLE Lines (OrderID TEXT, ToolID TEXT, Qty REAL)",
                        "INSERT INTO Lines VALUES ('O1', 'T1', 2), ('O1', 'T1', 2), ('O2', 'T2', 1)",
                        "CREATE TABLE Odd (\"rowid\" TEXT, oid TEXT, v TEXT)",
                        "INSERT INTO Odd VALUES ('r', 'o', 'same'), ('r', 'o', 'same')",
                        "CREATE TABLE Keyed (a TEXT, b INTEGER, v TEXT, PRIMARY KEY (a, b)) WITHOUT ROWID",
                        "INSERT INTO Keyed VALUES ('k', 1, 'same'), ('k', 2, 'same')",
                        "CREATE TABLE Numbered (id INTEGER PRIMARY KEY, v TEXT)",
                        "INSERT INTO Numbered VALUES (1, 'same'), (2, 'same')"});
        DatabaseEdit window(folder.context());
        window.show();
        openFile(folder, &window, path);
        pickTable(&window, table);
        // A helper may have failed through qFail, which does not leave this slot, so each step
        // stops the test before it uses a grid that may have no model or editor.
        if (QTest::currentTestFailed())
            return;
        auto* grid = control<QTableView>(&window, "grdTable");
        editCell(grid, row, column, typed);
        if (QTest::currentTestFailed())
            return;
        // The grid must show the typed text once the editor has closed.
        QCOMPARE(grid->model()->index(row, column).data().toString(), typed);
        if (!thenTyped.isEmpty())
            editCell(grid, row, grid->model()->columnCount() - 1, thenTyped);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(folder.doubles.messageBox.texts(), QStringList());
        QStringList rows;
        // Each stored row is joined with "|" to compare against the expected strings, with NULL
        // written as "NULL".
        for (const QStringList& values : query(path, check))
            rows.append(values.join('|'));
        QCOMPARE(rows, expected);
    }

    void aViewIsShownReadOnly() {
        WindowFixture fixture;
        TestFolder& folder = fixture.folder;
        const QString path =
            makeSqlite(folder, "rows.db",
                       {"CREATE TABLE Lines (OrderID TEXT, ToolID TEXT, Qty REAL)",
                        "INSERT INTO Lines VALUES ('O1', 'T1', 2), ('O1', 'T1', 2), ('O2', 'T2', 1)",
                        "CREATE VIEW \"Line totals\" AS SELECT ToolID, sum(Qty) AS Total FROM Lines GROUP BY ToolID"});
        DatabaseEdit window(folder.context());
        window.show();
        openFile(folder, &window, path);
        // The view is listed beside the table, both in name order.
        QCOMPARE(listed(&window), (QStringList{"Line totals", "Lines"}));
        pickTable(&window, "Line totals");
        if (QTest::currentTestFailed())
            return;
        auto* grid = control<QTableView>(&window, "grdTable");
        auto* note = control<QLabel>(&window, "lblReadOnly");
        QCOMPARE(grid->model()->rowCount(), 2);
        // The note names the view and says read-only; the grid has no edit triggers, the cell is
        // not editable, setData is refused, and the quantities in Lines stay 2, 2, 1.
        QVERIFY(note->isVisible());
        QVERIFY(note->text().contains("Line totals") && note->text().contains("read-only"));
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        const QModelIndex total = grid->model()->index(0, 1);
        QVERIFY(!(grid->model()->flags(total) & Qt::ItemIsEditable));
        QVERIFY(!grid->model()->setData(total, QStringLiteral("9")));
        QCOMPARE(query(path, "SELECT Qty FROM Lines"), (QList<QStringList>{{"2"}, {"2"}, {"1"}}));
        exportTo(folder, &window, "totals.csv");
        // Export still works on the view: the sum of Qty per ToolID gives T1 as 2 + 2 = 4 and T2
        // as 1.
        QCOMPARE(folder.read("totals.csv"), QByteArray("T1,4,\r\nT2,1,\r\n"));

        // A table of the same file can be changed again.
        pickTable(&window, "Lines");
        if (QTest::currentTestFailed())
            return;
        // Picking a table of the same file hides the note again and makes its cells editable.
        QVERIFY(note->isHidden());
        QVERIFY(grid->model()->flags(grid->model()->index(0, 1)) & Qt::ItemIsEditable);
        QCOMPARE(folder.doubles.messageBox.texts(), QStringList());
    }

    void numberCellsAreEditedAsText_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("stored"); // an SQL value
        QTest::addColumn<std::optional<QString>>("typed");
        QTest::addColumn<QString>("type"); // what the cell holds afterwards
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // An empty optional means the editor closes with the text it opened with.
        const std::optional<QString> leftAsItWas;
        // Indexes into the names list of the test's Prices table, in the order Item, Price, Count,
        // Amount, Anything, Due.
        const int item = 0, price = 1, count = 2, amount = 3, anything = 4, due = 5;
        // Left-as-it-was rows check that opening a stored number and pressing Return keeps the
        // same value; 0.1 + 0.2 is stored as the SQL sum, which must survive a round trip through
        // text.
        QTest::newRow("12.375 left as it was") << price << "12.375" << leftAsItWas << "real"
                                               << "12.375"
                                               << "";
        QTest::newRow("0.001 left as it was") << price << "0.001" << leftAsItWas << "real"
                                              << "0.001"
                                              << "";
        QTest::newRow("0.1 + 0.2 left as it was") << price << "0.1 + 0.2" << leftAsItWas << "real"
                                                  << "0.1 + 0.2"
                                                  << "";
        // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so an INTEGER column
        // must keep every digit through the editor.
        QTest::newRow("a large whole number left as it was") << count << "9007199254740993" << leftAsItWas << "integer"
                                                             << "9007199254740993"
                                                             << "";
        QTest::newRow("12.375 typed") << price << "1" << std::optional<QString>("12.375") << "real"
                                      << "12.375"
                                      << "";
        QTest::newRow("spaces around") << price << "1" << std::optional<QString>(" 0.001 ") << "real"
                                       << "0.001"
                                       << "";
        // Worked: "1e3" in a REAL column is stored as the real 1000.0, and "7" in the next row as
        // 7.0, so the column's type decides the kind stored.
        QTest::newRow("exponent") << price << "1" << std::optional<QString>("1e3") << "real"
                                  << "1000.0"
                                  << "";
        QTest::newRow("whole number, REAL column") << price << "1" << std::optional<QString>("7") << "real"
                                                   << "7.0"
                                                   << "";
        QTest::newRow("every digit of a large whole number")
            << count << "1" << std::optional<QString>("9007199254740993") << "integer"
            << "9007199254740993"
            << "";
        // A NUMERIC column keeps 12.375 as a real with its decimals.
        QTest::newRow("NUMERIC column keeps the decimals")
            << amount << "1" << std::optional<QString>("12.375") << "real"
            << "12.375"
            << "";
        QTest::newRow("a number in a column without type")
            << anything << "2.5" << std::optional<QString>("3.25") << "real"
            << "3.25"
            << "";
        // Text that does not parse as a number, such as "12,5" or "abc", is refused: the old 2.5
        // stays and the message quotes the typed text.
        QTest::newRow("a comma") << price << "2.5" << std::optional<QString>("12,5") << "real"
                                 << "2.5"
                                 << "\"12,5\" is not a number";
        QTest::newRow("letters") << price << "2.5" << std::optional<QString>("abc") << "real"
                                 << "2.5"
                                 << "\"abc\" is not a number";
        // An emptied number cell is stored as NULL.
        QTest::newRow("emptied") << price << "2.5" << std::optional<QString>("") << "null"
                                 << "NULL"
                                 << "";
        // In a TEXT column the typed text is kept as it is, leading zeros and trailing space
        // included.
        QTest::newRow("text stays as typed") << item << "'x'" << std::optional<QString>("007 ") << "text"
                                             << "'007 '"
                                             << "";
        // A refused entry in an empty number cell leaves it NULL.
        QTest::newRow("an empty number cell") << price << "NULL" << std::optional<QString>("x") << "null"
                                              << "NULL"
                                              << "\"x\" is not a number";
        // A DATE column keeps typed dates as text, not converted to a number.
        QTest::newRow("a date stays text") << due << "'2024-01-05'" << std::optional<QString>("2024-02-01") << "text"
                                           << "'2024-02-01'"
                                           << "";
        QTest::newRow("no text left as it was") << item << "NULL" << leftAsItWas << "null"
                                                << "NULL"
                                                << "";
    }

    void numberCellsAreEditedAsText() {
        QFETCH(int, column);
        QFETCH(QString, stored);
        QFETCH(std::optional<QString>, typed);
        QFETCH(QString, type);
        QFETCH(QString, value);
        QFETCH(QString, message);
        const QStringList names{"Item", "Price", "Count", "Amount", "Anything", "Due"};
        WindowFixture fixture;
        TestFolder& folder = fixture.folder;
        const QString path = makeSqlite(
            folder, "prices.db",
            {"CREATE TABLE Prices (Item TEXT, Price REAL, Count INTEGER, Amount NUMERIC, Anything, Due DATE)",
             QStringLiteral("INSERT INTO Prices (%1) VALUES (%2)").arg(names.at(column), stored)});
        DatabaseEdit window(folder.context());
        window.show();
        openFile(folder, &window, path);
        pickTable(&window, "Prices");
        if (QTest::currentTestFailed())
            return;
        auto* grid = control<QTableView>(&window, "grdTable");
        editCell(grid, 0, column, typed);
        if (QTest::currentTestFailed())
            return;
        const QString field = names.at(column);
        const QList<QVariantList> held =
            queryValues(path, QStringLiteral("SELECT %1, %1 IS %2 FROM Prices").arg(field, value));
        QCOMPARE(held.size(), 1);
        QCOMPARE(fileKind(held.at(0).at(0)), type);
        QCOMPARE(held.at(0).at(1).toString(), QStringLiteral("1"));
        if (message.isEmpty()) {
            QCOMPARE(folder.doubles.messageBox.texts(), QStringList());
        } else {
            QCOMPARE(folder.doubles.messageBox.shown.size(), 1);
            const QString shown = folder.doubles.messageBox.shown.first().text;
            // A refusal shows exactly one message, naming the reason, the column and the file's
            // path.
            QVERIFY2(shown.contains(message) && shown.contains(field) && shown.contains(path), qPrintable(shown));
        }
    }

    void theTableListFollowsTheKeyboard() {
        WindowFixture fixture;
        TestFolder& folder = fixture.folder;
        DatabaseEdit window(folder.context());
        window.show();
        openFile(folder, &window, makeStores(folder));
        pickTable(&window, "IDFormat");
        if (QTest::currentTestFailed())
            return;
        auto* list = control<QListWidget>(&window, "lstTables");
        auto* grid = control<QTableView>(&window, "grdTable");
        // Down, End and Home move the list's current item, and each move shows that table at once;
        // the first heading OrderItemsId shows the grid followed the move.
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(window.shownTable(), QStringLiteral("OrderItems"));
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("OrderItemsId"));
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(window.shownTable(), QStringLiteral("Tools"));
        QTest::keyClick(list, Qt::Key_Home);
        QCOMPARE(window.shownTable(), QStringLiteral("IDFormat"));
        QCOMPARE(grid->model()->rowCount(), 2);
        // A click on the table shown keeps it shown.
        pickTable(&window, "IDFormat");
        if (QTest::currentTestFailed())
            return;
        // No message was raised by the keyboard moves or the repeated click.
        QCOMPARE(folder.doubles.messageBox.texts(), QStringList());
    }

    void aRepairClosingTheFileEmptiesTheGrid() {
        WindowFixture fixture;
        TestFolder& folder = fixture.folder;
        const QString path = makeStores(folder);
        {
            // 3000 Tools rows are written in one transaction on the stores connection, so the grid
            // reads only part of them at first. Part refs are padded to four digits, T0000 to
            // T2999, so the last one can be looked up by its text.
            QSqlDatabase db = *StoresDatabase::connection(path);
            QVERIFY(db.transaction());
            QSqlQuery insert(db);
            insert.prepare("INSERT INTO \"Tools\" (\"PartRef\", \"Description\", \"Quantity\") VALUES (?, ?, ?)");
            for (int i = 0; i < 3000; ++i) {
                insert.addBindValue(QStringLiteral("T%1").arg(i, 4, 10, QLatin1Char('0')));
                insert.addBindValue(QStringLiteral("tool %1").arg(i));
                insert.addBindValue(i);
                QVERIFY(insert.exec());
            }
            QVERIFY(db.commit());
        }
        DatabaseEdit window(folder.context());
        window.show();
        openFile(folder, &window, path);
        pickTable(&window, "Tools");
        if (QTest::currentTestFailed())
            return;
        auto* grid = control<QTableView>(&window, "grdTable");
        auto* closedNote = control<QLabel>(&window, "lblFileClosed");
        QVERIFY(qobject_cast<EditableTableModel*>(grid->model())->rowsRead() < 3000);
        QVERIFY(closedNote->isHidden());

        // Text still being typed into a cell is stored before the file closes.
        QLineEdit* typing = openEditor(grid, 0, 1);
        QVERIFY(typing);
        typing->setText(QStringLiteral("first tool"));
        // The repair runs while the editor still holds "first tool". Afterwards the grid has no
        // model, no table is shown, and the closed-file note names both the file and the table.
        const Result<RepairReport> repaired = repairStoresDatabase(path, QDateTime(QDate(2026, 3, 14), QTime(14, 5)));
        QVERIFY2(repaired.ok(), qPrintable(repaired.error()));
        QCOMPARE(grid->model(), nullptr);
        QCOMPARE(window.shownTable(), QString());
        QVERIFY(closedNote->isVisible());
        QVERIFY2(closedNote->text().contains(path) && closedNote->text().contains("Tools"),
                 qPrintable(closedNote->text()));

        // Picked again, the table is read from the file as it is now, every row of it, and takes edits.
        pickTable(&window, "Tools");
        if (QTest::currentTestFailed())
            return;
        QVERIFY(closedNote->isHidden());
        // fetchMore is called until canFetchMore is false, so every row is loaded before row 2999
        // is checked and edited.
        while (grid->model()->canFetchMore(QModelIndex()))
            grid->model()->fetchMore(QModelIndex());
        QCOMPARE(grid->model()->rowCount(), 3000);
        QCOMPARE(grid->model()->index(2999, 0).data().toString(), QStringLiteral("T2999"));
        editCell(grid, 2999, 1, QStringLiteral("last tool"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(folder.doubles.messageBox.texts(), QStringList());
        // Both edits are in the file: the text pending when the repair closed it, and the one
        // typed after the table was picked again.
        QCOMPARE(
            query(path,
                  "SELECT \"Description\" FROM \"Tools\" WHERE \"PartRef\" IN ('T0000', 'T2999') ORDER BY \"PartRef\""),
            (QList<QStringList>{{"first tool"}, {"last tool"}}));
    }

    void tablesWithAwkwardNames_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("dot") << "Stock.2024";
        QTest::newRow("brackets") << "[Old] tools";
        QTest::newRow("bracket inside") << "a]b[c";
        QTest::newRow("quotation marks") << "Tools \"A\"";
        QTest::newRow("apostrophe") << "it's";
        QTest::newRow("backticks") << "`x`";
        // Mixes a dot, quotes, brackets and an apostrophe, so a name that looks schema-qualified
        // must still be quoted as one identifier.
        QTest::newRow("all of them") << "main.\"[x]\".'y'";
    }

    void tablesWithAwkwardNames() {
        QFETCH(QString, name);
        WindowFixture fixture;
        TestFolder& folder = fixture.folder;
        // quoteIdentifier builds both statements, so the window must reach the same table by its
        // plain name; the Other table, holding "not this", would show up if the grid or the edit
        // reached the wrong table.
        const QString path =
            makeSqlite(folder, "names.db",
                       {QStringLiteral("CREATE TABLE %1 (Name TEXT, Qty REAL)").arg(quoteIdentifier(name)),
                        QStringLiteral("INSERT INTO %1 VALUES ('a, b', 1.5), ('c', 2)").arg(quoteIdentifier(name)),
                        "CREATE TABLE Other (Name TEXT)", "INSERT INTO Other VALUES ('not this')"});
        DatabaseEdit window(folder.context());
        window.show();
        openFile(folder, &window, path);
        QVERIFY(listed(&window).contains(name));
        pickTable(&window, name);
        if (QTest::currentTestFailed())
            return;
        auto* grid = control<QTableView>(&window, "grdTable");
        QCOMPARE(grid->model()->rowCount(), 2);
        QCOMPARE(grid->model()->index(0, 0).data().toString(), QStringLiteral("a, b"));
        exportTo(folder, &window, "named.csv");
        // Worked: "a, b" holds a comma, so it is quoted, while c and the numbers are written bare,
        // each followed by a comma.
        QCOMPARE(folder.read("named.csv"), QByteArray("\"a, b\",1.5,\r\nc,2,\r\n"));
        editCell(grid, 1, 0, QStringLiteral("d"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(folder.doubles.messageBox.texts(), QStringList());
        // The edit changed only the second row of the named table.
        QCOMPARE(query(path, QStringLiteral("SELECT Name FROM %1").arg(quoteIdentifier(name))),
                 (QList<QStringList>{{"a, b"}, {"d"}}));
    }

    void helpTogglesTheDescription() {
        WindowFixture fixture;
        TestFolder& folder = fixture.folder;
        DatabaseEdit window(folder.context());
        window.show();
        auto* help = control<QLabel>(&window, "Help");
        auto* description = control<QLabel>(&window, "lblHelp");
        auto* list = control<QListWidget>(&window, "lstTables");
        QCOMPARE(description->text(), QStringLiteral("This Module enables the change and copying of database data to a "
                                                     "CSV file format suitable for spreadsheet analysis"));
        // The description starts hidden with the list shown; each click on the Help label swaps
        // which of the two is visible.
        QVERIFY(description->isHidden() && list->isVisible());
        QTest::mouseClick(help, Qt::LeftButton);
        QVERIFY(description->isVisible() && list->isHidden());
        QTest::mouseClick(help, Qt::LeftButton);
        QVERIFY(description->isHidden() && list->isVisible());
        // Toggling help writes nothing about Database into HelpModuleItem.ini, whether or not that
        // file exists.
        QVERIFY(!QFile::exists(folder.filePath("HelpModuleItem.ini")) ||
                !folder.read("HelpModuleItem.ini").contains("Database"));
    }
};

// QTEST_MAIN makes the application object the widgets need and runs the slots; the moc include
// builds the meta-object for the Q_OBJECT class declared in this source file.
QTEST_MAIN(TestDatabaseEdit)
#include "TestDatabaseEdit.moc"
