/*
 * Tests the program's frame. It covers the ActivationTracker rule for when a window counts as
 * activated, and the window manager keeping one window per registered name. It also covers the
 * look and failure reports of module windows, the help label, the ToolStoreControlMenu's menus,
 * exit and fixed size, the About message, the program folder lock and the icon. Each test builds a
 * TestFolder whose context supplies the window manager, and whose message box double records every
 * message shown and answers from a queue set beforehand. CountingWindow stands in for a real
 * module window.
 */
#include "app/ActivationTracker.h"
#include "app/HelpLabel.h"
#include "app/ModuleWindow.h"
#include "app/ProgramWindows.h"
#include "app/ToolStoreControlMenu.h"
#include "support/TestFolder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Marrowick;
using namespace Marrowick::Testing;

// Lets QTest data columns hold MessageAnswer values, as closeBoxIsExit_data does with lists of
// them.
Q_DECLARE_METATYPE(Marrowick::MessageAnswer)

namespace {

// A module window that counts its activations and can be made to fail storing its edits. Tests use
// it to see when the frame activates a window, and what happens when storing fails.
class CountingWindow : public ModuleWindow {
public:
    explicit CountingWindow(AppContext& context) : ModuleWindow(context) {
        setObjectName(QStringLiteral("CountingWindow"));
        new QVBoxLayout(this);
        // The label itself reads "Help". This text is what a click on the label writes to
        // HelpModuleItem.ini, as moduleWindowLook and helpLabelWritesMarker check.
        addHelpLabel(QStringLiteral("** Counting **"));
    }
    int activations = 0;
    bool failStore = false;
    using ModuleWindow::reportFailure;
    // With failStore set, closing the program reports this failure and then asks whether to exit,
    // as closeBoxIsExit shows.
    Status storePendingEdits() override {
        return failStore ? Status::failure(QStringLiteral("The counts cannot be stored.")) : Status::success();
    }

protected:
    void windowActivated() override { ++activations; }
};

// A distinct class registered under its own name, so the manager keeps a second window beside
// CountingWindow.
class OtherWindow : public CountingWindow {
public:
    using CountingWindow::CountingWindow;
};

// Finds a QAction by object name. A missing one stops the whole run at once rather than letting a
// test dereference null.
QAction* action(QWidget* window, const char* name) {
    auto* found = window->findChild<QAction*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no action %s", name);
    return found;
}

} // namespace

