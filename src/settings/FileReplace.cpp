#include "settings/FileReplace.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Marrowick::FileReplace {

namespace {

QString reason(const QSaveFile& file) {
    const QString text = file.errorString();
    if (text.isEmpty() || text == QLatin1String("Unknown error"))
        return QStringLiteral("the disk did not take all of it");
    return text;
}

QString systemReason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Waits until what was written to the file at path is on the disk.
Status syncFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Status::failure(systemReason());
    const bool synced = ::fsync(fd) == 0;
    const Status status = synced ? Status::success() : Status::failure(systemReason());
    ::close(fd);
    return status;
}

// Makes the name a file was just given survive a power cut. The file is in place by then whatever this
// says, and some file systems cannot sync a folder, so a failure here is no failure of the replace.
void syncFolderOf(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

} // namespace

Status moveOver(const QString& written, const QString& path) {
    if (Status synced = syncFile(written); !synced)
        return synced;
    if (std::rename(QFile::encodeName(written).constData(), QFile::encodeName(path).constData()) != 0)
        return Status::failure(systemReason());
    syncFolderOf(path);
    return Status::success();
}

Status placeNew(const QString& written, const QString& path) {
    if (Status synced = syncFile(written); !synced)
        return synced;
    // QFile::rename never replaces a file: it renames without replacing where the system can, else links.
    QFile file(written);
    if (!file.rename(path))
        return Status::failure(file.errorString());
    syncFolderOf(path);
    return Status::success();
}

Status commit(QSaveFile& file) {
    if (!file.flush()) {
        const QString why = reason(file);
        file.cancelWriting();
        return Status::failure(why);
    }
    if (!file.commit())
        return Status::failure(reason(file));
    syncFolderOf(file.fileName());
    return Status::success();
}

Status replace(const QString& path, const QByteArray& bytes, const QString& kind) {
    QSaveFile file(path);
    const auto failed = [&](const QString& why) {
        return Status::failure(QStringLiteral("%1 %2 cannot be written: %3").arg(kind, path, why));
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed(reason(file));
    if (file.write(bytes) != bytes.size()) {
        const QString why = reason(file);
        file.cancelWriting();
        return failed(why);
    }
    if (Status committed = commit(file); !committed)
        return failed(committed.error());
    return Status::success();
}

} // namespace Marrowick::FileReplace
