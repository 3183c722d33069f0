#include "settings/ProgramFolder.h"

#include "settings/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
    // A location of one character is tested on that character.
    const bool driveLetter = !location.isEmpty() && location.at(location.size() >= 2 ? 1 : 0) == QLatin1Char(':');
    const bool networkPath = location.startsWith(QLatin1String("\\\\"));
    if (driveLetter || networkPath || QDir::isAbsolutePath(location))
        return location;
    return programFolder + QDir::separator() + location;
}

static Status createIfMissing(const QString& path, const QByteArray& content) {
    if (QFileInfo::exists(path))
        return Status::success();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        return Status::failure(QStringLiteral("Cannot create %1: %2").arg(path, file.errorString()));
    return Status::success();
}

static Result<QByteArray> shippedFile(const QString& name) {
    QFile file(QStringLiteral(":/shipped/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return Status::failure(QStringLiteral("The shipped file %1 is missing from the program.").arg(name));
    return file.readAll();
}

Status prepareProgramFolder(const ProgramFolder& folder) {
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
        if (Status created = createIfMissing(folder.filePath(QString::fromLatin1(setting.name)), setting.content);
            !created)
            return created;
    }
    for (const char* name : {FileNames::HelpText, FileNames::ProductDescriptor}) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        if (QFileInfo::exists(path))
            continue;
        Result<QByteArray> content = shippedFile(QString::fromLatin1(name));
        if (!content)
            return content.status();
        if (Status created = createIfMissing(path, *content); !created)
            return created;
    }
    return Status::success();
}

} // namespace Marrowick
