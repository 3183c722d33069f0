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

    // The stores database path, or server location: the first line of StoresPos.ini through the database
    // location rule.
    Result<QString> databasePath() const;

private:
    QString m_path;
};

// The database location rule. A location starting with "postgresql://" or "postgres://" (in any letter
// case) names a stores database on a server (ServerLocation) and is taken as it is, never as a file.
// A file location is absolute when the platform's file system takes it so (a leading "/" here, a drive
// letter path on Windows) or when it starts with two backslashes (a network path). Any other location,
// the empty one too, is put behind the program folder: a leading ":" is a file name here, not one of
// Qt's resource paths.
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
// the settings files with their defaults and copies of the shipped help text and product descriptor
// (with the record of the help text shipped); the caller then creates the stores database. A later start
// creates nothing, not even a file that went missing since: a moved or deleted file is reported by name
// when it is needed, never silently replaced by an empty one. It brings the shipped files up to date
// (see updateShippedFiles).
Result<FolderStart> prepareProgramFolder(const ProgramFolder& folder);

// After an upgrade of the program: replaces the folder's product descriptor when its version is older
// than the program's, and its help text when the storekeeper never edited it (it is still the text
// shipped to the folder, by the record beside it, or for a folder of an earlier version without a record
// one of the texts earlier versions shipped). An edited help text is kept. Files that are missing stay
// missing. Fails naming the file that could not be written; the folder's files are then as they were.
Status updateShippedFiles(const ProgramFolder& folder);

// The file as this program ships it (from the installed data folder, else the copy built in).
Result<QByteArray> shippedFile(const QString& name);

// Whether the program ships a help text other than the one the folder's (edited) help text started from.
bool newerHelpTextShipped(const ProgramFolder& folder);

} // namespace Marrowick
