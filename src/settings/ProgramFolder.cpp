#include "settings/ProgramFolder.h"

#include "engine/ServerLocation.h"
#include "settings/FileReplace.h"
#include "settings/SettingsFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <optional>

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
    // A stores database on a server is named by its connection URI, never a path.
    if (ServerLocation::names(location))
        return location;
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
Result<QByteArray> shippedFile(const QString& name) {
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

namespace {

// The help texts that versions before the record of the shipped text put into program folders.
const char* const EarlierShippedHelpTexts[] = {
    "db898cddee6906483aa175b4e926bc6d7dd53a33cca50e5e0407b5ad71dad18e",
};

QByteArray sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QString nameIn(const ProgramFolder& folder, const char* name) {
    return folder.filePath(QString::fromLatin1(name));
}

// Reads a file of the folder; an empty result when it is missing or unreadable.
std::optional<QByteArray> folderFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// The version a product descriptor names: major, minor, revision (a missing part counts as 0). Each is the
// number of the first line "Name = n" (spaces allowed around the "=", the number may follow a quote).
std::array<int, 3> descriptorVersion(const QByteArray& bytes) {
    std::array<int, 3> version{0, 0, 0};
    std::array<bool, 3> found{false, false, false};
    const std::array<QByteArrayView, 3> names{"MajorVer", "MinorVer", "RevisionVer"};
    for (const QByteArray& line : bytes.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray name = line.left(equals).trimmed();
        const size_t part = size_t(std::find(names.begin(), names.end(), QByteArrayView(name)) - names.begin());
        if (part == names.size() || found[part])
            continue;
        QByteArray value = line.mid(equals + 1).trimmed();
        if (value.startsWith('"'))
            value.remove(0, 1);
        qsizetype digits = 0;
        while (digits < value.size() && value.at(digits) >= '0' && value.at(digits) <= '9')
            ++digits;
        if (digits == 0)
            continue;
        found[part] = true;
        version[part] = value.left(digits).toInt();
    }
    return version;
}

QByteArray recordedHelpText(const ProgramFolder& folder) {
    return folderFile(nameIn(folder, FileNames::HelpTextShipped)).value_or(QByteArray()).trimmed();
}

Status recordShippedHelpText(const ProgramFolder& folder, const QByteArray& shipped) {
    return FileReplace::replace(nameIn(folder, FileNames::HelpTextShipped), sha256(shipped) + "\r\n",
                                QStringLiteral("The file"));
}

Status updateDescriptor(const ProgramFolder& folder) {
    const QString path = nameIn(folder, FileNames::ProductDescriptor);
    const std::optional<QByteArray> present = folderFile(path);
    if (!present)
        return Status::success();
    const Result<QByteArray> shipped = shippedFile(QString::fromLatin1(FileNames::ProductDescriptor));
    if (!shipped)
        return shipped.status();
    if (descriptorVersion(*present) >= descriptorVersion(*shipped))
        return Status::success();
    return FileReplace::replace(path, *shipped, QStringLiteral("The file"));
}

Status updateHelpText(const ProgramFolder& folder) {
    const QString path = nameIn(folder, FileNames::HelpText);
    const std::optional<QByteArray> present = folderFile(path);
    if (!present)
        return Status::success();
    const Result<QByteArray> shipped = shippedFile(QString::fromLatin1(FileNames::HelpText));
    if (!shipped)
        return shipped.status();
    const QByteArray presentHash = sha256(*present);
    const QByteArray shippedHash = sha256(*shipped);
    const QByteArray recorded = recordedHelpText(folder);
    if (presentHash == shippedHash)
        return recorded == shippedHash ? Status::success() : recordShippedHelpText(folder, *shipped);
    bool unedited = presentHash == recorded;
    if (recorded.isEmpty()) {
        for (const char* earlier : EarlierShippedHelpTexts)
            unedited = unedited || presentHash == earlier;
    }
    if (!unedited)
        return Status::success();
    // The record follows the text: a crash between the two leaves an unedited text that the record does
    // not know, which is kept as if edited rather than overwritten.
    if (Status written = FileReplace::replace(path, *shipped, QStringLiteral("The help text file")); !written)
        return written;
    return recordShippedHelpText(folder, *shipped);
}

} // namespace

Status updateShippedFiles(const ProgramFolder& folder) {
    if (Status descriptor = updateDescriptor(folder); !descriptor)
        return descriptor;
    return updateHelpText(folder);
}

bool newerHelpTextShipped(const ProgramFolder& folder) {
    const std::optional<QByteArray> present = folderFile(nameIn(folder, FileNames::HelpText));
    const Result<QByteArray> shipped = shippedFile(QString::fromLatin1(FileNames::HelpText));
    if (!present || !shipped)
        return false;
    const QByteArray shippedHash = sha256(*shipped);
    return sha256(*present) != shippedHash && recordedHelpText(folder) != shippedHash;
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
        if (file.exists() || file.isSymLink()) {
            // A folder the program cannot write to keeps its older files; that is no reason not to start.
            if (Status updated = updateShippedFiles(folder); !updated)
                qWarning("%s", qPrintable(updated.error()));
            return FolderStart::Later;
        }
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
        if (qstrcmp(name, FileNames::HelpText) == 0) {
            if (Status recorded = recordShippedHelpText(folder, *content); !recorded)
                return undo(recorded);
            created.append(nameIn(folder, FileNames::HelpTextShipped));
        }
    }
    return FolderStart::First;
}

} // namespace Marrowick
