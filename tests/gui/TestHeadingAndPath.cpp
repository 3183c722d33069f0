/*
 * Drives the heading-address and database-location windows through a fresh fixture's window
 * manager, then checks the bytes in the folder's files, the texts and tooltips of controls, and
 * the texts caught by the message-box double. init builds a WindowFixture for each test slot and
 * cleanup drops it, so files written by one test never reach the next. m_folder points into that
 * fixture and is nulled before the fixture is reset. Data-driven slots pair a _data method, which
 * declares columns and rows, with a slot of the same name that QFETCHes them. The case-blind
 * dialog filter, the menu commands and the Help labels' markers are tested too.
 */
#include "app/ModuleWindow.h"
#include "app/QtServices.h"
#include "app/ToolStoreControlMenu.h"
#include "program/ProgramStart.h"
#include "support/Controls.h"
#include "support/WindowFixture.h"
#include "support/WriteLimit.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

// The five heading field names in file order: entry i is loaded from, and written to, line i + 1
// of HeadingAddress.ini.
const char* const headingFields[] = {"txtLine1", "txtLine2", "TxtLine3", "txtLine4", "txtLine5"};

// Gathers the field texts in headingFields order, so a whole window state can be checked with one
// QStringList comparison.
QStringList headingTexts(QWidget* window) {
    QStringList texts;
    for (const char* name : headingFields)
        texts << control<QLineEdit>(window, name)->text();
    return texts;
}

} // namespace

class TestHeadingAndPath : public QObject {
    Q_OBJECT

private:
    // Owns everything one test slot uses; init recreates it and cleanup releases it.
    std::unique_ptr<WindowFixture> m_fixture;
    // Non-owning pointer into m_fixture, valid only between init and cleanup.
    TestFolder* m_folder = nullptr;

    // All windows under test are shown, found and reused through this manager of the folder's
    // context.
    WindowManager& windows() { return m_folder->context().windows(); }
    // Every text the message-box double has recorded since the fixture was made; tests check its
    // size for exactly none, one or two messages.
    QStringList messages() const { return m_folder->doubles.messageBox.texts(); }
    // The help editor, used here only as a second window so that activation can move away and come
    // back.
    ModuleWindow* other() { return windows().instance(QStringLiteral("MarrowickHelpEdit")); }

private Q_SLOTS:
    void init() {
        m_fixture = std::make_unique<WindowFixture>();
        m_folder = &m_fixture->folder;
    }
    // The pointer is cleared before the fixture it points into is destroyed.
    void cleanup() {
        m_folder = nullptr;
        m_fixture.reset();
    }

    // ----- company heading -----

    void headingLoadsAsFarAsTheFileHasLines() {
        // Only three CR LF lines, so fields 4 and 5 have nothing to load and stay empty.
        m_folder->write("HeadingAddress.ini", "Marrowick Works\r\nUnit 4, Mill Lane\r\nHebden\r\n");
        ModuleWindow* heading = windows().show(QStringLiteral("HeadingAddress"));
        QCOMPARE(heading->windowTitle(), QStringLiteral("Company Address"));
        QCOMPARE(headingTexts(heading), QStringList({"Marrowick Works", "Unit 4, Mill Lane", "Hebden", "", ""}));
        QCOMPARE(control<QLineEdit>(heading, "TxtLine3")->toolTip(), QStringLiteral("Address Line 3"));

        // Unsaved edits: the file's three lines come back, the two fields after them keep what was typed.
        for (const char* name : headingFields)
            control<QLineEdit>(heading, name)->setText(QStringLiteral("typed"));
        // Moving activation away and back makes the window reload on activation; only the fields
        // that have a file line are overwritten.
        m_fixture->activate(other());
        m_fixture->activate(heading);
        QCOMPARE(headingTexts(heading),
                 QStringList({"Marrowick Works", "Unit 4, Mill Lane", "Hebden", "typed", "typed"}));
        QVERIFY(messages().isEmpty());
    }

