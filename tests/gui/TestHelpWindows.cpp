/*
 * Tests the help viewer and the help editor through a fresh fixture's window manager, using
 * generated help texts and the folder's files. A Help label on a module window writes its marker
 * to HelpModuleItem.ini and opens the viewer, which must scroll so that the last line containing
 * that marker stands at the top; topLine reads that row. The editor tests cover captions, saving
 * by Esc and by button, the 65,000-byte limit, how line ends are written back, reloading on
 * activation, and the messages shown when the help file is missing, empty, too large or cannot be
 * written. Each slot gets its own fixture through init and cleanup.
 */
#include "app/ModuleWindow.h"
#include "support/Controls.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

// A help text of count CR LF lines "line 1" ... with the given lines (numbered from 1) replaced.
QByteArray helpText(int count, const QList<QPair<int, QByteArray>>& replaced = {}) {
    QList<QByteArray> lines;
    for (int i = 1; i <= count; ++i)
        lines << "line " + QByteArray::number(i);
    for (const auto& [number, text] : replaced)
        lines[number - 1] = text;
    // The final CR LF means every line, the last one included, ends in CR LF.
    return lines.join("\r\n") + "\r\n";
}

// The index of the line standing at the top of the list.
int topLine(QListWidget* list) {
    // The row at a point just inside the viewport's top-left corner; indexAt gives an invalid
    // index, and so row -1, if no item is there.
    return list->indexAt(QPoint(2, 2)).row();
}

void clickHelp(QWidget* window) {
    QTest::mouseClick(control<QLabel>(window, "Help"), Qt::LeftButton);
}

} // namespace

class TestHelpWindows : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<WindowFixture> m_fixture;
    TestFolder* m_folder = nullptr;

    WindowManager& windows() { return m_folder->context().windows(); }
    // Null while no viewer has been created.
    QListWidget* viewerList() {
        ModuleWindow* viewer = windows().find(QStringLiteral("MarrowickHelp"));
        return viewer ? control<QListWidget>(viewer, "lstHelp") : nullptr;
    }
    QStringList messages() const { return m_folder->doubles.messageBox.texts(); }

