#include "common/SharedLibrary.h"
#include "engine/Connections.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Marrowick;

// Qt's SQL drivers are plugins of their own Debian packages; on a computer without one the program names
// the package that brings it rather than Qt's "Driver not loaded".
class TestDriverMissing : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_noPlugins;

private Q_SLOTS:
    void initTestCase() {
        // No plugin folder holds a driver: as on a computer where the driver packages are not installed.
        QCoreApplication::setLibraryPaths({m_noPlugins.path()});
        QVERIFY(!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")));
    }

    void theMessageNamesTheDriverAndThePackage_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("named");
        QTest::newRow("server") << "postgresql://stores@srv1/stores" << "QPSQL) is not installed; install the package libqt6sql6-psql";
        QTest::newRow("file") << QDir(m_noPlugins.path()).filePath(QStringLiteral("Stores.mdb"))
                              << "QSQLITE) is not installed; install the package libqt6sql6-sqlite";
    }
    void theMessageNamesTheDriverAndThePackage() {
        QFETCH(QString, location);
        QFETCH(QString, named);
        QVERIFY2(Connections::driverProblem(location).contains(named), qPrintable(Connections::driverProblem(location)));
        const std::unique_ptr<PrivateConnection> connection = PrivateConnection::toLocation(location);
        QVERIFY(!connection->isOpen());
        QVERIFY2(connection->openError().contains(named), qPrintable(connection->openError()));
    }

    // The libraries the program loads when first needed (SQLite's, libpq, the code and Jet libraries): one
    // that is not there, or older than the program needs, is named with the package that brings it.
    void aLibraryLoadedWhenNeededNamesItsPackage() {
        SharedLibrary missing("The code library", "libmarrowick-not-there.so.1", "the Debian package libnotthere1");
        size_t (*length)(const char*) = nullptr;
        missing.resolve("strlen", length);
        QVERIFY(!length);
        QVERIFY2(missing.problem().startsWith("The code library libmarrowick-not-there.so.1 cannot be loaded ("),
                 qPrintable(missing.problem()));
        QVERIFY(missing.problem().endsWith("it comes with the Debian package libnotthere1"));

        SharedLibrary older("The C library", "libc.so.6", "the Debian package libc6");
        older.resolve("strlen", length);
        QVERIFY(length);
        QCOMPARE(length("tool"), size_t(4));
        QVERIFY(older.problem().isEmpty());
        void (*absent)() = nullptr;
        older.resolve("marrowick_no_such_function", absent);
        QVERIFY(!absent);
        QCOMPARE(older.problem(), QStringLiteral("The C library libc.so.6 has no function marrowick_no_such_function; it "
                                                 "is older than the program needs (the Debian package libc6)"));
    }
};

QTEST_GUILESS_MAIN(TestDriverMissing)
#include "TestDriverMissing.moc"