    // Each row holds the five field texts and the exact file bytes expected; the 60-character row
    // shows that a long line is written uncut.
    void updateHeadingWritesExactlyFiveLines_data() {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("all empty") << QStringList(5, QString()) << QByteArray("\r\n\r\n\r\n\r\n\r\n");
        QTest::newRow("filled, a long line kept whole")
            << QStringList({"Marrowick Works", "Unit 4, Mill Lane", "", QString(60, 'x'), "HX7 8AB"})
            << QByteArray("Marrowick Works\r\nUnit 4, Mill Lane\r\n\r\n") + QByteArray(60, 'x') + "\r\nHX7 8AB\r\n";
    }
    void updateHeadingWritesExactlyFiveLines() {
        QFETCH(QStringList, fields);
        QFETCH(QByteArray, file);
        // Six old lines, while the update must leave exactly five, so the sixth has to go.
        m_folder->write("HeadingAddress.ini", "old 1\r\nold 2\r\nold 3\r\nold 4\r\nold 5\r\nold 6\r\n");
        ModuleWindow* heading = windows().show(QStringLiteral("HeadingAddress"));
        for (int i = 0; i < 5; ++i)
            control<QLineEdit>(heading, headingFields[i])->setText(fields.at(i));
        auto* update = control<QPushButton>(heading, "cmdUpdateRecord");
        QCOMPARE(update->text(), QStringLiteral("Update Heading"));
        QTest::mouseClick(update, Qt::LeftButton);
        // For example, the all-empty row must give five CR LF pairs, ten bytes in all.
        QCOMPARE(m_folder->read("HeadingAddress.ini"), file);
    }

    void headingFileMissingOrUnwritableSaysSo() {
        const QString path = m_folder->context().folder().filePath("HeadingAddress.ini");
        // Removes the file the fixture made, so that opening the window has to report it.
        QVERIFY(QFile::remove(path));
        ModuleWindow* heading = windows().show(QStringLiteral("HeadingAddress"));
        QCOMPARE(messages().size(), 1);
        // The message has to name the full path, not just the file name.
        QVERIFY(messages().first().contains(path));
        QCOMPARE(headingTexts(heading), QStringList(5, QString()));
        // Update Heading creates it.
        control<QLineEdit>(heading, "txtLine1")->setText(QStringLiteral("Marrowick Works"));
        QTest::mouseClick(control<QPushButton>(heading, "cmdUpdateRecord"), Qt::LeftButton);
        // Empty fields are still written as empty lines: the one filled line, then four CR LF
        // pairs.
        QCOMPARE(m_folder->read("HeadingAddress.ini"), QByteArray("Marrowick Works\r\n\r\n\r\n\r\n\r\n"));

        // A folder in the file's place cannot be written over.
        QVERIFY(QFile::remove(path));
        // With a directory standing at the path the write fails, and a second message, again
        // naming the path, is expected.
        QVERIFY(QDir().mkdir(path));
        QTest::mouseClick(control<QPushButton>(heading, "cmdUpdateRecord"), Qt::LeftButton);
        QCOMPARE(messages().size(), 2);
        QVERIFY(messages().last().contains(path));
    }

    // Opening the window and saving at once gives the file back as it was, whatever its lines hold.
    void openAndUpdateLeavesTheFileAsItWas_data() {
        // Each row is a file that a load followed at once by a save must give back byte for byte.
        QTest::addColumn<QByteArray>("file");
        // A 40000-character line is longer than QLineEdit's default maxLength of 32767, so the
        // field must not cut it on load.
        QTest::newRow("a line longer than a line edit's default limit")
            << QByteArray("Marrowick Works\r\n") + QByteArray(40000, 'x') + "\r\n\r\nHebden\r\nHX7 8AB\r\n";
        // Only CR LF splits lines here; a lone LF stays inside the first line and must come back
        // as it was.
        QTest::newRow("a lone LF inside a line") << QByteArray("Unit 4\nMill Lane\r\n\r\n\r\n\r\n\r\n");
        // Non-ASCII UTF-8 bytes must survive the load and save unchanged.
        QTest::newRow("text beyond ASCII")
            << QByteArray("\xe2\x82\xac \xe2\x80\x99s \xf0\x9f\x94\xa7\r\n\r\n\r\n\r\n\r\n");
    }
    void openAndUpdateLeavesTheFileAsItWas() {
        QFETCH(QByteArray, file);
        m_folder->write("HeadingAddress.ini", file);
        ModuleWindow* heading = windows().show(QStringLiteral("HeadingAddress"));
        // No edit is made between show and click, so any change to the file could only come from
        // the load or the save.
        QTest::mouseClick(control<QPushButton>(heading, "cmdUpdateRecord"), Qt::LeftButton);
        QCOMPARE(m_folder->read("HeadingAddress.ini"), file);
        QVERIFY(messages().isEmpty());
    }

