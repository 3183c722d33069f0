#include "app/ProgramWindows.h"

#include "common/Services.h"

#include <QCoreApplication>
#include <QDir>

// The icon's resources are part of a static library: they are brought in by name, outside any namespace.
static void initialiseIconResources() {
    Q_INIT_RESOURCE(AppIcons);
}

namespace Marrowick {

QIcon programIcon() {
    static const bool registered = (initialiseIconResources(), true);
    Q_UNUSED(registered)
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/marrowick/icons/marrowick-%1.png").arg(size), QSize(size, size));
    return icon;
}

ProgramFolderLock::ProgramFolderLock(const QString& folderPath)
    : m_folder(folderPath), m_lock(QDir(folderPath).filePath(QString::fromLatin1(FileName))) {
    // Held as long as the program runs, however long: only a lock whose process is gone is stale.
    m_lock.setStaleLockTime(0);
}

bool ProgramFolderLock::claim(MessageBoxService& messages) {
    if (m_lock.tryLock(0) || m_lock.error() != QLockFile::LockFailedError)
        return true;
    qint64 pid = 0;
    QString host;
    QString application;
    const bool known = m_lock.getLockInfo(&pid, &host, &application);
    const QString runner =
        known ? QCoreApplication::translate("ProgramFolderLock", " (process %1 on %2)").arg(pid).arg(host) : QString();
    MessageRequest question{
        QCoreApplication::translate("ProgramFolderLock",
                                    "Marrowick is already running on the program folder %1%2.\n\n"
                                    "Two runs on the same folder share its settings files and stores database, "
                                    "and one may overwrite what the other stores. Start another one anyway?")
            .arg(QDir::toNativeSeparators(m_folder), runner),
        QString(), MessageButtons::OkCancel, MessageIcon::Warning, true};
    // The buttons answer the question asked: "Start Anyway" or "Cancel".
    question.okText = QCoreApplication::translate("ProgramFolderLock", "&Start Anyway");
    return messages.show(question) == MessageAnswer::Ok;
}

} // namespace Marrowick
