#include "support/TestFolder.h"

#include "program/ProgramStart.h"
#include "settings/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace Marrowick::Testing {

QString testDataPath(const QString& relative) {
    return QDir(qEnvironmentVariable("MARROWICK_TEST_DATA")).filePath(relative);
}

TestFolder::TestFolder() {
    ProgramFolder folder(m_dir.path());
    const Status prepared = prepareStart(folder);
    if (!prepared)
        qFatal("%s", qPrintable(prepared.error()));
    m_context = std::make_unique<AppContext>(doubles.services(), folder);
}

QString TestFolder::filePath(const QString& name) const {
    return QDir(m_dir.path()).filePath(name);
}

QByteArray TestFolder::read(const QString& name) const {
    QFile file(filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void TestFolder::write(const QString& name, const QByteArray& bytes) const {
    QFile file(filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(filePath(name)));
}

QString TestFolder::copyTestData(const QString& relative, const QString& name) const {
    const QString target = filePath(name.isEmpty() ? QFileInfo(relative).fileName() : name);
    QFile::remove(target);
    if (!QFile::copy(testDataPath(relative), target))
        qFatal("cannot copy test data %s", qPrintable(relative));
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return target;
}

} // namespace Marrowick::Testing
