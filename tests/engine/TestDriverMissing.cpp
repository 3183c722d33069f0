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
};

QTEST_GUILESS_MAIN(TestDriverMissing)
#include "TestDriverMissing.moc"
