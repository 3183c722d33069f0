#pragma once

#include <QIcon>
#include <QLockFile>
#include <QString>

namespace Marrowick {

class MessageBoxService;

// The program's icon, which every window of the program carries.
QIcon programIcon();

// One run of the program per program folder: a second run on the same settings files and stores database
// could overwrite what the first one stores. The lock is a file in the program folder, held for the run and
// given up by the end of the run (or found stale once its process is gone).
class ProgramFolderLock {
public:
    explicit ProgramFolderLock(const QString& folderPath);

    // True when the program goes on: the folder was free, or the program already running on it was
    // named and the user chose to go on beside it. A folder where no lock can be made (read-only) is
    // not in the way.
    bool claim(MessageBoxService& messages);

    static constexpr const char* FileName = "Marrowick.lock";

private:
    QString m_folder;
    QLockFile m_lock;
};

} // namespace Marrowick
