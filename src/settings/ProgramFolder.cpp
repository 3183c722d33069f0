#include "settings/ProgramFolder.h"

#include "settings/FileReplace.h"
#include "settings/SettingsFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Marrowick {

ProgramFolder::ProgramFolder(QString path) : m_path(std::move(path)) {}

QString ProgramFolder::filePath(const QString& name) const {
    return m_path + QDir::separator() + name;
}

Result<QString> ProgramFolder::databasePath() const {
    Result<QString> location = SettingsFile::readFirstLine(filePath(QString::fromLatin1(FileNames::StoresPos)));
    if (!location)
        return location;
    return resolveDatabaseLocation(m_path, *location);
}

QString resolveDatabaseLocation(const QString& programFolder, const QString& location) {
    // QDir takes a leading ":" for a resource path, which the file system knows nothing of.
    const bool absolute = !location.startsWith(QLatin1Char(':')) && QDir::isAbsolutePath(location);
    const bool networkPath = location.startsWith(QLatin1String("\\\\"));
    if (absolute || networkPath)
        return location;
    return programFolder + QDir::separator() + location;
}

static QString comparablePath(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

QString chooseProgramFolder(const QString& namedFolder, const QString& workingFolder, const QString& homeFolder,
                            const QString& perUserFolder) {
    if (!namedFolder.isEmpty())
        return QDir::cleanPath(QDir(workingFolder).absoluteFilePath(namedFolder));
    const QString working = comparablePath(workingFolder);
    if (working == comparablePath(homeFolder) || QDir(working).isRoot())
        return perUserFolder;
    return workingFolder;
}

// An installed program takes the shipped files from the data folder installed with it, found from its
// own place so that a moved tree (a package unpacked elsewhere) still finds them. A program run from its
// build folder has only the copies built into it.
static Result<QByteArray> shippedFile(const QString& name) {
    QStringList places;
    if (QCoreApplication::instance())
        places << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(MARROWICK_SHIPPED_DATA));
    places << QStringLiteral(":/shipped");
    for (const QString& place : places) {
        QFile file(QDir(place).filePath(name));
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    return Status::failure(QStringLiteral("The shipped file %1 is missing from the program.").arg(name));
}

Result<FolderStart> prepareProgramFolder(const ProgramFolder& folder) {
    using SettingsFile::encodeLines;
    const struct {
        const char* name;
        QByteArray content;
    } settings[] = {
        {FileNames::StoresPos, encodeLines({QString::fromLatin1(FileNames::DefaultDatabase)})},
        {FileNames::CurrentOrder, encodeLines({QString()})},
        {FileNames::CurrentSupplier, encodeLines({QString()})},
        {FileNames::HeadingAddress, encodeLines(QStringList(5, QString()))},
        {FileNames::HelpModuleItem, encodeLines({QString()})},
    };
    for (const auto& setting : settings) {
        const QFileInfo file(folder.filePath(QString::fromLatin1(setting.name)));
        if (file.exists() || file.isSymLink())
            return FolderStart::Later;
    }
    // A first start that fails half-way takes back what it created, so the next start is a first one again.
    QStringList created;
    const auto undo = [&created](const Status& failed) {
        for (const QString& path : created)
            QFile::remove(path);
        return failed;
    };
    for (const auto& setting : settings) {
        const QString path = folder.filePath(QString::fromLatin1(setting.name));
        if (Status written = FileReplace::replace(path, setting.content, QStringLiteral("The settings file")); !written)
            return undo(written);
        created.append(path);
    }
    for (const char* name : {FileNames::HelpText, FileNames::ProductDescriptor}) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        if (QFileInfo::exists(path))
            continue;
        Result<QByteArray> content = shippedFile(QString::fromLatin1(name));
        if (!content)
            return undo(content.status());
        if (Status written = FileReplace::replace(path, *content, QStringLiteral("The file")); !written)
            return undo(written);
        created.append(path);
    }
    return FolderStart::First;
}

} // namespace Marrowick