    // Each row maps pasted text to the field text expected: each break becomes one space, with CR
    // LF counted as a single break.
    void pastedLineBreaksBecomeSpaces_data() {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("field");
        QTest::newRow("CR LF") << QStringLiteral("Unit 4,\r\nMill Lane") << QStringLiteral("Unit 4, Mill Lane");
        QTest::newRow("every kind of break")
            << QStringLiteral("a\nb\rc\u2028d\u2029e\u0085f\vg\fh") << QStringLiteral("a b c d e f g h");
        // No trimming: CR LF gives one leading space and the two LFs give two trailing spaces, so
        // the field holds " x  ".
        QTest::newRow("breaks at the ends") << QStringLiteral("\r\nx\n\n") << QStringLiteral(" x  ");
    }
    void pastedLineBreaksBecomeSpaces() {
        QFETCH(QString, pasted);
        QFETCH(QString, field);
        ModuleWindow* heading = windows().show(QStringLiteral("HeadingAddress"));
        auto* line2 = control<QLineEdit>(heading, "txtLine2");
        // The cursor is put between the brackets, so the paste lands in the middle of the field
        // and the brackets show where it ends.
        line2->setText(QStringLiteral("[]"));
        line2->setCursorPosition(1);
        QGuiApplication::clipboard()->setText(pasted);
        line2->paste();
        QCOMPARE(line2->text(), QLatin1Char('[') + field + QLatin1Char(']'));
        // For the CR LF row the field is 17 characters long, so the cursor must stand at 18.
        QCOMPARE(line2->cursorPosition(), 1 + field.size()); // behind the pasted text
        // A drop or a typed-in insertion takes the same way.
        auto* line4 = control<QLineEdit>(heading, "txtLine4");
        // insert() must go through the same replacement as a paste.
        line4->insert(pasted);
        QCOMPARE(line4->text(), field);
        QTest::mouseClick(control<QPushButton>(heading, "cmdUpdateRecord"), Qt::LeftButton);
        QCOMPARE(m_folder->read("HeadingAddress.ini"),
                 "\r\n[" + field.toUtf8() + "]\r\n\r\n" + field.toUtf8() + "\r\n\r\n");
    }

    // On a full disk every writer says so, naming the file, and leaves the old file whole.
    void fullDiskLeavesTheFilesWhole_data() {
        // Each row gives a window, the object name of its writing button and the file that button
        // writes; two rows share one window and file.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("file");
        QTest::newRow("Update Heading") << "HeadingAddress"
                                        << "cmdUpdateRecord"
                                        << "HeadingAddress.ini";
        QTest::newRow("Set Default") << "SetStoresDatabasePath"
                                     << "cmdSetBlank"
                                     << "StoresPos.ini";
        QTest::newRow("Change") << "SetStoresDatabasePath"
                                << "cmdChangePath"
                                << "StoresPos.ini";
        QTest::newRow("help editor Save") << "MarrowickHelpEdit"
                                          << "cmdSave"
                                          << "MarrowickHelp.txt";
    }
    void fullDiskLeavesTheFilesWhole() {
        QFETCH(QString, window);
        QFETCH(QString, button);
        QFETCH(QString, file);
        // All three files get known contents, so whichever row runs has a "before" to compare
        // with.
        m_folder->write("HeadingAddress.ini", "Marrowick Works\r\nUnit 4\r\n\r\n\r\n\r\n");
        m_folder->write("StoresPos.ini", "/srv/stores/Stores.mdb\r\n");
        m_folder->write("MarrowickHelp.txt", "** Help **\r\n");
        const QByteArray before = m_folder->read(file);
        ModuleWindow* shown = windows().show(window);
        QVERIFY(messages().isEmpty());
        // Queued for every row, so that the Change row's dialog has a path to return.
        m_folder->doubles.fileDialogs.setNextFileNames({QStringLiteral("/srv/other/Stores.mdb")});
        {
            // Scoped so that the limit lasts only for the click and ends before the file is read
            // back below.
            WriteLimit full(0);
            QTest::mouseClick(control<QPushButton>(shown, button.toLatin1().constData()), Qt::LeftButton);
        }
        QCOMPARE(messages().size(), 1);
        // QVERIFY2 prints the actual message if it lacks the full path.
        QVERIFY2(messages().first().contains(m_folder->context().folder().filePath(file)),
                 qPrintable(messages().first()));
        QCOMPARE(m_folder->read(file), before);
        // Only the file itself may match file + "*", so no temporary or backup copy may be left
        // beside it.
        QCOMPARE(QDir(m_folder->path()).entryList({file + "*"}, QDir::Files), QStringList({file}));
        // After the failed write the label must still show the stored path, not the chosen one.
        if (window == QLatin1String("SetStoresDatabasePath"))
            QCOMPARE(control<QLabel>(shown, "lblDatabasePath")->text(), QStringLiteral("/srv/stores/Stores.mdb"));
        if (window == QLatin1String("MarrowickHelpEdit"))
            QVERIFY(!shown->windowTitle().contains(QStringLiteral("Saved")));
    }

