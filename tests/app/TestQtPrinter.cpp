#include "app/QtServices.h"
#include "db/OrderLines.h"
#include "ordering/OrderPrintout.h"
#include "support/WriteLimit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <limits>

using namespace Marrowick;

namespace {

// Liberation Mono, like Courier New, is 0.6 em wide: a 9-point character is 5.4 points.
const char* const CharacterWidth = "5.4";

// The pages of a PDF file as pdftotext lays them out on a grid of 9-point fixed-pitch characters, each
// page as its lines without trailing spaces, and without the empty lines at its top and foot (which leave
// no trace in the file). The page margin is taken off the front of every line.
QList<QStringList> pdfPages(const QString& path) {
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty())
        qFatal("pdftotext is missing: install poppler-utils");
    QProcess process;
    process.start(pdftotext, {"-layout", "-fixed", CharacterWidth, path, "-"});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qFatal("pdftotext failed on %s: %s", qPrintable(path), process.readAllStandardError().constData());
    QStringList pageTexts = QString::fromUtf8(process.readAllStandardOutput()).split('\f');
    QList<QStringList> pages;
    qsizetype margin = std::numeric_limits<qsizetype>::max();
    for (const QString& pageText : pageTexts) {
        QStringList lines = pageText.split('\n');
        for (QString& line : lines) {
            while (line.endsWith(' '))
                line.chop(1);
            if (!line.isEmpty())
                margin = std::min(margin, line.size() - line.trimmed().size());
        }
        while (!lines.isEmpty() && lines.first().isEmpty())
            lines.removeFirst();
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        if (!lines.isEmpty())
            pages.append(lines);
    }
    for (QStringList& lines : pages)
        for (QString& line : lines)
            line.remove(0, margin);
    return pages;
}

QString pdfFonts(const QString& path) {
    QProcess pdffonts;
    pdffonts.start(QStandardPaths::findExecutable("pdffonts"), {path});
    pdffonts.waitForFinished(60000);
    return QString::fromUtf8(pdffonts.readAllStandardOutput());
}

QStringList rightTrimmed(QStringList lines) {
    for (QString& line : lines)
        while (line.endsWith(' '))
            line.chop(1);
    return lines;
}

OrderPrintout::Order order(int lineCount) {
    OrderPrintout::Order order;
    order.companyHeading = QStringList{"Marrowick Works", "1 Mill Lane", "Hexham"};
    order.supplierAddress = QStringList{"Northern Cutters Ltd", "Unit 4", "Leeds", "LS1 2AB", "UK"};
    order.orderListNumber = "PO-7";
    order.date = "14/03/2026";
    for (int n = 1; n <= lineCount; ++n) {
        OrderLine line;
        line.date = "14/03/26";
        line.partRef = QString("F0001 %1").arg(n, 6, 10, QChar('0'));
        line.rqDate = n % 2 ? "W12" : "";
        line.quantity = QString::number(n * 3);
        line.comment = n % 3 ? QString("ALLOCATED line %1").arg(n) : QString();
        line.unitValue = "12.75";
        order.orderLines << OrderLines::orderLineText(line);
    }
    return order;
}

} // namespace

class TestQtPrinter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The document saved as PDF holds the lines given, in order, in the fixed-pitch face standing in for
    // Courier New, with their columns where the lines have them.
    void pdfHoldsTheLines_data() {
        QTest::addColumn<int>("orderLines");
        QTest::addColumn<int>("sheets");
        QTest::newRow("one line") << 1 << 1;
        QTest::newRow("45 lines, one block") << 45 << 1;
        QTest::newRow("46 lines, two blocks over two sheets") << 46 << 2;
        QTest::newRow("91 lines, three blocks over three sheets") << 91 << 3;
    }
    void pdfHoldsTheLines() {
        QFETCH(int, orderLines);
        QFETCH(int, sheets);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath("order.pdf");
        const QStringList lines = OrderPrintout::lines(order(orderLines));

        QtServices qt;
        PrinterService& printer = *qt.services().printer;
        printer.setFont({"Courier New", 9, false});
        const QList<QStringList> blocks = OrderPrintout::sheets(lines);
        for (const QStringList& block : blocks) {
            if (&block != &blocks.first())
                printer.newSheet();
            for (const QString& line : block)
                printer.printLine(line);
        }
        QString error;
        QVERIFY2(printer.endDocumentAsPdf(path, "Order PO-7", &error), qPrintable(error));

        // Page by page the lines read back are the lines printed, in order; only empty lines at a sheet's
        // foot or top leave nothing to read.
        const QStringList expected = rightTrimmed(lines);
        const QList<QStringList> pages = pdfPages(path);
        QCOMPARE(pages.size(), sheets);
        qsizetype at = 0;
        for (const QStringList& page : pages) {
            // Every sheet starts with its heading block.
            const int number = static_cast<int>(&page - &pages.first()) + 1;
            QVERIFY2(page.first().startsWith("Tooling Order ") &&
                         page.first().endsWith(QString(" Page %1").arg(number)),
                     qPrintable(page.join('\n')));
            while (at < expected.size() && expected.at(at).isEmpty())
                ++at;
            QCOMPARE(page, expected.mid(at, page.size()));
            at += page.size();
        }
        QVERIFY(expected.mid(at).join(QString()).isEmpty());
        const QString fonts = pdfFonts(path);
        QVERIFY2(fonts.contains("LiberationMono") && !fonts.contains("Bold"), qPrintable(fonts));
        QProcess info;
        info.start("pdfinfo", {path});
        QVERIFY(info.waitForFinished(30000));
        QVERIFY2(info.readAllStandardOutput().contains("Title:           Order PO-7"), "the PDF's title");
    }

    // A disk that fills while the PDF is written: the old PDF stays whole, no other file is left, and the
    // caller gets a reason naming the file.
    void pdfOnAFullDiskKeepsTheOldFile_data() {
        QTest::addColumn<int>("percent"); // of the complete file's size that the disk takes
        QTest::newRow("nothing") << 0;
        QTest::newRow("a tenth") << 10;
        QTest::newRow("half") << 50;
        QTest::newRow("all but the last bytes") << 99;
    }
    void pdfOnAFullDiskKeepsTheOldFile() {
        QFETCH(int, percent);
        QTemporaryDir folder;
        const QString path = folder.filePath("order.pdf");
        QtServices qt;
        PrinterService& printer = *qt.services().printer;
        const auto writeOrder = [&](QString* error) {
            printer.setFont({"Courier New", 9, false});
            for (const QString& line : OrderPrintout::lines(order(40)))
                printer.printLine(line);
            return printer.endDocumentAsPdf(path, "Order", error);
        };
        QString error;
        QVERIFY2(writeOrder(&error), qPrintable(error));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray old = written.readAll();
        written.close();

        bool saved = true;
        {
            Testing::WriteLimit full(static_cast<rlim_t>(old.size() * percent / 100));
            saved = writeOrder(&error);
        }
        QVERIFY(!saved);
        QVERIFY2(error.contains(path), qPrintable(error));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), old);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"order.pdf"});
    }

    void pdfToAFolderThatIsMissing() {
        QTemporaryDir folder;
        QtServices qt;
        PrinterService& printer = *qt.services().printer;
        printer.printLine("x");
        QString error;
        const QString path = folder.filePath("missing/order.pdf");
        QVERIFY(!printer.endDocumentAsPdf(path, "Order", &error));
        QVERIFY2(error.contains("order.pdf"), qPrintable(error));
    }
};

QTEST_MAIN(TestQtPrinter)
#include "TestQtPrinter.moc"
