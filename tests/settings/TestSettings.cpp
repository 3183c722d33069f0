#include "settings/ProgramFolder.h"
#include "settings/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Marrowick;

class TestSettings : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write");
        file.write(bytes);
        return path;
    }
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

private Q_SLOTS:
    void locationRule_data() {
        QTest::addColumn<QByteArray>("storesPos");
        QTest::addColumn<QString>("expected");
        const QString folder = QStringLiteral("/srv/stores");
        QTest::newRow("relative name") << QByteArray("Stores.mdb\r\n") << folder + "/Stores.mdb";
        QTest::newRow("relative with folders") << QByteArray("data/Stores.mdb\r\n") << folder + "/data/Stores.mdb";
        QTest::newRow("drive letter") << QByteArray("D:\\Data\\Stores.mdb\r\n") << QStringLiteral("D:\\Data\\Stores.mdb");
        QTest::newRow("network path") << QByteArray("\\\\server\\share\\Stores.mdb\r\n")
                                      << QStringLiteral("\\\\server\\share\\Stores.mdb");
        QTest::newRow("single backslash is relative") << QByteArray("\\Stores.mdb\r\n") << folder + "/\\Stores.mdb";
        QTest::newRow("absolute on this platform") << QByteArray("/mnt/stores/Stores.mdb\r\n")
                                                   << QStringLiteral("/mnt/stores/Stores.mdb");
        QTest::newRow("empty first line") << QByteArray("\r\n") << folder + "/";
        QTest::newRow("empty file") << QByteArray() << folder + "/";
        QTest::newRow("further lines ignored") << QByteArray("Stores.mdb\r\nD:\\Other.mdb\r\n")
                                               << folder + "/Stores.mdb";
        QTest::newRow("one character") << QByteArray("S\r\n") << folder + "/S";
        QTest::newRow("one character colon") << QByteArray(":\r\n") << QStringLiteral(":");
        QTest::newRow("lone CR ends the line") << QByteArray("Stores.mdb\rD:\\x\r\n") << folder + "/Stores.mdb";
        QTest::newRow("no line end") << QByteArray("Stores.mdb") << folder + "/Stores.mdb";
    }
    void locationRule() {
        QFETCH(QByteArray, storesPos);
        QFETCH(QString, expected);
        const QString path = write(QStringLiteral("StoresPos.ini"), storesPos);
        const Result<QString> location = SettingsFile::readFirstLine(path);
        QVERIFY(location.ok());
        QCOMPARE(resolveDatabaseLocation(QStringLiteral("/srv/stores"), *location), expected);
    }

    void databasePathFromFolder() {
        QTemporaryDir dir;
        ProgramFolder folder(dir.path());
        QVERIFY(!folder.databasePath().ok());
        QVERIFY(folder.databasePath().error().contains(QStringLiteral("StoresPos.ini")));
        QVERIFY(prepareProgramFolder(folder).ok());
        QCOMPARE(*folder.databasePath(), dir.path() + "/Stores.mdb");
    }

    // Paths in the rows are relative to a temporary root holding home/, home/stores/, work/ and homelink
    // (a link to home/); "per-user" stands for the per-user folder.
    void programFolderChoice_data() {
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("working");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char* name, const char* named, const char* working, const char* expected) {
            QTest::newRow(name) << QString::fromUtf8(named) << QString::fromUtf8(working)
                                << QString::fromUtf8(expected);
        };
        row("terminal in a folder", "", "work", "work");
        row("terminal in a folder under home", "", "home/stores", "home/stores");
        row("menu: home folder", "", "home", "per-user");
        row("menu: home folder, trailing slash", "", "home/", "per-user");
        row("menu: home folder through a link", "", "homelink", "per-user");
        row("menu: root", "", "/", "per-user");
        row("named absolute", "/srv/stores/", "work", "/srv/stores");
        row("named absolute from home", "/srv/stores", "home", "/srv/stores");
        row("named relative", "stores/../shop", "work", "work/shop");
        row("named relative from root", "srv", "/", "/srv");
    }
    void programFolderChoice() {
        QFETCH(QString, named);
        QFETCH(QString, working);
        QFETCH(QString, expected);
        QTemporaryDir root;
        QDir dir(root.path());
        QVERIFY(dir.mkpath(QStringLiteral("home/stores")) && dir.mkpath(QStringLiteral("work")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("home")), dir.filePath(QStringLiteral("homelink"))));
        const QString perUser = dir.filePath(QStringLiteral(".local/share/Marrowick"));
        const auto place = [&](const QString& path) {
            if (path == QLatin1String("per-user"))
                return perUser;
            return QDir::isAbsolutePath(path) ? path : dir.filePath(path);
        };
        const QString chosen =
            chooseProgramFolder(named, place(working), dir.filePath(QStringLiteral("home")), perUser);
        QCOMPARE(QDir::cleanPath(chosen), QDir::cleanPath(place(expected)));
    }

    void headingReads() {
        const QString three = write(QStringLiteral("three.ini"), "Acme Tools\r\nUnit 4\r\nLeeds\r\n");
        QCOMPARE(*SettingsFile::readLines(three, 5), QStringList({"Acme Tools", "Unit 4", "Leeds"}));
        QCOMPARE(*SettingsFile::readPadded(three, 5), QStringList({"Acme Tools", "Unit 4", "Leeds", "", ""}));
        const QString empty = write(QStringLiteral("empty.ini"), "");
        QCOMPARE(*SettingsFile::readLines(empty, 5), QStringList());
        QCOMPARE(*SettingsFile::readPadded(empty, 5), QStringList(5, QString()));
        const QString seven = write(QStringLiteral("seven.ini"), "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n");
        QCOMPARE(SettingsFile::readLines(seven, 5)->size(), 5);
        QCOMPARE(*SettingsFile::readFirstLine(empty), QString());
    }

    void eightBitTextIsRead() {
        const QString path = write(QStringLiteral("latin.ini"), "M\xfcller GmbH\r\n");
        QCOMPARE(*SettingsFile::readFirstLine(path), QStringLiteral("M\u00fcller GmbH"));
    }

    void replaceWritesLinesWithCrLf() {
        const QString path = m_dir.filePath(QStringLiteral("HeadingAddress.ini"));
        QVERIFY(SettingsFile::replace(path, QStringList(5, QString())).ok());
        QCOMPARE(read(path), QByteArray("\r\n\r\n\r\n\r\n\r\n"));
        QVERIFY(SettingsFile::replace(path, {"Stores.mdb"}).ok());
        QCOMPARE(read(path), QByteArray("Stores.mdb\r\n"));
    }

    void replaceIsAtomic() {
        // The new content goes to a temporary file renamed over the old one: the file is a new one
        // (another inode), so a reader or a crash meets either the old content or the new, never half.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("StoresPos.ini"));
        QVERIFY(SettingsFile::replace(path, {"old.mdb"}).ok());
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
        QVERIFY(SettingsFile::replace(path, {"new.mdb"}).ok());
        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
        QVERIFY(before.st_ino != after.st_ino);
        QCOMPARE(read(path), QByteArray("new.mdb\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"StoresPos.ini"}));

        // A replace that cannot write names the file.
        const Status failed = SettingsFile::replace(dir.filePath(QStringLiteral("no/such/folder.ini")), {"x"});
        QVERIFY(!failed.ok());
        QVERIFY(failed.error().contains(QStringLiteral("folder.ini")));
    }

    void missingFileIsNamed() {
        const Result<QString> line = SettingsFile::readFirstLine(m_dir.filePath(QStringLiteral("nope.ini")));
        QVERIFY(!line.ok());
        QVERIFY(line.error().contains(QStringLiteral("nope.ini")));
    }

    void firstStartCreatesFilesOnceAndKeepsThem() {
        QTemporaryDir dir;
        ProgramFolder folder(dir.path());
        QVERIFY(prepareProgramFolder(folder).ok());
        QStringList expected = {"CurrentOrder.ini", "CurrentSupplier.ini", "HeadingAddress.ini", "HelpModuleItem.ini",
                                "Marrowick.desc",   "MarrowickHelp.txt",   "StoresPos.ini"};
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), expected);
        QCOMPARE(read(folder.filePath("StoresPos.ini")), QByteArray("Stores.mdb\r\n"));
        QCOMPARE(read(folder.filePath("CurrentOrder.ini")), QByteArray("\r\n"));
        QCOMPARE(read(folder.filePath("CurrentSupplier.ini")), QByteArray("\r\n"));
        QCOMPARE(read(folder.filePath("HeadingAddress.ini")), QByteArray("\r\n\r\n\r\n\r\n\r\n"));
        QCOMPARE(read(folder.filePath("HelpModuleItem.ini")), QByteArray("\r\n"));
        QVERIFY(read(folder.filePath("Marrowick.desc")).contains("MajorVer"));

        QFile::remove(folder.filePath("StoresPos.ini"));
        QVERIFY(SettingsFile::replace(folder.filePath("HeadingAddress.ini"), {"Acme"}).ok());
        QVERIFY(prepareProgramFolder(folder).ok());
        QCOMPARE(read(folder.filePath("HeadingAddress.ini")), QByteArray("Acme\r\n"));
        QCOMPARE(read(folder.filePath("StoresPos.ini")), QByteArray("Stores.mdb\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "TestSettings.moc"
