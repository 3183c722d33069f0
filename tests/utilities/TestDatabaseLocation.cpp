/*
 * Checks how a database location maps to the starting folder of a file dialog, and what filter
 * that dialog shows. Relative paths resolve against a temporary program folder, while a bare file
 * name, an empty location, a drive-letter path or a server URL all fall back to that folder
 * itself.
 */
#include "utilities/DatabaseLocation.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Marrowick;

class TestDatabaseLocation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dialogFolder_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("expected"); // "<program>" stands for the program folder
        QTest::newRow("default name") << QStringLiteral("Stores.mdb") << QStringLiteral("<program>");
        QTest::newRow("empty location") << QString() << QStringLiteral("<program>");
        QTest::newRow("relative with a folder")
            << QStringLiteral("data/Stores.mdb") << QStringLiteral("<program>/data");
        QTest::newRow("absolute path") << QStringLiteral("/srv/stores/Stores.mdb") << QStringLiteral("/srv/stores");
        QTest::newRow("drive letter path") << QStringLiteral("D:\\Stores\\Stores.mdb") << QStringLiteral("<program>");
        QTest::newRow("server location")
            << QStringLiteral("postgresql://stores@srv1/stores?host=/run/postgresql") << QStringLiteral("<program>");
    }
    void dialogFolder() {
        QFETCH(QString, location);
        QFETCH(QString, expected);
        QTemporaryDir program;
        // The placeholder is replaced by the temporary folder's path, so rows can state results
        // before that folder exists.
        expected.replace(QStringLiteral("<program>"), program.path());
        QCOMPARE(DatabaseLocation::dialogFolder(program.path(), location), expected);
    }

    void filterListsStoresFilesThenAllFiles() {
        // Entries alternate a label and its pattern, separated by '|'.
        QCOMPARE(DatabaseLocation::dialogFilter(), QStringLiteral("Stores.mdb |Stores.mdb|All files|*"));
    }
};

QTEST_GUILESS_MAIN(TestDatabaseLocation)
#include "TestDatabaseLocation.moc"
