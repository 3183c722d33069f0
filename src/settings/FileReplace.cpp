#include "settings/FileReplace.h"

#include <QSaveFile>

namespace Marrowick::FileReplace {

namespace {

QString reason(const QSaveFile& file) {
    const QString text = file.errorString();
    if (text.isEmpty() || text == QLatin1String("Unknown error"))
        return QStringLiteral("the disk did not take all of it");
    return text;
}

} // namespace

Status commit(QSaveFile& file) {
    if (!file.flush()) {
        const QString why = reason(file);
        file.cancelWriting();
        return Status::failure(why);
    }
    if (!file.commit())
        return Status::failure(reason(file));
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
