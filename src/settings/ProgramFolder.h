#pragma once

#include "common/Result.h"

#include <QString>

namespace Marrowick {

// The folder a run keeps its files in. Every file the program names lies in it, and a relative
// database location is taken from it. It is fixed for the run: later changes of the working
// directory (file dialogs may make them) do not move it.
class ProgramFolder {
public:
    explicit ProgramFolder(QString path);

    const QString& path() const { return m_path; }
    // The program folder, the platform's separator and the name, unchanged.
    QString filePath(const QString& name) const;

    // The stores database path: the first line of StoresPos.ini through the database location rule.
    Result<QString> databasePath() const;

private:
    QString m_path;
};

// The database location rule. A location is absolute when the platform's file system takes it so (a
// leading "/" here, a drive letter path on Windows) or when it starts with two backslashes (a network
// path). Any other location, the empty one too, is put behind the program folder: a leading ":" is a
// file name here, not one of Qt's resource paths.
QString resolveDatabaseLocation(const QString& programFolder, const QString& location);

// Where a run keeps its files: the folder named on the command line (relative to the working folder)
// when there is one, else the working folder. Started from the desktop menu the working folder is the
// home folder or "/", which are no place for a storekeeper's files; such a run takes the per-user
// folder instead.
QString chooseProgramFolder(const QString& namedFolder, const QString& workingFolder, const QString& homeFolder,
                            const QString& perUserFolder);


enum class FolderStart {
    First, // no settings file was there: the folder's files were created
    Later, // the folder was used before: nothing was created
};

// A first start in a folder (none of the settings files exists yet) creates what the program needs:
// the settings files with their defaults and copies of the shipped help text and product descriptor;
// the caller then creates the stores database. A later start creates nothing, not even a file that
// went missing since: a moved or deleted file is reported by name when it is needed, never silently
// replaced by an empty one.
Result<FolderStart> prepareProgramFolder(const ProgramFolder& folder);

} // namespace Marrowick