private Q_SLOTS:
    void init() {
        m_fixture = std::make_unique<WindowFixture>();
        m_folder = &m_fixture->folder;
    }
    void cleanup() {
        m_folder = nullptr;
        m_fixture.reset();
    }

    void viewerShowsLastMarkerLineAtTop() {
        m_folder->write("MarrowickHelp.txt",
                        helpText(300, {{40, "** Heading Address **"}, {90, "  see ** Heading Address ** again"}}));
        ModuleWindow* heading = windows().show(QStringLiteral("HeadingAddress"));
        clickHelp(heading);
        QCOMPARE(m_folder->read("HelpModuleItem.ini"), QByteArray("** Heading Address **\r\n"));
        ModuleWindow* viewer = windows().find(QStringLiteral("MarrowickHelp"));
        QVERIFY(viewer && viewer->isVisible());
        QCOMPARE(viewer->windowTitle(), QStringLiteral("Marrowick Help"));
        // The viewer has no Help label of its own.
        QVERIFY(!viewer->findChild<QLabel*>(QStringLiteral("Help")));
        QListWidget* list = viewerList();
        QCOMPARE(list->count(), 300);
        QCOMPARE(list->item(0)->text(), QStringLiteral("line 1"));
        QCOMPARE(topLine(list), 89);
        QVERIFY(list->font().fixedPitch());
        QVERIFY(messages().isEmpty());
    }

    // No help text is written here, so the viewer loads the text already in the fixture's folder.
    void shippedHelpOpensAtTheWindowsSection() {
        clickHelp(windows().show(QStringLiteral("SetStoresDatabasePath")));
        QListWidget* list = viewerList();
        QVERIFY(list->count() > 100);
        QCOMPARE(list->item(topLine(list))->text(), QStringLiteral("** Set Database Path **"));
    }

    // The viewer is open for one module; Help on another scrolls the same viewer to that module's marker.
    // The second case clicks before the platform has reported the other window active.
    void helpFromAnotherWindowScrollsOpenViewer_data() {
        // With false, Help is clicked on the path window while the heading window is still the
        // active one.
        QTest::addColumn<bool>("activateFirst");
        QTest::newRow("other window activated") << true;
        QTest::newRow("click before the activation arrives") << false;
    }
    void helpFromAnotherWindowScrollsOpenViewer() {
        QFETCH(bool, activateFirst);
        m_folder->write("MarrowickHelp.txt",
                        helpText(400, {{120, "** Heading Address **"}, {250, "** Set Database Path **"}}));
        ModuleWindow* heading = windows().show(QStringLiteral("HeadingAddress"));
        ModuleWindow* path = windows().show(QStringLiteral("SetStoresDatabasePath"));
        heading->showAndActivate();
        clickHelp(heading);
        ModuleWindow* viewer = windows().find(QStringLiteral("MarrowickHelp"));
        QCOMPARE(topLine(viewerList()), 119);
        // Queued events run here, so that a late event could still move the viewer before the next
        // step.
        QApplication::processEvents();

        if (activateFirst)
            path->showAndActivate();
        clickHelp(path);
        QCOMPARE(windows().find(QStringLiteral("MarrowickHelp")), viewer); // the same window
        QCOMPARE(m_folder->read("HelpModuleItem.ini"), QByteArray("** Set Database Path **\r\n"));
        QCOMPARE(topLine(viewerList()), 249);
        // Checked again after the queued events have run, so that no late event moves the list
        // away from row 249.
        QApplication::processEvents();
        QCOMPARE(topLine(viewerList()), 249);

        // And back again, with the help text changed meanwhile: the viewer reloads it.
        m_folder->write("MarrowickHelp.txt", helpText(400, {{300, "** Heading Address **"}}));
        heading->showAndActivate();
        clickHelp(heading);
        QCOMPARE(viewerList()->count(), 400);
        QCOMPARE(topLine(viewerList()), 299);
    }

    void markerNearTheEndShownAsFarAsTheListScrolls() {
        m_folder->write("MarrowickHelp.txt", helpText(200, {{199, "** Set Database Path **"}}));
        clickHelp(windows().show(QStringLiteral("SetStoresDatabasePath")));
        QListWidget* list = viewerList();
        QCOMPARE(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
        QVERIFY(list->verticalScrollBar()->maximum() > 0);
        QVERIFY(topLine(list) > 150 && topLine(list) < 199);
        QVERIFY(list->viewport()->rect().contains(list->visualItemRect(list->item(198))));
    }

    void markerBeyondSixteenBitIndex() {
        // Row 39000 is beyond 32767, the largest signed 16-bit value, so the index must not be
        // held in 16 bits.
        m_folder->write("MarrowickHelp.txt", helpText(40000, {{39001, "** Heading Address **"}}));
        clickHelp(windows().show(QStringLiteral("HeadingAddress")));
        QCOMPARE(topLine(viewerList()), 39000);
    }

    void viewerWithoutMarkerFileOpensAtFirstLine_data() {
        // Both cases, a missing HelpModuleItem.ini and an empty one, must open at row 0 with no
        // message.
        QTest::addColumn<bool>("markerFileThere");
        QTest::newRow("marker file missing") << false;
        QTest::newRow("marker file empty, as on first start") << true;
    }
    void viewerWithoutMarkerFileOpensAtFirstLine() {
        QFETCH(bool, markerFileThere);
        m_folder->write("MarrowickHelp.txt", helpText(300, {{100, "** Heading Address **"}}));
        if (!markerFileThere)
            QVERIFY(QFile::remove(m_folder->filePath("HelpModuleItem.ini")));
        // The viewer is shown directly rather than through a Help label, so no marker is written.
        windows().show(QStringLiteral("MarrowickHelp"));
        QCOMPARE(viewerList()->count(), 300);
        QCOMPARE(topLine(viewerList()), 0);
        QVERIFY(messages().isEmpty());
    }

    void viewerWithoutHelpTextSaysSo_data() {
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<QString>("word");
        QTest::newRow("missing") << false << QStringLiteral("missing");
        QTest::newRow("empty") << true << QStringLiteral("empty");
    }
    void viewerWithoutHelpTextSaysSo() {
        QFETCH(bool, fileThere);
        QFETCH(QString, word);
        const QString path = m_folder->filePath("MarrowickHelp.txt");
        if (fileThere)
            m_folder->write("MarrowickHelp.txt", QByteArray());
        else
            QVERIFY(QFile::remove(path));
        clickHelp(windows().show(QStringLiteral("HeadingAddress")));
        QCOMPARE(messages().size(), 1);
        // The message may carry the path with native separators or as it was given.
        QVERIFY2(messages().first().contains(QDir::toNativeSeparators(path)) || messages().first().contains(path),
                 qPrintable(messages().first()));
        QVERIFY(messages().first().contains(word));
        QCOMPARE(viewerList()->count(), 0);
    }

    // ----- the help editor -----

    // A help text edited from a text an earlier version shipped is kept; the editor says a newer one exists.
    void editorTellsOfANewerShippedText() {
        m_folder->write("MarrowickHelp.txt", helpText(3, {}));
        // With this .shipped file next to the help text, the editor must show lblShippedNewer.
        m_folder->write("MarrowickHelp.shipped", "0123\r\n");
        ModuleWindow* editor = windows().show(QStringLiteral("MarrowickHelpEdit"));
        QVERIFY(control<QLabel>(editor, "lblShippedNewer")->isVisible());
    }

    void editorCaptionsAndEscSaves() {
        const QByteArray text = helpText(30, {{3, "** Tool Stock **"}});
        m_folder->write("MarrowickHelp.txt", text);
        ModuleWindow* editor = windows().show(QStringLiteral("MarrowickHelpEdit"));
        const QString path = m_folder->context().folder().filePath("MarrowickHelp.txt");
        // When the file is opened the title has two spaces before the path; after a save it has
        // one, followed by " - Saved" and the time.
        QCOMPARE(editor->windowTitle(), QStringLiteral("Help Edit  ") + path);
        QCOMPARE(control<QLabel>(editor, "lblCurrentFile")->text(), path);
        QVERIFY(!control<QLabel>(editor, "lblCurrentFile")->isVisible());
        QVERIFY(!control<QLabel>(editor, "lblShippedNewer")->isVisible()); // edited from the text shipped now
        QVERIFY(!editor->findChild<QLabel*>(QStringLiteral("Help")));
        auto* display = control<QPlainTextEdit>(editor, "TextDisplay");
        // Thirty lines: the final CR LF adds no empty 31st line to the field.
        QCOMPARE(display->toPlainText().split('\n').size(), 30);
        QVERIFY(display->font().fixedPitch());

        display->moveCursor(QTextCursor::End);
        display->insertPlainText(QStringLiteral("\nA new last line"));
        // The clock double fixes the time written into the title: 14:05 is shown as 02:05 PM.
        m_folder->doubles.clock.time = QTime(14, 5);
        // Esc is a keyboard shortcut and acts only in the active window, so the test waits for
        // activation first.
        QVERIFY(QTest::qWaitForWindowActive(editor)); // keyboard shortcuts act in the active window
        QTest::keyClick(display, Qt::Key_Escape);
        QVERIFY(editor->isVisible()); // Esc saves and does not close
        // The typed line is appended with a CR LF, because each line break in the field is written
        // as CR LF.
        QCOMPARE(m_folder->read("MarrowickHelp.txt"), text + "A new last line\r\n");
        QCOMPARE(editor->windowTitle(), QStringLiteral("Help Edit ") + path + QStringLiteral(" - Saved 02:05 PM"));

        // The seconds are dropped from the title: 09:07:59 shows as 09:07 AM.
        m_folder->doubles.clock.time = QTime(9, 7, 59);
        QTest::mouseClick(control<QPushButton>(editor, "cmdSave"), Qt::LeftButton);
        QCOMPARE(editor->windowTitle(), QStringLiteral("Help Edit ") + path + QStringLiteral(" - Saved 09:07 AM"));
        QCOMPARE(m_folder->read("MarrowickHelp.txt"), text + "A new last line\r\n");
        QVERIFY(messages().isEmpty());
    }

    void editorOpenAndSaveAtOnce_data() {
        QTest::addColumn<QByteArray>("file");
        // An empty "saved" value means the file must come back byte for byte.
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("CR LF lines unchanged") << helpText(50, {{10, "  Tool  |  Use "}, {11, ""}}) << QByteArray();
        // A last line with no line end gains a CR LF.
        QTest::newRow("last line gains CR LF")
            << QByteArray("** Help **\r\nlast") << QByteArray("** Help **\r\nlast\r\n");
        QTest::newRow("no-break space and tab kept") << QByteArray("a\xC2\xA0\tb\r\n") << QByteArray();
        // Only CR LF and a lone CR end a line; every other byte is kept, also those the field would take
        // for a break between paragraphs.
        QTest::newRow("lone LF, lone CR")
            << QByteArray("a\nb\r\nc\rd\n\ne\r\n") << QByteArray("a\nb\r\nc\r\nd\n\ne\r\n");
        QTest::newRow("line and paragraph separators, lone LF") << QByteArray("a\xE2\x80\xA8"
                                                                              "b\xE2\x80\xA9"
                                                                              "c\nd\xEF\xB7\x90\r\n")
                                                                << QByteArray();
        // The bytes of this row must come back unchanged, the lone LF included.
        QTest::newRow("Windows 8-bit text with a lone LF") << QByteArray("\x80 \x93x\x94\ny\x81\r\n") << QByteArray();
    }
    void editorOpenAndSaveAtOnce() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, saved);
        m_folder->write("MarrowickHelp.txt", file);
        ModuleWindow* editor = windows().show(QStringLiteral("MarrowickHelpEdit"));
        QTest::mouseClick(control<QPushButton>(editor, "cmdSave"), Qt::LeftButton);
        QCOMPARE(m_folder->read("MarrowickHelp.txt"), saved.isEmpty() ? file : saved);
    }

    void editorSizeLimit_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("opens");
        // 65,000 bytes is the largest file that opens; one more byte is refused.
        QTest::newRow("65,000 bytes") << 65000 << true;
        QTest::newRow("65,001 bytes") << 65001 << false;
    }
    void editorSizeLimit() {
        QFETCH(int, size);
        QFETCH(bool, opens);
        QByteArray bytes;
        // Lines of 80 bytes (78 'h' plus CR LF), cut to the exact size: 65000 gives 812 full lines
        // and 40 bytes over, so 813 lines.
        while (bytes.size() < size)
            bytes += QByteArray(78, 'h') + "\r\n";
        bytes.truncate(size);
        m_folder->write("MarrowickHelp.txt", bytes);
        ModuleWindow* editor = windows().show(QStringLiteral("MarrowickHelpEdit"));
        auto* display = control<QPlainTextEdit>(editor, "TextDisplay");
        if (opens) {
            QVERIFY(messages().isEmpty());
            QCOMPARE(display->toPlainText().size(), 65000 - 812); // 813 lines: 812 line ends of 2 bytes become 1
        } else {
            QCOMPARE(messages(), QStringList({"The file is too large to open."}));
            // An empty title in the double means the application title is used.
            QCOMPARE(m_folder->doubles.messageBox.shown.first().title, QString()); // the application title
            QVERIFY(display->toPlainText().isEmpty());
        }
    }

    // The field of a refused file does not hold that file's text: Save must not write it over the file.
    void saveAfterRefusedFileLeavesItUnchanged() {
        m_folder->write("MarrowickHelp.txt", helpText(20));
        ModuleWindow* editor = windows().show(QStringLiteral("MarrowickHelpEdit"));
        auto* display = control<QPlainTextEdit>(editor, "TextDisplay");
        QCOMPARE(display->toPlainText().split('\n').size(), 20);

        // The file grows past the limit elsewhere; the editor is activated again after another window.
        const QByteArray large = QByteArray(70000, 'L');
        // The editor is made active before the file grows, so the later activation counts as a
        // return to it.
        m_fixture->activate(editor);
        m_folder->write("MarrowickHelp.txt", large);
        m_fixture->activate(windows().instance(QStringLiteral("HeadingAddress")));
        m_fixture->activate(editor);
        QCOMPARE(messages(), QStringList({"The file is too large to open."}));
        // The refused file is not loaded, so the field keeps its 20 lines.
        QCOMPARE(display->toPlainText().split('\n').size(), 20); // the field keeps the text it had

        // Esc tries to save, but the file must stay at 70000 bytes and a message with "unchanged"
        // and the path must follow.
        QTest::keyClick(display, Qt::Key_Escape);
        QCOMPARE(m_folder->read("MarrowickHelp.txt"), large);
        QCOMPARE(messages().size(), 2);
        QVERIFY(messages().last().contains(QStringLiteral("unchanged")));
        QVERIFY(messages().last().contains(m_folder->context().folder().filePath("MarrowickHelp.txt")));
        QVERIFY(!editor->windowTitle().contains(QStringLiteral("Saved")));

        // Once the file fits again, the editor loads it and saves as before.
        m_folder->write("MarrowickHelp.txt", "small\r\n");
        m_fixture->activate(windows().instance(QStringLiteral("HeadingAddress")));
        m_fixture->activate(editor);
        QCOMPARE(display->toPlainText(), QStringLiteral("small"));
        // Lines separated by \n in the field are written with CR LF each, the last one included.
        display->setPlainText(QStringLiteral("small\nbigger"));
        QTest::mouseClick(control<QPushButton>(editor, "cmdSave"), Qt::LeftButton);
        QCOMPARE(m_folder->read("MarrowickHelp.txt"), QByteArray("small\r\nbigger\r\n"));
    }

    void editorActivationReloadsAndDropsUnsavedEdits() {
        m_folder->write("MarrowickHelp.txt", "one\r\n");
        ModuleWindow* editor = windows().show(QStringLiteral("MarrowickHelpEdit"));
        auto* display = control<QPlainTextEdit>(editor, "TextDisplay");
        // Unsaved text, which the activation must throw away.
        display->setPlainText(QStringLiteral("not saved"));
        m_folder->write("MarrowickHelp.txt", "two\r\n");
        // Showing another window moves activation away, so showAndActivate on the editor counts as
        // a fresh activation and reloads.
        windows().show(QStringLiteral("HeadingAddress"));
        editor->showAndActivate();
        QCOMPARE(display->toPlainText(), QStringLiteral("two"));
    }

    void editorWithoutHelpText_data() {
        QTest::addColumn<bool>("fileThere");
        QTest::newRow("missing") << false;
        QTest::newRow("empty") << true;
    }
    void editorWithoutHelpText() {
        QFETCH(bool, fileThere);
        const QString path = m_folder->context().folder().filePath("MarrowickHelp.txt");
        if (fileThere)
            m_folder->write("MarrowickHelp.txt", QByteArray());
        else
            QVERIFY(QFile::remove(path));
        ModuleWindow* editor = windows().show(QStringLiteral("MarrowickHelpEdit"));
        // One message naming the full path, for a missing file and for an empty one alike.
        QCOMPARE(messages().size(), 1);
        QVERIFY(messages().first().contains(path));
        auto* display = control<QPlainTextEdit>(editor, "TextDisplay");
        QVERIFY(display->toPlainText().isEmpty());
        // The storekeeper can write a help text from scratch.
        display->setPlainText(QStringLiteral("** Tool Stock **\nFirst words"));
        QTest::mouseClick(control<QPushButton>(editor, "cmdSave"), Qt::LeftButton);
        QCOMPARE(m_folder->read("MarrowickHelp.txt"), QByteArray("** Tool Stock **\r\nFirst words\r\n"));
    }

    void editorSaveThatCannotWriteSaysSo() {
        m_folder->write("MarrowickHelp.txt", "one\r\n");
        ModuleWindow* editor = windows().show(QStringLiteral("MarrowickHelpEdit"));
        // The file is replaced by a folder of that name: nothing can be written there.
        const QString path = m_folder->context().folder().filePath("MarrowickHelp.txt");
        QVERIFY(QFile::remove(path));
        // With a directory at that path the save cannot write, so the title must not gain "Saved".
        QVERIFY(QDir().mkdir(path));
        QTest::mouseClick(control<QPushButton>(editor, "cmdSave"), Qt::LeftButton);
        QCOMPARE(messages().size(), 1);
        QVERIFY(messages().first().contains(path));
        QVERIFY(!editor->windowTitle().contains(QStringLiteral("Saved")));
    }
};

QTEST_MAIN(TestHelpWindows)
#include "TestHelpWindows.moc"
