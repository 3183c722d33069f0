/*
 * Checks how AboutMessage::fromLines turns the lines of a description file into a message title
 * and text, one data row per case: which lines set the title, which lines go into the text, and in
 * what order.
 */
#include "app/AboutMessage.h"

#include <QTest>

using namespace Marrowick;

class TestAbout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void message_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // The Title line becomes the title, behind "This Software ". Each version line goes into
        // the text followed by "\n\r".
        QTest::newRow("title and three versions")
            << QStringList{"Title=\"Stores\"", "MajorVer=1", "MinorVer=2", "RevisionVer=3"}
            << "This Software Title=\"Stores\"" << "MajorVer=1\n\rMinorVer=2\n\rRevisionVer=3\n\r";
        // A line holding two version names is added to the text once for each name it holds.
        QTest::newRow("line with two names listed twice")
            << QStringList{"MajorVer=1 MinorVer=2"} << "" << "MajorVer=1 MinorVer=2\n\rMajorVer=1 MinorVer=2\n\r";
        QTest::newRow("lower-case title sets none") << QStringList{"title=Stores"} << "" << "";
        QTest::newRow("last title wins") << QStringList{"Title=One", "Other", "Title=Two"} << "This Software Title=Two"
                                         << "";
        QTest::newRow("order of the file, not of the names")
            << QStringList{"VersionProductName=M", "VersionComments=C"} << ""
            << "VersionProductName=M\n\rVersionComments=C\n\r";
        QTest::newRow("empty file") << QStringList{} << "" << "";
    }
    void message() {
        QFETCH(QStringList, lines);
        QFETCH(QString, title);
        QFETCH(QString, text);
        const AboutMessage about = AboutMessage::fromLines(lines);
        QCOMPARE(about.title, title);
        QCOMPARE(about.text, text);
    }
};

// No widgets are made here, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestAbout)
#include "TestAbout.moc"
