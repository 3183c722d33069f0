/*
 * Sets up the program folder each test runs against, and reads and writes files inside it. On a
 * server run, a fresh stores database is made on the test server, and the folder's StoresPos
 * settings file is pointed at it before the AppContext is made. Any failure stops the test with
 * qFatal.
 */
#include "support/TestFolder.h"

#include "db/StoresDatabase.h"
#include "program/ProgramStart.h"
#include "settings/ProgramFolder.h"
#include "settings/SettingsFile.h"
#include "support/TestServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace Marrowick::Testing {

QString testDataPath(const QString& relative) {
    // If MARROWICK_TEST_DATA is unset, the folder path is empty, and QDir reads an empty path as
    // the working folder.
    return QDir(qEnvironmentVariable("MARROWICK_TEST_DATA")).filePath(relative);
}

QString programPath() {
    return qEnvironmentVariable("MARROWICK_PROGRAM");
}

QString newStoresDatabase(const QString& filePath) {
    QString location = filePath;
    // On a server run the given file path is not used, and the location becomes a fresh server
    // database instead. If no server is reachable, the function prints SKIP and ends the whole
    // process with exit code 77 rather than failing.
    if (serverRun()) {
        if (const QString unavailable = serverUnavailable(); !unavailable.isEmpty()) {
            std::fprintf(stderr, "SKIP: no test server: %s\n", qPrintable(unavailable));
            std::exit(77);
        }
        location = freshServerDatabase();
        if (location.isEmpty())
            qFatal("no database could be made on the test server");
    }
    if (const Status created = StoresDatabase::create(location); !created)
        qFatal("%s", qPrintable(created.error()));
    return location;
}

TestFolder::TestFolder() {
    ProgramFolder folder(m_dir.path());
    const Status prepared = prepareStart(folder);
    if (!prepared)
        qFatal("%s", qPrintable(prepared.error()));
    if (serverRun()) {
        const QString location = newStoresDatabase(QString());
        // Writes the server location into the settings file, so the folder names the server
        // database before the AppContext below is made.
        if (const Status written = SettingsFile::replace(folder.filePath(QString::fromLatin1(FileNames::StoresPos)),
                                                         {location});
            !written)
            qFatal("%s", qPrintable(written.error()));
    }
    m_context = std::make_unique<AppContext>(doubles.services(), folder);
}

QString TestFolder::storesLocation() const {
    const Result<QString> location = ProgramFolder(m_dir.path()).databasePath();
    if (!location)
        qFatal("%s", qPrintable(location.error()));
    return *location;
}

QString TestFolder::filePath(const QString& name) const {
    return QDir(m_dir.path()).filePath(name);
}

QByteArray TestFolder::read(const QString& name) const {
    QFile file(filePath(name));
    // A file that cannot be opened reads as empty bytes, which looks the same as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void TestFolder::write(const QString& name, const QByteArray& bytes) const {
    QFile file(filePath(name));
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(filePath(name)));
}

QString TestFolder::copyTestData(const QString& relative, const QString& name) const {
    const QString target = filePath(name.isEmpty() ? QFileInfo(relative).fileName() : name);
    // Removes any old file first, because QFile::copy does not overwrite. The permissions set
    // afterwards let the owner write the copy, whatever the source allowed.
    QFile::remove(target);
    if (!QFile::copy(testDataPath(relative), target))
        qFatal("cannot copy test data %s", qPrintable(relative));
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return target;
}

} // namespace Marrowick::Testing