class TestFrame : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The tracker answers true when the window differs from the last one active. Coming back from
    // another application leaves the last active window unchanged, so that is no activation.
    void activationRule() {
        QObject menu, tools, suppliers;
        ActivationTracker tracker;
        QVERIFY(tracker.windowBecameActive(&menu));     // start-up
        QVERIFY(tracker.windowBecameActive(&tools));    // first shown
        QVERIFY(!tracker.windowBecameActive(&tools));   // back from another application
        QVERIFY(tracker.windowBecameActive(&suppliers)); // another program window
        QVERIFY(tracker.windowBecameActive(&tools));    // back from it: activation
        {
            QObject closed;
            QVERIFY(tracker.windowBecameActive(&closed));
        }
        QCOMPARE(tracker.lastActive(), nullptr);         // a destroyed window is forgotten
        // With nothing remembered, tools counts as an activation once more.
        QVERIFY(tracker.windowBecameActive(&tools));
    }

    void oneInstancePerClassAndActivations() {
        TestFolder folder;
        WindowManager& windows = folder.context().windows();
        windows.registerWindow("CountingWindow", [](AppContext& c) { return new CountingWindow(c); });
        windows.registerWindow("OtherWindow", [](AppContext& c) { return new OtherWindow(c); });

        auto* first = static_cast<CountingWindow*>(windows.show("CountingWindow"));
        QCOMPARE(first->activations, 1);
        // Showing a name that already has a window returns that window rather than a new one.
        QCOMPARE(windows.show("CountingWindow"), first); // same window; it was active already
        QCOMPARE(first->activations, 1);

        auto* other = static_cast<CountingWindow*>(windows.show("OtherWindow"));
        QCOMPARE(other->activations, 1);
        // Having been away at OtherWindow, the first window is activated again, so its count
        // reaches 2.
        QCOMPARE(windows.show("CountingWindow"), first); // back from another program window
        QCOMPARE(first->activations, 2);

        QPointer<CountingWindow> closed = first;
        QVERIFY(first->close());
        // With WA_DeleteOnClose, closing deletes through deleteLater, so the test waits on the
        // event loop until the pointer clears.
        QTRY_VERIFY(closed.isNull()); // closing destroys the window
        auto* fresh = static_cast<CountingWindow*>(windows.show("CountingWindow"));
        QVERIFY(fresh != nullptr);
        // Once the old window is gone, show makes a new one, whose count starts at 1.
        QCOMPARE(fresh->activations, 1);
        QVERIFY(windows.closeAll());
    }

    // A module window has no minimise or maximise button, deletes itself on close, and carries a
    // bold 8.25-point label named Help.
    void moduleWindowLook() {
        TestFolder folder;
        CountingWindow window(folder.context());
        const Qt::WindowFlags flags = window.windowFlags();
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(window.testAttribute(Qt::WA_DeleteOnClose));
        auto* help = window.findChild<QLabel*>(QStringLiteral("Help"));
        QVERIFY(help);
        QCOMPARE(help->text(), QStringLiteral("Help"));
        QVERIFY(help->font().bold());
        QCOMPARE(help->font().pointSizeF(), 8.25);
    }

    // A failure is told after the operation that failed, unless it names that operation itself already.
    void failureReports_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("failedOperation"); // the operation the failure names; none when empty
        QTest::addColumn<QString>("shown");
        // For example, "Storing the tool" and the reason give "Storing the tool failed.", then a
        // blank line, then the reason.
        QTest::newRow("plain error") << "Storing the tool" << QString()
                                     << "Storing the tool failed.\n\nthe file is read-only";
        // With no operation, the reason is shown alone.
        QTest::newRow("no operation") << QString() << QString() << "the file is read-only";
        // Here the failure carries its own operation. The shown text is that operation, "failed:"
        // and the reason on one line, with no second mention of "Adding the line".
        QTest::newRow("error naming its operation")
            << "Adding the line"
            << "Adding the line for the tool \"X\""
            << "Adding the line for the tool \"X\" failed: the file is read-only";
    }
    void failureReports() {
        QFETCH(QString, operation);
        QFETCH(QString, failedOperation);
        QFETCH(QString, shown);
        const QString why = QStringLiteral("the file is read-only");
        TestFolder folder;
        CountingWindow window(folder.context());
        QVERIFY(window.reportFailure(operation, failedOperation.isEmpty()
                                                    ? Status::failure(why)
                                                    : Status::operationFailure(failedOperation, why)));
        QCOMPARE(folder.doubles.messageBox.texts(), QStringList{shown});
        // A success is no failure: reportFailure returns false and shows nothing, so the message
        // count stays at one.
        QVERIFY(!window.reportFailure(operation, Status::success()));
        QCOMPARE(folder.doubles.messageBox.texts().size(), 1);
    }

    void helpLabelWritesMarker() {
        TestFolder folder;
        CountingWindow window(folder.context());
        QTest::mouseClick(window.findChild<QLabel*>(QStringLiteral("Help")), Qt::LeftButton);
        // The marker text is written as one line ending in CRLF.
        QCOMPARE(folder.read("HelpModuleItem.ini"), QByteArray("** Counting **\r\n"));
    }

    void menuTree() {
        TestFolder folder;
        ToolStoreControlMenu menu(folder.context());
        QCOMPARE(menu.windowTitle(), QStringLiteral("Tool Store"));
        QVERIFY(menu.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(menu.windowFlags() & Qt::WindowMinimizeButtonHint));

        // Lists each action as objectName=text, so the comparisons below check names, captions,
        // mnemonics and order together.
        auto captions = [](const QList<QAction*>& actions) {
            QStringList names;
            for (QAction* a : actions)
                names << a->objectName() + "=" + a->text();
            return names;
        };
        QCOMPARE(captions(menu.menuBar()->actions()),
                 QStringList({"mnuStockSetup=&Stock Setup", "MnuSupplierDetail=Supplier &Detail",
                              "mnuOrderForm=&OrderForm", "mnuUtilities=&Utilities", "mnuExit=E&xit"}));
        QCOMPARE(captions(menu.findChild<QMenu*>("mnuStockSetup")->actions()),
                 QStringList({"mnuIDFormats=Tool &ID Formats", "mnuToolStock=&Tool Stock",
                              "mnuReceiveToolStock=&Receive Tool Stock", "mnuStockHistory=Stock &History",
                              "mnuStockCount=Stock &Count", "mnuToolLabels=Tool &Labels"}));
        QCOMPARE(captions(menu.findChild<QMenu*>("mnuUtilities")->actions()),
                 QStringList({"mnuAbout=&About", "mnuRepairDatabase=&Repair Database",
                              "mnuDatabasePath=Change Database &Path", "mnuHeadingAddress=&Heading Address",
                              "mnuHelpEdit=Edit He&lp", "mnuEditDataBase=&Edit and Copy Database data"}));
        QCOMPARE(action(&menu, "mnuExit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    }

    // Every command of a menu, and every menu of the strip, has an Alt-letter of its own.
    void mnemonicsAreUniquePerMenu() {
        TestFolder folder;
        ToolStoreControlMenu menu(folder.context());
        // The strip's menu titles form the first level; each submenu's commands then form a level
        // of their own.
        QList<QList<QAction*>> levels{menu.menuBar()->actions()};
        for (QMenu* sub : menu.findChildren<QMenu*>())
            levels << sub->actions();
        for (const QList<QAction*>& level : levels) {
            QSet<QChar> letters;
            for (QAction* command : level) {
                const QString text = command->text();
                const qsizetype amp = text.indexOf('&');
                // Each caption must have an ampersand with a character after it.
                QVERIFY2(amp >= 0 && amp + 1 < text.size(), qPrintable(text));
                // Lower-cased, so two commands whose Alt-letters differ only in case count as a
                // clash.
                const QChar letter = text.at(amp + 1).toLower();
                QVERIFY2(!letters.contains(letter), qPrintable(text));
                letters.insert(letter);
            }
        }
    }

    // The close box is Exit: every module window is closed first, and a window that cannot store what
    // it holds keeps the program open unless the user goes on.
    void closeBoxIsExit_data() {
        QTest::addColumn<bool>("storeFails");
        QTest::addColumn<QList<MessageAnswer>>("answers");
        QTest::addColumn<bool>("exits");
        // Storing works, so no message is shown and the program exits.
        QTest::newRow("stored") << false << QList<MessageAnswer>{} << true;
        // The window reports why it cannot close; then the user is asked whether to exit anyway.
        QTest::newRow("not stored, stays")
            << true << QList<MessageAnswer>{MessageAnswer::Ok, MessageAnswer::Cancel} << false;
        // The second Ok is the user choosing to exit despite the failure.
        QTest::newRow("not stored, exit anyway")
            << true << QList<MessageAnswer>{MessageAnswer::Ok, MessageAnswer::Ok} << true;
    }
    void closeBoxIsExit() {
        QFETCH(bool, storeFails);
        QFETCH(QList<MessageAnswer>, answers);
        QFETCH(bool, exits);
        TestFolder folder;
        folder.context().windows().registerWindow("CountingWindow",
                                                  [](AppContext& c) { return new CountingWindow(c); });
        ToolStoreControlMenu menu(folder.context());
        menu.show();
        // exitRequested counts the exits; the result of close() and the menu's visibility must
        // agree with it.
        QSignalSpy exited(&menu, &ToolStoreControlMenu::exitRequested);
        auto* window = static_cast<CountingWindow*>(folder.context().windows().show("CountingWindow"));
        window->failStore = storeFails;
        // The queued answers go to the message boxes in the order they are shown.
        folder.doubles.messageBox.setNextAnswers(answers);
        QCOMPARE(menu.close(), exits);
        // There must be one message per queued answer: none when storing works, two when it fails.
        QCOMPARE(folder.doubles.messageBox.shown.size(), answers.size());
        QCOMPARE(exited.count(), exits ? 1 : 0);
        QCOMPARE(menu.isVisible(), !exits);
    }

    void mainMenuHasAFixedSize() {
        TestFolder folder;
        ToolStoreControlMenu menu(folder.context());
        menu.show();
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        const QSize shown = menu.size();
        QCOMPARE(menu.minimumSize(), shown);
        QCOMPARE(menu.maximumSize(), shown);
        // A wider, a narrower and a taller size are each asked for, and the fixed minimum and
        // maximum keep the size shown.
        for (const QSize asked : {shown + QSize(300, 0), shown - QSize(200, 0), shown + QSize(0, 200)}) {
            menu.resize(asked);
            QCOMPARE(menu.size(), shown);
        }
        // Every menu title shows in the strip, none folded away behind an extension button.
        for (QAction* title : menu.menuBar()->actions())
            QVERIFY2(menu.menuBar()->rect().contains(menu.menuBar()->actionGeometry(title)), qPrintable(title->text()));
    }

    // A command whose window name is registered is enabled and one whose name is not is disabled.
    // About and Exit stay enabled without any registration.
    void unregisteredCommandsAreDisabled() {
        TestFolder folder;
        folder.context().windows().registerWindow("ToolStock", [](AppContext& c) { return new CountingWindow(c); });
        ToolStoreControlMenu menu(folder.context());
        QVERIFY(action(&menu, "mnuToolStock")->isEnabled());
        QVERIFY(!action(&menu, "mnuIDFormats")->isEnabled());
        QVERIFY(action(&menu, "mnuAbout")->isEnabled());
        QVERIFY(action(&menu, "mnuExit")->isEnabled());
        action(&menu, "mnuToolStock")->trigger();
        // The command shows the window registered as "ToolStock".
        auto* shown = static_cast<CountingWindow*>(folder.context().windows().find("ToolStock"));
        QVERIFY(shown && shown->isVisible());
        action(&menu, "mnuToolStock")->trigger(); // the menu was active between: the window reloads
        // Each trigger counted as an activation, so the count is 2.
        QCOMPARE(shown->activations, 2);
        QVERIFY(folder.context().windows().closeAll());
    }

    // About reads Marrowick.desc from the program folder and shows it as TestAbout's cases do,
    // with only an Ok button.
    void aboutMessage() {
        TestFolder folder;
        folder.write("Marrowick.desc", "Title=\"Stores\"\r\nMajorVer=1\r\nMinorVer=0\r\nRevisionVer=7\r\n");
        ToolStoreControlMenu menu(folder.context());
        action(&menu, "mnuAbout")->trigger();
        QCOMPARE(folder.doubles.messageBox.shown.size(), 1);
        const MessageRequest& shown = folder.doubles.messageBox.shown.first();
        QCOMPARE(shown.title, QStringLiteral("This Software Title=\"Stores\""));
        QCOMPARE(shown.text, QStringLiteral("MajorVer=1\n\rMinorVer=0\n\rRevisionVer=7\n\r"));
        QCOMPARE(shown.buttons, MessageButtons::Ok);
    }

    // A second run on the same program folder is named before it opens the same files, and goes on
    // only when the user says so; a run whose lock is given up leaves the folder free.
    void secondRunOnTheSameFolder() {
        TestFolder folder;
        const QString path = folder.context().folder().path();
        auto first = std::make_unique<ProgramFolderLock>(path);
        // The first claim on a free folder succeeds without asking anything.
        QVERIFY(first->claim(folder.context().messageBox()));
        QVERIFY(folder.doubles.messageBox.shown.isEmpty());

        ProgramFolderLock second(path);
        // Cancel answers the second lock's first question and refuses it; Ok answers its next
        // question and lets it go on.
        folder.doubles.messageBox.setNextAnswers({MessageAnswer::Cancel, MessageAnswer::Ok});
        QVERIFY(!second.claim(folder.context().messageBox()));
        QCOMPARE(folder.doubles.messageBox.shown.size(), 1);
        const MessageRequest asked = folder.doubles.messageBox.shown.last();
        QVERIFY2(asked.text.contains(QDir::toNativeSeparators(path)) && asked.text.contains("already running"),
                 qPrintable(asked.text));
        QCOMPARE(asked.buttons, MessageButtons::OkCancel);
        QVERIFY(asked.cancelIsDefault);
        QCOMPARE(asked.okText, QString("&Start Anyway"));
        QVERIFY(second.claim(folder.context().messageBox()));

        // Dropping the first lock frees the folder. The third claim then succeeds without asking,
        // so the count stays at 2, even though the second lock is still alive.
        first.reset();
        ProgramFolderLock third(path);
        QVERIFY(third.claim(folder.context().messageBox()));
        QCOMPARE(folder.doubles.messageBox.shown.size(), 2);
    }

    // The icon holds a 32-by-32 image and can still give a 48-by-48 pixmap.
    void programIconIsTheProgramsOwn() {
        const QIcon icon = programIcon();
        QVERIFY(!icon.isNull());
        QVERIFY(icon.availableSizes().contains(QSize(32, 32)));
        QVERIFY(!icon.pixmap(48, 48).isNull());
    }

    // Exit emits exitRequested once and closes the open module window, which is then deleted.
    void exitClosesEveryWindow() {
        TestFolder folder;
        folder.context().windows().registerWindow("CountingWindow", [](AppContext& c) { return new CountingWindow(c); });
        ToolStoreControlMenu menu(folder.context());
        QSignalSpy exited(&menu, &ToolStoreControlMenu::exitRequested);
        QPointer<ModuleWindow> window = folder.context().windows().show("CountingWindow");
        action(&menu, "mnuExit")->trigger();
        QCOMPARE(exited.count(), 1);
        QTRY_VERIFY(window.isNull());
    }
};

// QTEST_MAIN makes the QApplication that the widgets here need.
QTEST_MAIN(TestFrame)
#include "TestFrame.moc"
