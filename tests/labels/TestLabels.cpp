/*
 * Tests tool labels from end to end: scanned IDs accepted or refused, label places worked out on
 * sheets and rolls, layout settings written and read, tools chosen by prefix or bin, and codes
 * encoded. The anonymous-namespace helpers turn a layout and a label list into the IDs each page
 * should carry (expectedPages) and the IDs a barcode reader actually finds in a written PDF
 * (printAndRead). The decode tests compare those two lists. The window test drives the menu
 * command, list, copies and roll fields through the fixture's doubles for file dialogs, messages
 * and printer, then reopens the window to see the layout kept.
 */
#include "labels/LabelReading.h"
#include "support/WindowFixture.h"

#include "app/DrawnDocuments.h"
#include "app/ToolStoreControlMenu.h"
#include "db/Schema.h"
#include "labels/LabelDrawing.h"
#include "labels/LabelLayout.h"
#include "labels/LabelTools.h"
#include "labels/ToolLabels.h"
#include "settings/SettingsFile.h"
#include "widgets/ScanInput.h"
#include "widgets/SortedListView.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

// The longest tool ID of the tests' tools: 40 characters, as long as a Code 128 on the default label takes.
const QString longestId = QStringLiteral("ENDMILL 12.10 COB/TiAlN 2F-0111 L.75 X/9");

// Tool IDs as storekeepers write them: spaces, dots, slashes, and the longest one.
QList<LabelTool> awkwardTools() {
    // Every ID has a space and most have dots or slashes; "X" is one character with a long
    // description and the reamer has an empty one, so drawing and reading are tried at both ends.
    return {{QStringLiteral("DRILL 06.00 HSS"), QStringLiteral("Stub drill")},
            {QStringLiteral("TAP M6/1.0 HSS-E"), QStringLiteral("Machine tap, spiral point")},
            {QStringLiteral("REAMER 10.0 H7 .5/x"), QStringLiteral("")},
            {QStringLiteral("X"), QStringLiteral("A one-letter ID with a description far too long for one label line")},
            {longestId, QStringLiteral("The longest ID")}};
}

// Sorts the IDs so that a comparison does not depend on the order startingWith returns its tools
// in.
QStringList ids(const QList<LabelTool>& tools) {
    QStringList result;
    for (const LabelTool& tool : tools)
        result << tool.toolId;
    result.sort();
    return result;
}

// The tool IDs each page of labels should read, label by label.
QList<QStringList> expectedPages(const LabelLayout& layout, const QList<LabelTool>& labels) {
    QList<QStringList> pages;
    qsizetype next = 0;
    // Labels fill the places in list order, with next carried from page to page: three places on
    // the first page and ten labels put labels 0 to 2 there and 3 to 9 on the second. The
    // rectangles are only counted.
    for (const QList<QRectF>& page : LabelPlacing::pages(layout, int(labels.size()))) {
        QStringList ids;
        for (qsizetype i = 0; i < page.size(); ++i)
            ids << labels.at(next++).toolId;
        pages << ids;
    }
    return pages;
}

// Writes the labels as the window does and reads them back with the barcode reader, label by label.
QList<QStringList> printAndRead(const LabelLayout& layout, const QList<LabelTool>& labels) {
    // The directory and the PDF in it are removed when dir goes out of scope, after decodedLabels
    // has read the file.
    QTemporaryDir dir;
    const Result<DrawnDocument> document = LabelDrawing::document(layout, labels);
    // On a refused document or a failed write the reason is logged and an empty list returned,
    // which differs from any non-empty expectedPages result, so the test fails with the reason in
    // its output.
    if (!document) {
        qWarning("%s", qPrintable(document.error()));
        return {};
    }
    const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
    QString error;
    if (!DrawnDocuments::writePdf(*document, pdf, QStringLiteral("Tool Labels"), &error)) {
        qWarning("%s", qPrintable(error));
        return {};
    }
    // decodedLabels gets the same places the drawing used, so its result can be compared with
    // expectedPages page by page and label by label.
    return decodedLabels(pdf, LabelPlacing::pages(layout, int(labels.size())));
}

