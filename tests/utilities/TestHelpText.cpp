/*
 * Checks the help text: finding a section's marker line, loading a file into editor text and
 * saving it back, the size limit, missing, empty and unreadable files, the viewer's line split,
 * and the shipped file. Loading returns the text and a form, including its encoding, that save and
 * fileBytes use. An unedited round trip must therefore reproduce the file, except where a line end
 * is normalized. Every file is written into one temporary folder owned by the test object.
 */
#include "support/WriteLimit.h"
#include "utilities/HelpText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Marrowick;
using namespace Marrowick::Testing;
using Outcome = HelpText::EditorText::Outcome;

namespace {

QStringList numberedLines(int count) {
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("line %1").arg(i);
    return lines;
}

} // namespace

class TestHelpText : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Writes the bytes in full or ends the run, since every check after it needs the file.
    QString write(const QByteArray& bytes, const QString& name = QStringLiteral("MarrowickHelp.txt")) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    static QByteArray read(const QString& path) {
        QFile file(path);
        // A missing file reads as a placeholder text, so any byte comparison with it fails
        // visibly.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

private Q_SLOTS:
    void markerLine_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<int>("expected");
        const QString toolStock = QStringLiteral("** Tool Stock **");
        QStringList twice = numberedLines(120);
        twice[39] = toolStock;
        twice[89] = QStringLiteral("   ") + toolStock + QStringLiteral(" (continued)");
        // markerLine returns the zero-based index of the last line containing the marker anywhere
        // in it: 89 here, not 39.
        QTest::newRow("last of two lines, held anywhere in the line") << twice << toolStock << 89;
        QStringList once = numberedLines(10);
        once[3] = toolStock;
        QTest::newRow("one line") << once << toolStock << 3;
        // A marker found nowhere, an empty marker and an empty list all give 0.
        QTest::newRow("marker in no line") << once << QStringLiteral("** Order Form **") << 0;
        QTest::newRow("letter case counts") << once << QStringLiteral("** TOOL STOCK **") << 0;
        // A fresh program folder holds an empty marker; it must not count as found in every line.
        QTest::newRow("empty marker") << once << QString() << 0;
        QTest::newRow("no lines") << QStringList() << toolStock << 0;
        QStringList beyond16Bit = numberedLines(40000);
        beyond16Bit[39000] = toolStock;
        // Index 39000 is above 32767, so the result must not be held in 16 bits.
        QTest::newRow("beyond a 16-bit index") << beyond16Bit << toolStock << 39000;
    }
    void markerLine() {
        QFETCH(QStringList, lines);
        QFETCH(QString, marker);
        QFETCH(int, expected);
        QCOMPARE(HelpText::markerLine(lines, marker), expected);
    }

    // What Save writes for a file opened and saved at once.
    void openAndSaveAtOnce_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("saved");
        QTest::addColumn<QString>("text");
        // An empty saved value means the file must come back byte for byte. CR LF ends become \n,
        // and the final line end leaves no trace in the text.
        QTest::newRow("CR LF file unchanged") << QByteArray("** Help **\r\n\r\n  Tool  | Use\r\n") << QByteArray()
                                              << QStringLiteral("** Help **\n\n  Tool  | Use");
        QTest::newRow("blank lines at the end kept")
            << QByteArray("a\r\n\r\n\r\n") << QByteArray() << QStringLiteral("a\n\n");
        QTest::newRow("last line gains CR LF")
            << QByteArray("a\r\nb") << QByteArray("a\r\nb\r\n") << QStringLiteral("a\nb");
        // A lone CR ends a line and is saved as CR LF. A lone LF stays inside its line as U+2028
        // and is written back as LF.
        QTest::newRow("lone CR becomes CR LF, a lone LF stays in its line")
            << QByteArray("a\rb\nc\r\n") << QByteArray("a\r\nb\nc\r\n") << QStringLiteral("a\nb\u2028c");
        // With only lone LFs the file is a single line, so saving appends CR LF after it.
        QTest::newRow("lone LFs only") << QByteArray("a\nb\n") << QByteArray("a\nb\n\r\n")
                                       << QStringLiteral("a\u2028b\u2028");
        // In this file the LF is lone and becomes U+2028, and the CR before b is a lone CR, which
        // ends the line.
        QTest::newRow("LF CR is no line end of its own")
            << QByteArray("a\n\rb\r\n") << QByteArray("a\n\r\nb\r\n") << QStringLiteral("a\u2028\nb");
        // A file holding line separators of its own gets another stand-in for its line feeds.
        QTest::newRow("line separator and lone LF") << QByteArray("a\xE2\x80\xA8"
                                                                  "b\nc\r\n")
                                                    << QByteArray() << QStringLiteral("a\u2028b\ue000c");
        // The paragraph separator and the two frame marks each get their own private-use
        // character, counting up from U+E000.
        QTest::newRow("paragraph separator and frame marks") << QByteArray("a\xE2\x80\xA9"
                                                                           "b\xEF\xB7\x90\xEF\xB7\x91\r\n")
                                                             << QByteArray() << QStringLiteral("a\ue000b\ue001\ue002");
        // The file already holds U+E000, so it is skipped and the paragraph separator takes
        // U+E001.
        QTest::newRow("stand-ins skip private-use characters of the file")
            << QByteArray("\xEE\x80\x80\xE2\x80\xA9\r\n") << QByteArray() << QStringLiteral("\ue000\ue001");
        QTest::newRow("one line break only") << QByteArray("\r\n") << QByteArray() << QString();
        QTest::newRow("UTF-8 with tabs and no-break spaces")
            << QByteArray("Gr\xC3\xB6\xC3\x9F"
                          "e\t\xC2\xA0x\r\n")
            << QByteArray() << QStringLiteral("Gr\u00f6\u00dfe\t\u00a0x");
        // The byte-order mark is kept out of the text but written again on save.
        QTest::newRow("UTF-8 byte-order mark kept")
            << QByteArray("\xEF\xBB\xBFHelp\r\n") << QByteArray() << QStringLiteral("Help");
        QTest::newRow("8-bit text kept 8-bit")
            << QByteArray("Ma\xDF und Gewicht\r\n") << QByteArray() << QStringLiteral("Ma\u00df und Gewicht");
        // 8-bit files are read as Windows text, as the expected characters show. A byte with no
        // character there still comes back unchanged.
        QTest::newRow("8-bit text is Windows text")
            << QByteArray("\x80 5, \x93quoted\x94 \x85 \x81\r\n") << QByteArray()
            << QStringLiteral("\u20ac 5, \u201cquoted\u201d \u2026 \u0081");
        QTest::newRow("8-bit text with a lone LF")
            << QByteArray("Ma\xDF\nx\r\n") << QByteArray() << QStringLiteral("Ma\u00df\u2028x");
    }
    void openAndSaveAtOnce() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, saved);
        QFETCH(QString, text);
        const QString path = write(file);
        const HelpText::EditorText loaded = HelpText::loadForEditing(path);
        QCOMPARE(loaded.outcome, Outcome::Loaded);
        QVERIFY(loaded.savable());
        QCOMPARE(loaded.text, text);
        // Saving with the loaded form is what restores the encoding, the byte-order mark and the
        // substituted line ends.
        QVERIFY(HelpText::save(path, loaded.text, loaded.form).ok());
        QCOMPARE(read(path), saved.isEmpty() ? file : saved);
    }

    // Text stays 8-bit while every character fits, so the euro sign becomes one byte. A character
    // that cannot fit turns the whole file into UTF-8, with ß written as two bytes.
    void editedEightBitTextThatNeedsMoreBecomesUtf8() {
        HelpText::TextForm form;
        const QString text = HelpText::editorText("Ma\xDF", &form);
        QCOMPARE(form.encoding, TextEncoding::EightBit);
        QCOMPARE(HelpText::fileBytes(text + QStringLiteral(" \u20ac"), form), QByteArray("Ma\xDF \x80\r\n"));
        QCOMPARE(HelpText::fileBytes(text + QStringLiteral(" \u0141"), form), QByteArray("Ma\xC3\x9F \xC5\x81\r\n"));
    }

    void sizeLimit_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("opens");
        // The limit admits exactly 65,000 bytes and refuses one more.
        QTest::newRow("65,000 bytes") << 65000 << true;
        QTest::newRow("65,001 bytes") << 65001 << false;
        QTest::newRow("a megabyte") << (1 << 20) << false;
    }
    void sizeLimit() {
        QFETCH(int, size);
        QFETCH(bool, opens);
        // Lines of 98 characters and CR LF, the last one cut to fit.
        QByteArray bytes;
        while (bytes.size() < size)
            bytes += QByteArray(98, 'x') + "\r\n";
        // With 100-byte lines, 65,000 bytes make 650 whole lines, and 65,001 adds a single x.
        bytes.truncate(size);
        const QString path = write(bytes);
        const HelpText::EditorText loaded = HelpText::loadForEditing(path);
        QCOMPARE(loaded.outcome == Outcome::Loaded, opens);
        QCOMPARE(loaded.savable(), opens);
        if (opens) {
            QCOMPARE(loaded.text, HelpText::editorText(bytes));
            // The text holds 649 newlines, since the last CR LF leaves none, so the split gives
            // 650 parts.
            QCOMPARE(loaded.text.split(QLatin1Char('\n')).size(), 650); // 650 lines of 100 bytes
        } else {
            QCOMPARE(loaded.outcome, Outcome::TooLarge);
            QCOMPARE(loaded.problem, QStringLiteral("The file is too large to open."));
            QVERIFY(loaded.text.isEmpty());
        }
    }

    void missingOrEmptyFile() {
        const QString missing = m_dir.filePath(QStringLiteral("nowhere.txt"));
        const HelpText::EditorText notThere = HelpText::loadForEditing(missing);
        QCOMPARE(notThere.outcome, Outcome::Missing);
        QVERIFY(notThere.savable()); // Save creates it
        QVERIFY(notThere.problem.contains(missing));
        // The viewer, unlike the editor, treats a missing or empty file as an error that names the
        // path.
        Result<QStringList> viewed = HelpText::readLines(missing);
        QVERIFY(!viewed.ok());
        QVERIFY(viewed.error().contains(missing));
        QVERIFY(viewed.error().contains(QStringLiteral("missing")));

        const QString empty = write(QByteArray(), QStringLiteral("empty.txt"));
        const HelpText::EditorText nothing = HelpText::loadForEditing(empty);
        QCOMPARE(nothing.outcome, Outcome::Empty);
        QVERIFY(nothing.problem.contains(empty));
        viewed = HelpText::readLines(empty);
        QVERIFY(!viewed.ok());
        QVERIFY(viewed.error().contains(empty));
        QVERIFY(viewed.error().contains(QStringLiteral("empty")));
    }

    void unreadableFileIsNotSavable() {
        // A folder where the file should be cannot be read, even by an administrator.
        const QString path = m_dir.filePath(QStringLiteral("folder.txt"));
        QVERIFY(QDir().mkpath(path));
        const HelpText::EditorText loaded = HelpText::loadForEditing(path);
        QCOMPARE(loaded.outcome, Outcome::Unreadable);
        QVERIFY(!loaded.savable());
        QVERIFY(loaded.problem.contains(path));
        // Saving over a folder fails, names the path, and leaves the folder in place.
        const Status saved = HelpText::save(path, QStringLiteral("text"));
        QVERIFY(!saved.ok());
        QVERIFY(saved.error().contains(path));
        QVERIFY(QFileInfo(path).isDir());
    }

    // The help text shipped with the program: CR LF lines, small enough for the editor, and a section
    // under the marker of every window that has a Help label.
    void shippedHelpText_data() {
        QTest::addColumn<QString>("marker");
        for (const char* marker :
             {"** ID Formats **", "** Tool Stock **", "** Supplier Detail **", "** Order Form **",
              "** Receive Tool Stock **", "** Stock History **", "** Stock Count **", "** Tool Labels **", "** Set Database Path **", "** Repair Databases **",
              "** Heading Address **"})
            QTest::newRow(marker) << QString::fromLatin1(marker);
    }
    void shippedHelpText() {
        QFETCH(QString, marker);
        // The ":/" path reads the shipped file from the program's Qt resources.
        const QString path = QStringLiteral(":/shipped/MarrowickHelp.txt");
        const QByteArray bytes = read(path);
        QVERIFY(bytes.size() > 1000);
        QVERIFY(bytes.size() <= HelpText::editorSizeLimit);
        QVERIFY(bytes.endsWith("\r\n"));
        // Every LF and every CR belongs to a CR LF pair, so no lone line end is shipped.
        QCOMPARE(bytes.count("\n"), bytes.count("\r\n"));
        QCOMPARE(bytes.count("\r"), bytes.count("\r\n"));
        const QStringList lines = *HelpText::readLines(path);
        const int at = HelpText::markerLine(lines, marker);
        // markerLine gives the last line holding the marker, so that line must be the heading
        // itself, with no later line repeating the marker.
        QCOMPARE(lines.at(at), marker); // the section's own heading line
        QVERIFY(lines.size() > at + 8); // with text under it
    }

    void viewerLines() {
        // CR LF and lone CR end lines, a lone LF stays in its line, and text after the last line
        // end still forms a line.
        const QString path = write("first\r\nsecond\rthird\nlast");
        Result<QStringList> lines = HelpText::readLines(path);
        QVERIFY(lines.ok());
        QCOMPARE(*lines, QStringList({"first", "second", "third\nlast"}));
    }

    void saveOnAFullDiskLeavesTheOldFile_data() {
        QTest::addColumn<int>("size");
        QTest::newRow("a few lines") << 30;
        QTest::newRow("60 kB") << 60000;
    }
    void saveOnAFullDiskLeavesTheOldFile() {
        QFETCH(int, size);
        const QByteArray old("** Help **\r\nold text\r\n");
        const QString path = write(old, QStringLiteral("full.txt"));
        Status saved = Status::success();
        {
            // The WriteLimit lasts only for this block, so the checks below read the file without
            // it.
            WriteLimit full(0);
            saved = HelpText::save(path, QString(size, QLatin1Char('x')));
        }
        QVERIFY(!saved.ok());
        QVERIFY2(saved.error().contains(path), qPrintable(saved.error()));
        QCOMPARE(read(path), old);
        // Besides the old bytes surviving, no temporary or partial file may remain beside
        // full.txt.
        QCOMPARE(QDir(m_dir.path()).entryList({"full.txt*"}, QDir::Files), QStringList({"full.txt"}));
    }
};

QTEST_GUILESS_MAIN(TestHelpText)
#include "TestHelpText.moc"