    // ----- database location -----

    void setDefaultWritesStoresMdb() {
        m_folder->write("StoresPos.ini", "/srv/elsewhere/Stores.mdb\r\n");
        ModuleWindow* window = windows().show(QStringLiteral("SetStoresDatabasePath"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Set Database Path"));
        auto* shown = control<QLabel>(window, "lblDatabasePath");
        QCOMPARE(shown->text(), QStringLiteral("/srv/elsewhere/Stores.mdb"));
        QTest::mouseClick(control<QPushButton>(window, "cmdSetBlank"), Qt::LeftButton);
        // Set Default writes the bare name Stores.mdb, whatever path was stored before.
        QCOMPARE(m_folder->read("StoresPos.ini"), QByteArray("Stores.mdb\r\n"));
        QCOMPARE(shown->text(), QStringLiteral("Stores.mdb"));
    }

    void locationShownUnchanged() {
        // No location rule here: a network path is shown as stored.
        m_folder->write("StoresPos.ini", "\\\\server\\stores\\Stores.mdb\r\nsecond line\r\n");
        ModuleWindow* window = windows().show(QStringLiteral("SetStoresDatabasePath"));
        QCOMPARE(control<QLabel>(window, "lblDatabasePath")->text(), QStringLiteral("\\\\server\\stores\\Stores.mdb"));
    }

    void changeWritesTheChosenPath() {
        ModuleWindow* window = windows().show(QStringLiteral("SetStoresDatabasePath"));
        // A path with a space in it, which must be stored just as the dialog returned it.
        const QString chosen = QStringLiteral("/srv/stores 2026/archive/stores.mdb");
        m_folder->doubles.fileDialogs.setNextFileNames({chosen});
        auto* change = control<QPushButton>(window, "cmdChangePath");
        QCOMPARE(change->toolTip(), QStringLiteral("Click to Update databsae location path"));
        QTest::mouseClick(change, Qt::LeftButton);

        QCOMPARE(m_folder->doubles.fileDialogs.openRequests.size(), 1);
        const FileDialogRequest& asked = m_folder->doubles.fileDialogs.openRequests.first();
        // Description and pattern pairs separated by "|"; qtCaseBlindFileFilter turns them into
        // Qt's form, as tested in openDialogIgnoresLetterCase.
        QCOMPARE(asked.filter, QStringLiteral("Stores.mdb |Stores.mdb|All files|*"));
        QCOMPARE(asked.fileName, QStringLiteral("Stores.mdb"));
        // With no StoresPos.ini written by the test, the first dialog starts in the program folder
        // with the default name.
        QCOMPARE(asked.initialFolder, m_folder->context().folder().path()); // where Stores.mdb lies
        QCOMPARE(m_folder->read("StoresPos.ini"), chosen.toUtf8() + "\r\n");

        // The next activation shows it, and the next dialog starts from it.
        control<QLabel>(window, "lblDatabasePath")->clear();
        m_fixture->activate(other());
        m_fixture->activate(window);
        QCOMPARE(control<QLabel>(window, "lblDatabasePath")->text(), chosen);
        // No further name is queued, so this dialog is cancelled and nothing may be written.
        QTest::mouseClick(change, Qt::LeftButton); // cancelled: nothing changes
        QCOMPARE(m_folder->doubles.fileDialogs.openRequests.last().fileName, chosen);
        // The initial folder is the stored path without its file name.
        QCOMPARE(m_folder->doubles.fileDialogs.openRequests.last().initialFolder,
                 QStringLiteral("/srv/stores 2026/archive"));
        QCOMPARE(m_folder->read("StoresPos.ini"), chosen.toUtf8() + "\r\n");
        QCOMPARE(control<QLabel>(window, "lblDatabasePath")->text(), chosen);
        QVERIFY(messages().isEmpty());
    }

    void locationFileMissingSaysSo() {
        const QString path = m_folder->context().folder().filePath("StoresPos.ini");
        QVERIFY(QFile::remove(path));
        ModuleWindow* window = windows().show(QStringLiteral("SetStoresDatabasePath"));
        QCOMPARE(messages().size(), 1);
        QVERIFY(messages().first().contains(path));
        // With no location file the label stays empty.
        QVERIFY(control<QLabel>(window, "lblDatabasePath")->text().isEmpty());
        // Set Default creates the missing file again.
        QTest::mouseClick(control<QPushButton>(window, "cmdSetBlank"), Qt::LeftButton);
        QCOMPARE(m_folder->read("StoresPos.ini"), QByteArray("Stores.mdb\r\n"));

        // Unwritable: the label keeps showing what is stored.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
        m_folder->doubles.fileDialogs.setNextFileNames({QStringLiteral("/srv/Stores.mdb")});
        QTest::mouseClick(control<QPushButton>(window, "cmdChangePath"), Qt::LeftButton);
        QCOMPARE(messages().size(), 2);
        QVERIFY(messages().last().contains(path));
        // The label keeps "Stores.mdb", which Set Default wrote, not the path whose write failed.
        QCOMPARE(control<QLabel>(window, "lblDatabasePath")->text(), QStringLiteral("Stores.mdb"));
    }

    // A location starting with ":" names a file in the program folder, not one of Qt's resources.
    void locationWithLeadingColonIsAFileName() {
        // A real copy of the stores database under that name, so that opening IDFormats finds a
        // database to use.
        const QString path = m_folder->context().folder().filePath(":x.mdb");
        QVERIFY(QFile::copy(m_folder->filePath("Stores.mdb"), path));
        m_folder->write("StoresPos.ini", ":x.mdb\r\n");
        windows().show(QStringLiteral("IDFormats"));
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
        // The stored ":x.mdb" must resolve to this file in the program folder.
        QCOMPARE(*m_folder->context().folder().databasePath(), path);
    }

    // Only the first start in a folder creates the stores database. Later, a missing one is reported by
    // name by the window that needs it, and nothing is created in its place.
    void missingStoresDatabaseAtALaterStart() {
        // The fixture's first start has already created Stores.mdb.
        const QString path = m_folder->context().folder().filePath("Stores.mdb");
        QVERIFY(QFile::exists(path)); // made by the first start
        QVERIFY(QFile::remove(path));
        // A second prepareStart acts as a later start: it has to succeed without creating the
        // database again.
        QVERIFY(prepareStart(m_folder->context().folder()).ok());
        QVERIFY(!QFile::exists(path));
        // IDFormats needs the database, so it is the window that has to report the missing file by
        // its full path.
        windows().show(QStringLiteral("IDFormats"));
        QCOMPARE(messages().size(), 1);
        QVERIFY2(messages().first().contains(path), qPrintable(messages().first()));
        QVERIFY(!QFile::exists(path));

        // A missing StoresPos.ini is not re-created either; the windows name it.
        const QString location = m_folder->context().folder().filePath("StoresPos.ini");
        QVERIFY(QFile::remove(location));
        QVERIFY(prepareStart(m_folder->context().folder()).ok());
        QVERIFY(!QFile::exists(location));
        QVERIFY(!QFile::exists(path));
    }

    // The open-file dialog lists the database under any letter case, and every file on request. Qt's own
    // dialog ignores case already; the spelled-out patterns are for desktop dialogs that do not, and must
    // still work in Qt's.
    void openDialogIgnoresLetterCase() {
        // Each letter becomes a bracketed pair such as [sS], while dots, "*", digits and existing
        // sets such as [ab] stay; pairs become "description (patterns)" joined by ";;".
        QCOMPARE(qtCaseBlindFileFilter(QStringLiteral("Stores.mdb |Stores.mdb|All files|*")),
                 QStringLiteral("Stores.mdb ([sS][tT][oO][rR][eE][sS].[mM][dD][bB]);;All files (*)"));
        // Several patterns separated by ";" come out separated by spaces inside one pair of
        // parentheses.
        QCOMPARE(qtCaseBlindFileFilter(QStringLiteral("Data|*.csv;[ab]1.txt")),
                 QStringLiteral("Data (*.[cC][sS][vV] [ab]1.[tT][xX][tT])"));

        QTemporaryDir dir;
        // Five empty files: three spellings of the database name, plus two files that the first
        // filter must leave out.
        const QStringList names{"STORES.MDB", "Stores.mdb", "notes.txt", "other.mdb", "stores.mdb"};
        for (const QString& name : names) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QFileDialog dialog(nullptr, QString(), dir.path(),
                           qtCaseBlindFileFilter(QStringLiteral("Stores.mdb |Stores.mdb|All files|*")));
        // Qt's widget dialog is forced so that its file list can be read; the test's own comment
        // says the patterns must work there as well.
        dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
        dialog.show();
        // "listView" is the object name of the file list inside Qt's widget-based dialog.
        auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
        QVERIFY(list);
        // Reads the names of the rows under the root index, sorted so that the check does not
        // depend on the model's order.
        auto listed = [list] {
            QStringList shown;
            for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
                shown << list->model()->index(row, 0, list->rootIndex()).data().toString();
            shown.sort();
            return shown;
        };
        // QTRY_COMPARE retries, because the dialog's file system model fills in after show().
        QTRY_COMPARE(listed(), QStringList({"STORES.MDB", "Stores.mdb", "stores.mdb"}));
        // The last filter is "All files (*)", which lists all five files.
        dialog.selectNameFilter(dialog.nameFilters().last());
        QTRY_COMPARE(listed(), names);
    }

    // ----- menu commands and Help labels -----

    void menuCommandsOpenTheWindows_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("window");
        QTest::newRow("Heading Address") << "mnuHeadingAddress"
                                         << "HeadingAddress";
        QTest::newRow("Change Database Path") << "mnuDatabasePath"
                                              << "SetStoresDatabasePath";
        QTest::newRow("Edit Help") << "mnuHelpEdit"
                                   << "MarrowickHelpEdit";
    }
    void menuCommandsOpenTheWindows() {
        QFETCH(QString, action);
        QFETCH(QString, window);
        // The menu is built on this fixture's context, so its actions open windows in the same
        // manager that the test queries.
        ToolStoreControlMenu menu(m_folder->context());
        auto* command = menu.findChild<QAction*>(action);
        QVERIFY(command);
        QVERIFY(command->isEnabled());
        command->trigger();
        ModuleWindow* shown = windows().find(window);
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(shown->objectName(), window);
        // A second trigger must bring up the same window object, not a new one.
        command->trigger();
        QCOMPARE(windows().find(window), shown); // one instance
    }

    void helpLabelsWriteTheirMarkers_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QByteArray>("marker");
        QTest::newRow("heading") << "HeadingAddress" << QByteArray("** Heading Address **\r\n");
        QTest::newRow("database path") << "SetStoresDatabasePath" << QByteArray("** Set Database Path **\r\n");
    }
    // Clicking a window's Help label must write that window's marker line and show the help
    // viewer.
    void helpLabelsWriteTheirMarkers() {
        QFETCH(QString, window);
        QFETCH(QByteArray, marker);
        ModuleWindow* shown = windows().show(window);
        auto* help = control<QLabel>(shown, "Help");
        QCOMPARE(help->text(), QStringLiteral("Help"));
        QTest::mouseClick(help, Qt::LeftButton);
        // The file holds only the marker line, ending in CR LF.
        QCOMPARE(m_folder->read("HelpModuleItem.ini"), marker);
        ModuleWindow* viewer = windows().find(QStringLiteral("MarrowickHelp"));
        QVERIFY(viewer && viewer->isVisible());
    }
};

QTEST_MAIN(TestHeadingAndPath)
#include "TestHeadingAndPath.moc"