// Writes each place's top-left corner as left,top joined by spaces; QString::arg prints whole
// doubles without decimals, so a corner at (75, 52) reads "75,52".
QString placesText(const QList<QRectF>& places) {
    QStringList texts;
    for (const QRectF& place : places)
        texts << QStringLiteral("%1,%2").arg(place.left()).arg(place.top());
    return texts.join(u' ');
}

} // namespace

// Each _data slot feeds rows to the slot of the same name without the suffix, which fetches its
// columns by name; the other slots run once.
class TestLabels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scanInput_data() {
        QTest::addColumn<QString>("scanned");
        QTest::addColumn<QString>("refusedFor"); // a word of the refusal; empty: taken as the tool ID
        QTest::newRow("spaces, dots and slashes") << "TAP M6/1.0 HSS-E"
                                                  << "";
        QTest::newRow("spaces at the ends are part of an ID") << " DRILL 6.00 "
                                                              << "";
        QTest::newRow("the longest ID") << longestId << "";
        // Exactly the tool ID field's maximum length is accepted; one character more is refused by
        // its length.
        QTest::newRow("the longest a tool ID field holds")
            << QString(Schema::Tools::PartRefMaxLength, u'9') << "";
        QTest::newRow("one character more") << QString(Schema::Tools::PartRefMaxLength + 1, u'9') << "characters long";
        QTest::newRow("a Tab suffix") << "DRILL 6.00\t"
                                      << "control characters";
        // The literal is split after \x02 because a hex escape goes on taking hex digits, and D is
        // one; the same holds for \x1D before the 6 below.
        QTest::newRow("STX and ETX around the code") << "\x02"
                                                        "DRILL 6.00\x03"
                                                     << "control characters";
        QTest::newRow("a group separator inside") << "DRILL\x1D"
                                                     "6.00"
                                                  << "control characters";
        // The zero-width joiner is not an ASCII control character, yet it is refused under the
        // same message.
        QTest::newRow("a zero-width joiner") << QStringLiteral("DRILL\u200D6.00") << "control characters";
        // Symbology identifiers a scanner can put in front are refused, and the message names the
        // identifier itself.
        QTest::newRow("Code 128 identifier") << "]C0DRILL 6.00"
                                             << "]C0";
        QTest::newRow("QR identifier") << "]Q1DRILL 6.00"
                                       << "]Q1";
    }
    void scanInput() {
        QFETCH(QString, scanned);
        QFETCH(QString, refusedFor);
        const Result<QString> read = ScanInput::toolId(scanned);
        if (refusedFor.isEmpty()) {
            QVERIFY2(read.ok(), qPrintable(read.error()));
            // An accepted scan comes back character for character, spaces at the ends included.
            QCOMPARE(*read, scanned);
        } else {
            QVERIFY(!read.ok());
            QVERIFY2(read.error().contains(refusedFor), qPrintable(read.error()));
        }
    }

    void sheetPlaces() {
        LabelLayout layout;
        layout.rows = 2;
        layout.columns = 3;
        layout.labelWidth = 60;
        layout.labelHeight = 30;
        layout.leftMargin = 10;
        layout.topMargin = 20;
        layout.columnGap = 5;
        layout.rowGap = 2;
        layout.firstPosition = 5; // the first four labels of the sheet were used
        QVERIFY(LabelPlacing::check(layout).ok());
        // Six places a sheet, starting at position 5, leave two on the first sheet, six on the
        // second and one on the third: 2 + 6 + 1 = 9, so three pages.
        const QList<QList<QRectF>> pages = LabelPlacing::pages(layout, 9);
        QCOMPARE(pages.size(), 3);
        // Positions count from 1 row by row, so position 5 is row 2, column 2: left = 10 + (60 +
        // 5) = 75, top = 20 + (30 + 2) = 52.
        QCOMPARE(placesText(pages[0]), QStringLiteral("75,52 140,52"));
        QCOMPARE(placesText(pages[1]), QStringLiteral("10,20 75,20 140,20 10,52 75,52 140,52"));
        QCOMPARE(placesText(pages[2]), QStringLiteral("10,20"));
        QCOMPARE(pages[0][0].size(), QSizeF(60, 30));

        // On a roll every label is a page of the roll's size with its place at 0,0; the first
        // position and margins set above do not shift it.
        layout.medium = LabelMedium::Roll;
        layout.rollWidth = 50;
        layout.rollHeight = 25;
        const QList<QList<QRectF>> roll = LabelPlacing::pages(layout, 3);
        QCOMPARE(roll.size(), 3);
        QCOMPARE(roll[2], QList<QRectF>{QRectF(0, 0, 50, 25)});
        QCOMPARE(LabelPlacing::pageSize(layout), QSizeF(50, 25));
    }

    void layoutRefusals_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("refusedFor");
        QTest::newRow("columns run off the sheet") << "columns=4"
                                                   << "sheet's width";
        QTest::newRow("rows run off the sheet") << "rows=8"
                                                << "sheet's height";
        QTest::newRow("first position past the sheet") << "first=22"
                                                       << "1 to 21";
        QTest::newRow("first position 0") << "first=0"
                                          << "1 to 21";
        QTest::newRow("label of no width") << "width=0"
                                           << "wider";
        QTest::newRow("negative gap") << "gap=-1"
                                      << "below 0";
        QTest::newRow("roll of no height") << "rollheight=0"
                                           << "roll";
    }
    void layoutRefusals() {
        QFETCH(QString, change);
        QFETCH(QString, refusedFor);
        LabelLayout layout; // the 21-up A4 sheet fits
        QVERIFY(LabelPlacing::check(layout).ok());
        // A change reads name=value and section splits at the first '=', so "gap=-1" gives name
        // gap and value -1; every number goes through a double and is cut to int for the counts.
        const QString name = change.section(u'=', 0, 0);
        const double value = change.section(u'=', 1).toDouble();
        if (name == QLatin1String("columns"))
            layout.columns = int(value);
        else if (name == QLatin1String("rows"))
            layout.rows = int(value);
        else if (name == QLatin1String("first"))
            layout.firstPosition = int(value);
        else if (name == QLatin1String("width"))
            layout.labelWidth = value;
        else if (name == QLatin1String("gap"))
            layout.columnGap = value;
        else if (name == QLatin1String("rollheight")) {
            layout.medium = LabelMedium::Roll;
            layout.rollHeight = value;
        }
        // Each row changes one field of a layout that fits, so the refusal comes from that change,
        // and the row names the part of the message to look for.
        const Status checked = LabelPlacing::check(layout);
        QVERIFY(!checked.ok());
        QVERIFY2(checked.error().contains(refusedFor), qPrintable(checked.error()));
    }

    void settingsReadBack() {
        LabelLayout layout;
        layout.code = LabelCode::QrCode;
        layout.medium = LabelMedium::Roll;
        layout.rows = 8;
        layout.labelWidth = 99.1;
        layout.topMargin = 0.25;
        layout.rollWidth = 57;
        layout.firstPosition = 9; // a matter of one printing: not kept
        LabelLayout expected = layout;
        expected.firstPosition = 1;
        // The whole layout survives toLines then fromLines except the first position, which reads
        // back as 1.
        QCOMPARE(LabelSettings::fromLines(LabelSettings::toLines(layout)), expected);
        // A damaged file leaves what it spoils at the defaults and keeps the rest.
        const LabelLayout damaged = LabelSettings::fromLines({QStringLiteral("Rows x"), QStringLiteral("Code Aztec"),
                                                              QStringLiteral("Columns 2"), QStringLiteral(""),
                                                              QStringLiteral("LabelWidth inf")});
        // Rows x and LabelWidth inf are unreadable numbers, Code Aztec is not a known code, and
        // the empty line names nothing, so each leaves its field at the default; only Columns 2
        // changes anything.
        LabelLayout defaults;
        defaults.columns = 2;
        QCOMPARE(damaged, defaults);
    }

    void toolChoice() {
        const QList<LabelTool> tools{
            {QStringLiteral("DRILL 6.00"), {}}, {QStringLiteral("drill 8.00"), {}}, {QStringLiteral("TAP M6"), {}}};
        // Matching ignores letter case: "Drill" finds both "DRILL 6.00" and "drill 8.00", but not
        // "TAP M6".
        QCOMPARE(ids(LabelTools::startingWith(tools, QStringLiteral("Drill"))),
                 QStringList({QStringLiteral("DRILL 6.00"), QStringLiteral("drill 8.00")}));
        // A trailing space is part of the prefix, so "DRILL 6.00 " matches no ID.
        QVERIFY(LabelTools::startingWith(tools, QStringLiteral("DRILL 6.00 ")).isEmpty());
        // A bin chooses its tools as well; a tool without one is chosen by its ID only.
        const QHash<QString, QString> bins{{QStringLiteral("tap m6"), QStringLiteral("A-03-2")},
                                           {QStringLiteral("drill 8.00"), QStringLiteral("B-01")}};
        // The bins here are keyed by the ID in small letters. "a-03" finds TAP M6 through its bin
        // A-03-2, though its ID does not start so, so bin prefixes also ignore case.
        QCOMPARE(ids(LabelTools::startingWith(tools, QStringLiteral("a-03"), bins)), QStringList{QStringLiteral("TAP M6")});
        QCOMPARE(ids(LabelTools::startingWith(tools, QStringLiteral("B"), bins)), QStringList{QStringLiteral("drill 8.00")});
        // withCopies repeats each tool: one tool with 3 copies gives 3 labels, and 0 copies of
        // three tools gives none.
        QCOMPARE(LabelTools::withCopies(tools.mid(2), 3).size(), 3);
        QVERIFY(LabelTools::withCopies(tools, 0).isEmpty());
    }

    // The codes a reader finds on the printed labels are the tool IDs, every label of every page.
    void sheetOfCode128Decodes() {
        LabelLayout layout; // a 14-up sheet of 99.1 x 38.1 mm labels
        layout.rows = 7;
        layout.columns = 2;
        layout.labelWidth = 99.1;
        layout.labelHeight = 38.1;
        layout.leftMargin = 4.65;
        layout.columnGap = 2.5;
        layout.topMargin = 15.15;
        layout.firstPosition = 12; // three free labels on the first sheet
        // Five tools with two copies each make ten labels: three fill positions 12 to 14 of the
        // first sheet and seven go on the second, so two pages.
        const QList<LabelTool> labels = LabelTools::withCopies(awkwardTools(), 2);
        const QList<QStringList> pages = printAndRead(layout, labels);
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages[0].size(), 3);
        QCOMPARE(pages, expectedPages(layout, labels));
    }

    void sheetOfQrCodesDecodes() {
        LabelLayout layout; // the 21-up sheet
        layout.code = LabelCode::QrCode;
        layout.firstPosition = 19; // the last three labels of the sheet, then a new sheet
        // Three labels go at positions 19 to 21 and the other two on a second sheet; the
        // 40-character ID is read here as a QR code on the default label.
        const QList<LabelTool> labels = awkwardTools();
        const QList<QStringList> pages = printAndRead(layout, labels);
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages, expectedPages(layout, labels));
    }

    void rollLabelsDecode_data() {
        // The code travels as an int, which needs no type registration for test data, and is cast
        // back to LabelCode.
        QTest::addColumn<int>("code");
        QTest::newRow("Code 128") << int(LabelCode::Code128);
        QTest::newRow("QR") << int(LabelCode::QrCode);
    }
    void rollLabelsDecode() {
        QFETCH(int, code);
        LabelLayout layout;
        layout.code = LabelCode(code);
        layout.medium = LabelMedium::Roll;
        layout.rollWidth = 100;
        layout.rollHeight = 50;
        const QList<LabelTool> labels = awkwardTools();
        const QList<QStringList> pages = printAndRead(layout, labels);
        // Each roll label is its own page, so the five tools make five pages.
        QCOMPARE(pages.size(), labels.size());
        QCOMPARE(pages, expectedPages(layout, labels));
    }

    // A code too long for the label would print as bars no scanner reads: nothing is made, and the message
    // names the tool and what to do.
    void codeTooLongForLabelIsRefused() {
        LabelLayout layout; // 63.5 mm labels
        // The whole document is refused though only the second tool is too long; the message names
        // that tool and mentions QR.
        const Result<DrawnDocument> document =
            LabelDrawing::document(layout, {{QStringLiteral("DRILL 6.00"), {}}, {longestId, {}}});
        QVERIFY(!document.ok());
        QVERIFY2(document.error().contains(longestId) && document.error().contains(QStringLiteral("QR")),
                 qPrintable(document.error()));
        // Code 128 holds Latin-1 only: an ID beyond it is refused by name, and goes as a QR code.
        const Result<EncodedCode> notLatin = LabelDrawing::encode(LabelCode::Code128, QStringLiteral("DRILL \u94bb 6"));
        QVERIFY(!notLatin.ok());
        QVERIFY(notLatin.error().contains(QStringLiteral("DRILL \u94bb 6")));
        QVERIFY(LabelDrawing::encode(LabelCode::QrCode, QStringLiteral("DRILL \u94bb 6")).ok());
    }

    // The window: Stock Setup > Tool Labels, the tools chosen by the text, copies, saved as PDF and read back;
    // the layout is there again in the next run.
    void windowSavesLabelsAsPdf() {
        WindowFixture fixture;
        // Five tools and DRILLCHUCK 13 make six list entries; DRILLCHUCK 13 shares the prefix
        // "drill" with DRILL 06.00 HSS for the starts-with choice below.
        for (const LabelTool& tool : awkwardTools())
            fixture.addTool(tool.toolId, tool.description);
        fixture.addTool(QStringLiteral("DRILLCHUCK 13"), QStringLiteral("Keyless chuck"));

        ToolStoreControlMenu menu(fixture.context());
        auto* command = control<QAction>(&menu, "mnuToolLabels");
        QVERIFY(command->isEnabled());
        command->trigger();
        auto* window = qobject_cast<ToolLabels*>(fixture.windows().find(QStringLiteral("ToolLabels")));
        QVERIFY(window);
        fixture.activate(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Tool Labels"));
        QVERIFY(control<QRadioButton>(window, "optCode128")->isChecked());
        QVERIFY(control<QRadioButton>(window, "optSheet")->isChecked());
        QCOMPARE(WindowFixture::entries(window, "lstStock").size(), 6);

        // No tool chosen in the list: told, nothing saved.
        WindowFixture::click(window, "cmdSavePdf");
        QCOMPARE(fixture.doubles().fileDialogs.saveRequests.size(), 0);
        QVERIFY(fixture.messages().last().contains(QStringLiteral("Choose the tool")));

        // Typing a prefix switches the choice to starting-with; "drill" picks DRILL 06.00 HSS and
        // DRILLCHUCK 13, and with 3 copies that makes six labels.
        WindowFixture::type(window, "txtStartsWith", QStringLiteral("drill"));
        QVERIFY(control<QRadioButton>(window, "optStartingWith")->isChecked());
        control<QSpinBox>(window, "txtCopies")->setValue(3);
        control<QRadioButton>(window, "optRoll")->click();
        // The label width field belongs to the sheet and is disabled on a roll.
        QVERIFY(!control<QDoubleSpinBox>(window, "txtLabelWidth")->isEnabled());
        control<QDoubleSpinBox>(window, "txtRollWidth")->setValue(80);
        control<QDoubleSpinBox>(window, "txtRollHeight")->setValue(40);
        const QString pdf = fixture.folder.filePath(QStringLiteral("drills"));
        // The file dialog answers "drills" with no extension, and the window adds .pdf, as the
        // printer double's recorded path shows.
        fixture.answerFileDialogs({pdf});
        WindowFixture::click(window, "cmdSavePdf");
        QCOMPARE(fixture.doubles().printer.pdfPaths, QStringList{pdf + QStringLiteral(".pdf")});
        LabelLayout roll;
        roll.medium = LabelMedium::Roll;
        roll.rollWidth = 80;
        roll.rollHeight = 40;
        const QString drill = QStringLiteral("DRILL 06.00 HSS");
        const QString chuck = QStringLiteral("DRILLCHUCK 13");
        // Copies of a tool are next to each other, one label per roll page, in the order of the
        // tools' IDs.
        QCOMPARE(decodedLabels(pdf + QStringLiteral(".pdf"), LabelPlacing::pages(roll, 6)),
                 QList<QStringList>({{drill}, {drill}, {drill}, {chuck}, {chuck}, {chuck}}));

        // Under each code, the tool ID and the description as text.
        QProcess pdfText;
        // pdftotext must be on the path; -layout keeps each printed line together and "-" sends
        // the text to standard output, waited on for up to 60 s.
        pdfText.start(QStringLiteral("pdftotext"),
                      {QStringLiteral("-layout"), pdf + QStringLiteral(".pdf"), QStringLiteral("-")});
        QVERIFY(pdfText.waitForFinished(60000));
        const QStringList textLines =
            QString::fromUtf8(pdfText.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QStringList trimmed;
        for (const QString& line : textLines)
            trimmed << line.trimmed();
        // The drill's ID line appears once per copy; lines are trimmed because -layout pads them
        // with spaces.
        QCOMPARE(trimmed.count(drill), 3);
        QCOMPARE(trimmed.count(QStringLiteral("Stub drill")), 3);
        QCOMPARE(trimmed.count(QStringLiteral("Keyless chuck")), 3);

        // Printing goes through the printer service with the same pages.
        WindowFixture::click(window, "cmdPrint");
        // There is one print job with the same six roll pages, each as wide as the roll, 80 mm.
        QCOMPARE(fixture.doubles().printer.drawnPrinted.size(), 1);
        QCOMPARE(fixture.doubles().printer.drawnPrinted[0].pageCount, 6);
        QCOMPARE(fixture.doubles().printer.drawnPrinted[0].pageWidthMm, 80.0);

        window->close();
        // QTRY_VERIFY polls until the window is gone from the fixture's list, and only then is its
        // settings file read.
        QTRY_VERIFY(!fixture.windows().find(QStringLiteral("ToolLabels")));
        const Result<QStringList> kept =
            SettingsFile::readLines(fixture.folder.filePath(QString::fromLatin1(LabelSettings::FileName)), 64);
        QVERIFY(kept.ok());
        QCOMPARE(LabelSettings::fromLines(*kept).rollWidth, 80.0);
        // A new window reads the kept layout: the roll choice and its height come back.
        auto* again = fixture.show<ToolLabels>();
        QVERIFY(control<QRadioButton>(again, "optRoll")->isChecked());
        QCOMPARE(control<QDoubleSpinBox>(again, "txtRollHeight")->value(), 40.0);

        // The tool chosen in the list, once, on a sheet too small for its code as Code 128: refused, told.
        control<QRadioButton>(again, "optSheet")->click();
        // Choosing in the list switches to the current tool, printed once; on the default sheet
        // its 40-character Code 128 is too long.
        WindowFixture::choose(again, "lstStock", longestId);
        QVERIFY(control<QRadioButton>(again, "optCurrentTool")->isChecked());
        fixture.answerFileDialogs({fixture.folder.filePath(QStringLiteral("long.pdf"))});
        WindowFixture::click(again, "cmdSavePdf");
        QVERIFY(fixture.messages().last().contains(QStringLiteral("cannot be printed readably")));
        // There is still only the one PDF from before, so the refused save wrote nothing.
        QCOMPARE(fixture.doubles().printer.pdfPaths.size(), 1);
    }
};

// QTEST_MAIN creates the QApplication that the window test needs and runs every private slot.
QTEST_MAIN(TestLabels)
#include "TestLabels.moc"
