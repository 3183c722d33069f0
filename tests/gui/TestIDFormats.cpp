/*
 * Exercises the IDFormats window through WindowFixture. Each test builds a fresh fixture with its
 * own folder and database, then opens the window through the context's window manager. It drives
 * buttons and line edits with QTest and checks both the eight fields on screen and the IDFormat
 * rows. Input and message boxes are fixture doubles: they are primed with setNextAnswers before a
 * click and their recorded requests are inspected afterwards. Edits are only written when the
 * cursor moves, the window closes or it is reactivated, so the order of setText, navigation and
 * row queries matters.
 */
#include "support/WindowFixture.h"

#include "app/HelpLabel.h"
#include "app/ToolStoreControlMenu.h"
#include "widgets/NavigationBar.h"
#include "db/TableCursor.h"
#include "stock/IDFormats.h"
#include "stock/ToolStock.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

// The order matches the column order of allFormats, so shown() and fixture.rows(allFormats) give
// strings that can be compared directly; "txtword4" keeps its lower-case w because it is looked up
// by that exact name when Word4 is edited below.
const char* const wordFields[] = {"txtFormatID",  "txtWord2",     "txtWord3",     "txtword4",
                                  "txtWordDesc1", "txtWordDesc2", "txtWordDesc3", "txtWordDesc4"};

// What the window shows, its eight fields joined by "|".
QString shown(QWidget* window) {
    // For a window showing no record every field is empty, so the result is seven bars, "|||||||".
    QStringList texts;
    for (const char* name : wordFields)
        texts.append(control<QLineEdit>(window, name)->text());
    return texts.join(u'|');
}

// Columns follow wordFields, so a row reads FormatID, Word2, Word3, Word4, then DescWord1 to
// DescWord4; ORDER BY keeps multi-row results in a fixed order for comparisons.
const QString allFormats =
    QStringLiteral("SELECT \"FormatID\", \"Word2\", \"Word3\", \"Word4\", \"DescWord1\", \"DescWord2\", \"DescWord3\", "
                   "\"DescWord4\" FROM \"IDFormat\" ORDER BY \"FormatID\"");

} // namespace

class TestIDFormats : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Checks the fixed layout: the Label5 caption is two headings separated by exactly 34 spaces,
    // the ID field is read-only, and the navigation bar and cursor share the name datIDFormats but
    // report caption and table separately.
    void windowAndControls() {
        WindowFixture fixture;
        IDFormats* window = fixture.folder.context().windows().show<IDFormats>();
        QCOMPARE(window->objectName(), QStringLiteral("IDFormats"));
        QCOMPARE(window->windowTitle(), QStringLiteral("ID Formats"));
        QCOMPARE(control<QLabel>(window, "Label5")->text(),
                 QStringLiteral("ID Format") + QString(34, u' ') + QStringLiteral("ID Format Description"));
        QVERIFY(!control<QLineEdit>(window, "txtFormatID")->isEnabled());
        QCOMPARE(control<QLineEdit>(window, "txtFormatID")->toolTip(), QStringLiteral("ID Format Id First Word/Name"));
        QCOMPARE(control<NavigationBar>(window, "datIDFormats")->caption(), QStringLiteral("IDFormats"));
        QCOMPARE(control<TableCursor>(window, "datIDFormats")->recordSource(), QStringLiteral("IDFormat"));
        QVERIFY(control<QPushButton>(window, "cmdAddFind")->isEnabled());

        // Clicking the help label writes the window's help heading, CRLF-terminated, into
        // HelpModuleItem.ini in the fixture folder.
        QTest::mouseClick(control<HelpLabel>(window, "Help"), Qt::LeftButton);
        QCOMPARE(fixture.folder.read(QStringLiteral("HelpModuleItem.ini")), QByteArray("** ID Formats **\r\n"));
    }

    // Both menu entries are enabled even with an empty database; triggering mnuToolStock must
    // register a window that can be found by the name ToolStock.
    void menuCommandsEnabled() {
        WindowFixture fixture;
        ToolStoreControlMenu menu(fixture.folder.context());
        QVERIFY(control<QAction>(&menu, "mnuIDFormats")->isEnabled());
        QVERIFY(control<QAction>(&menu, "mnuToolStock")->isEnabled());
        control<QAction>(&menu, "mnuToolStock")->trigger();
        QVERIFY(fixture.folder.context().windows().find(QStringLiteral("ToolStock")));
    }

    // The answers check that the ID is stored exactly as typed: surrounding spaces are not
    // trimmed, and a quote and a bar are neither rejected nor escaped.
    void addFindAddsOneFormat_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("plain") << QStringLiteral("DRILL");
        QTest::newRow("spaces kept as typed") << QStringLiteral(" DRILL BIT ");
        QTest::newRow("quote and bar") << QStringLiteral("O'BRIEN|X");
    }
    void addFindAddsOneFormat() {
        QFETCH(QString, answer);
        WindowFixture fixture;
        IDFormats* window = fixture.folder.context().windows().show<IDFormats>();
        // A new fixture database has no formats, so the window starts with nothing shown and its
        // word fields disabled.
        QCOMPARE(shown(window), QStringLiteral("|||||||"));
        // With no format shown there is nothing to type into.
        QVERIFY(!control<QLineEdit>(window, "txtWord2")->isEnabled());

        // One answer is queued, so the double returns it to the single input box that Add/Find
        // opens.
        fixture.folder.doubles.inputBox.setNextAnswers({answer});
        QTest::mouseClick(control<QPushButton>(window, "cmdAddFind"), Qt::LeftButton);

        QCOMPARE(fixture.folder.doubles.inputBox.asked.size(), 1);
        QCOMPARE(fixture.folder.doubles.inputBox.asked[0].prompt,
                 QStringLiteral("Please Enter Format ID Reference to Add or Find."));
        QCOMPARE(fixture.folder.doubles.inputBox.asked[0].title, QStringLiteral("Format ID Reference Add/Find"));
        QCOMPARE(fixture.folder.doubles.inputBox.asked[0].initialText, QString());
        // A new format gets the typed ID and the default first description "ID Family", with every
        // other word empty; for "DRILL" the row is "DRILL||||ID Family|||".
        QCOMPARE(fixture.rows(allFormats), QStringList{answer + QStringLiteral("||||ID Family|||")});
        QCOMPARE(shown(window), answer + QStringLiteral("||||ID Family|||"));
        QVERIFY(fixture.folder.doubles.messageBox.shown.isEmpty());
        QVERIFY(control<QLineEdit>(window, "txtWord2")->isEnabled());

        // Words typed into the new format are stored when the cursor next moves.
        control<QLineEdit>(window, "txtWord2")->setText(QStringLiteral("00.00"));
        // With one row, cmdFirst stays on the same record, but the move still writes the pending
        // Word2 edit.
        QTest::mouseClick(control<QToolButton>(window, "cmdFirst"), Qt::LeftButton);
        QCOMPARE(fixture.rows(allFormats), QStringList{answer + QStringLiteral("|00.00|||ID Family|||")});
    }

    // An ID that already exists is found and shown, never added again. The lookup is repeated
    // while TAP is already shown, and then once with the input box cancelled; the table must stay
    // unchanged throughout.
    void addFindFindsExistingFormat() {
        WindowFixture fixture;
        fixture.addFormat(QStringLiteral("DRILL"), QStringLiteral("00.00"), QStringLiteral("HSS"), {"ID Family"});
        fixture.addFormat(QStringLiteral("TAP"), QStringLiteral("M6"), QString(), {"ID Family", "Thread"});
        const QStringList before = fixture.rows(allFormats);
        IDFormats* window = fixture.folder.context().windows().show<IDFormats>();
        // The window opens on the first format by ID, DRILL, with its three words and one
        // description.
        QCOMPARE(shown(window), QStringLiteral("DRILL|00.00|HSS||ID Family|||"));

        for (int repeat = 0; repeat < 2; ++repeat) {
            fixture.folder.doubles.inputBox.setNextAnswers({QStringLiteral("TAP")});
            QTest::mouseClick(control<QPushButton>(window, "cmdAddFind"), Qt::LeftButton);
            QCOMPARE(shown(window), QStringLiteral("TAP|M6|||ID Family|Thread||"));
            QCOMPARE(fixture.rows(allFormats), before);
        }
        // A cancelled input box does nothing.
        QTest::mouseClick(control<QPushButton>(window, "cmdAddFind"), Qt::LeftButton);
        QCOMPARE(shown(window), QStringLiteral("TAP|M6|||ID Family|Thread||"));
        QCOMPARE(fixture.rows(allFormats), before);
        QVERIFY(fixture.folder.doubles.messageBox.shown.isEmpty());
    }

    // OK deletes DRILL and the window moves on to TAP; Cancel keeps both rows and leaves DRILL on
    // screen.
    void deleteAsksThenDeletes_data() {
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("shownAfter");
        QTest::newRow("OK") << MessageAnswer::Ok << QStringList{QStringLiteral("TAP")}
                            << QStringLiteral("TAP|M6||||||");
        QTest::newRow("Cancel") << MessageAnswer::Cancel << QStringList{QStringLiteral("DRILL"), QStringLiteral("TAP")}
                                << QStringLiteral("DRILL|00.00||||||");
    }
    void deleteAsksThenDeletes() {
        QFETCH(MessageAnswer, answer);
        QFETCH(QStringList, left);
        QFETCH(QString, shownAfter);
        WindowFixture fixture;
        fixture.addFormat(QStringLiteral("DRILL"), QStringLiteral("00.00"));
        fixture.addFormat(QStringLiteral("TAP"), QStringLiteral("M6"));
        // This tool's PartRef begins with "DRILL", so it shows that deleting a format does not
        // cascade to tools.
        fixture.addTool(QStringLiteral("DRILL 12.50"));
        IDFormats* window = fixture.folder.context().windows().show<IDFormats>();

        fixture.folder.doubles.messageBox.setNextAnswers({answer});
        QTest::mouseClick(control<QPushButton>(window, "cmdDelete"), Qt::LeftButton);

        // Exactly one confirmation is asked, with OK and Cancel buttons and no icon.
        QCOMPARE(fixture.folder.doubles.messageBox.shown.size(), 1);
        const MessageRequest& asked = fixture.folder.doubles.messageBox.shown[0];
        QCOMPARE(asked.text, QStringLiteral("Do you really want to Delete this Record"));
        QCOMPARE(asked.title, QStringLiteral("Delete Record"));
        QCOMPARE(asked.buttons, MessageButtons::OkCancel);
        QCOMPARE(asked.icon, MessageIcon::None);
        QCOMPARE(fixture.rows(QStringLiteral("SELECT \"FormatID\" FROM \"IDFormat\" ORDER BY \"FormatID\"")), left);
        QCOMPARE(shown(window), shownAfter);
        // Tools whose IDs begin with a deleted format's ID stay.
        QCOMPARE(fixture.rows(QStringLiteral("SELECT \"PartRef\" FROM \"Tools\"")),
                 QStringList{QStringLiteral("DRILL 12.50")});
    }

    // No answer is primed, yet the row is deleted, so this test relies on the message-box double's
    // default reply to the confirmation.
    void deleteOnlyFormatThenNothingToDelete() {
        WindowFixture fixture;
        fixture.addFormat(QStringLiteral("DRILL"), QStringLiteral("00.00"));
        IDFormats* window = fixture.folder.context().windows().show<IDFormats>();
        QTest::mouseClick(control<QPushButton>(window, "cmdDelete"), Qt::LeftButton);
        QVERIFY(fixture.rows(allFormats).isEmpty());
        QCOMPARE(shown(window), QStringLiteral("|||||||"));
        // Once the table is empty the fields are disabled, because there is no record to edit.
        QVERIFY(!control<QLineEdit>(window, "txtWordDesc1")->isEnabled());

        // With no record shown, Delete asks nothing.
        QTest::mouseClick(control<QPushButton>(window, "cmdDelete"), Qt::LeftButton);
        // The count is still the one confirmation from the first click, so the second Delete
        // showed nothing.
        QCOMPARE(fixture.folder.doubles.messageBox.shown.size(), 1);
    }

    void editsStoredWhenSteppingAndClosing() {
        WindowFixture fixture;
        fixture.addFormat(QStringLiteral("DRILL"));
        fixture.addFormat(QStringLiteral("TAP"));
        IDFormats* window = fixture.folder.context().windows().show<IDFormats>();

        control<QLineEdit>(window, "txtWord2")->setText(QStringLiteral("00.00"));
        control<QLineEdit>(window, "txtWordDesc2")->setText(QStringLiteral("Diameter, mm"));
        // Moving to TAP must first write both DRILL edits; the query below reads them straight
        // from the database.
        QTest::mouseClick(control<QToolButton>(window, "cmdNext"), Qt::LeftButton);
        QCOMPARE(control<QLineEdit>(window, "txtFormatID")->text(), QStringLiteral("TAP"));
        QCOMPARE(fixture.rows(
                     QStringLiteral("SELECT \"Word2\", \"DescWord2\" FROM \"IDFormat\" WHERE \"FormatID\" = 'DRILL'")),
                 QStringList{QStringLiteral("00.00|Diameter, mm")});

        control<QLineEdit>(window, "txtword4")->setText(QStringLiteral("L"));
        // close() returns true, meaning the close was accepted, and the pending Word4 edit on TAP
        // is written as the window closes.
        QVERIFY(window->close());
        QCOMPARE(fixture.rows(QStringLiteral("SELECT \"Word4\" FROM \"IDFormat\" WHERE \"FormatID\" = 'TAP'")),
                 QStringList{QStringLiteral("L")});
    }

    void databaseThatCannotBeOpened() {
        WindowFixture fixture;
        fixture.addFormat(QStringLiteral("DRILL"));
        // A relative name that does not exist in the folder, so opening the database fails when
        // the window is shown.
        fixture.setDatabaseLocation(QStringLiteral("Missing.mdb"));
        WindowManager& windows = fixture.folder.context().windows();
        IDFormats* window = windows.show<IDFormats>();

        // Exactly one error message, and it names the missing file.
        QCOMPARE(fixture.folder.doubles.messageBox.shown.size(), 1);
        QVERIFY2(fixture.folder.doubles.messageBox.shown[0].text.contains(QStringLiteral("Missing.mdb")),
                 qPrintable(fixture.folder.doubles.messageBox.shown[0].text));
        QCOMPARE(shown(window), QStringLiteral("|||||||"));
        // Every data command and the navigation bar are disabled, while Help stays usable.
        for (const char* command : {"cmdAddFind", "cmdDelete"})
            QVERIFY(!control<QPushButton>(window, command)->isEnabled());
        QVERIFY(!control<NavigationBar>(window, "datIDFormats")->isEnabled());
        QVERIFY(control<HelpLabel>(window, "Help")->isEnabled());

        // The next activation with a good location works again.
        fixture.setDatabaseLocation(fixture.databasePath);
        windows.show<ToolStock>();
        QCOMPARE(windows.show<IDFormats>(), window);
        QCOMPARE(shown(window), QStringLiteral("DRILL|||||||"));
        QVERIFY(control<QPushButton>(window, "cmdAddFind")->isEnabled());
        QVERIFY(control<NavigationBar>(window, "datIDFormats")->isEnabled());
        QCOMPARE(fixture.folder.doubles.messageBox.shown.size(), 1);
    }

    // Three ways reactivation can fail: the settings file removed, replaced by a folder of the
    // same name, or the location pointing at a file that is not a database; "named" is the file
    // the error must mention.
    void failedActivationShowsNothingOfTheOldFile_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("named"); // the file the message names
        QTest::newRow("StoresPos.ini missing") << "missing"
                                               << "StoresPos.ini";
        QTest::newRow("StoresPos.ini unreadable") << "folder"
                                                  << "StoresPos.ini";
        QTest::newRow("not a database") << "not a database"
                                        << "Bad.mdb";
    }
    void failedActivationShowsNothingOfTheOldFile() {
        QFETCH(QString, failure);
        QFETCH(QString, named);
        WindowFixture fixture;
        fixture.addFormat(QStringLiteral("DRILL"), QStringLiteral("00.00"));
        IDFormats* window = fixture.folder.context().windows().show<IDFormats>();
        QCOMPARE(shown(window), QStringLiteral("DRILL|00.00||||||"));
        // An unsaved edit made just before the failure; it must be written to the database that
        // was open, not lost or carried over.
        control<QLineEdit>(window, "txtWordDesc2")->setText(QStringLiteral("Diameter"));

        const QString settings = fixture.folder.filePath(QStringLiteral("StoresPos.ini"));
        if (failure == QLatin1String("not a database")) {
            fixture.folder.write(QStringLiteral("Bad.mdb"), QByteArray("this is not a database file at all"));
            fixture.setDatabaseLocation(QStringLiteral("Bad.mdb"));
        } else {
            // Removing the settings file covers "missing"; making a folder at the same path covers
            // "folder", where the name exists but cannot be read as a file.
            QVERIFY(QFile::remove(settings));
            if (failure == QLatin1String("folder"))
                QVERIFY(QDir().mkdir(settings));
        }
        fixture.reactivate(window);

        QCOMPARE(fixture.folder.doubles.messageBox.shown.size(), 1);
        QVERIFY2(fixture.folder.doubles.messageBox.shown[0].text.contains(named),
                 qPrintable(fixture.folder.doubles.messageBox.shown[0].text));
        // After the failure nothing of the old database stays on screen, and every command, the
        // navigation bar and all eight fields are disabled.
        QCOMPARE(shown(window), QStringLiteral("|||||||"));
        for (const char* command : {"cmdAddFind", "cmdDelete"})
            QVERIFY(!control<QPushButton>(window, command)->isEnabled());
        QVERIFY(!control<NavigationBar>(window, "datIDFormats")->isEnabled());
        for (const char* field : wordFields)
            QVERIFY2(!control<QLineEdit>(window, field)->isEnabled(), field);
        // What was typed into the format shown went to its own file.
        QCOMPARE(fixture.rows(QStringLiteral("SELECT \"FormatID\", \"Word2\", \"DescWord2\" FROM \"IDFormat\"")),
                 QStringList{QStringLiteral("DRILL|00.00|Diameter")});
    }

    // The format is added behind the open window's back, so it only appears after the window is
    // reactivated by switching to ToolStock and back.
    void activationSeesOtherWindowsChanges() {
        WindowFixture fixture;
        WindowManager& windows = fixture.folder.context().windows();
        IDFormats* window = windows.show<IDFormats>();
        QCOMPARE(shown(window), QStringLiteral("|||||||"));
        fixture.addFormat(QStringLiteral("REAMER"), QStringLiteral("0.00"));
        windows.show<ToolStock>();
        windows.show<IDFormats>();
        QCOMPARE(shown(window), QStringLiteral("REAMER|0.00||||||"));
    }
};

// QTEST_MAIN supplies main(), and the moc include is needed because the Q_OBJECT class is defined
// in this .cpp file.
QTEST_MAIN(TestIDFormats)
#include "TestIDFormats.moc"
