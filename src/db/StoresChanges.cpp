#include "db/StoresChanges.h"

#include "db/DatabaseFiles.h"
#include "engine/ChangeNotices.h"

#include <QSqlDriver>
#include <QSqlQuery>

namespace Marrowick {

StoresChanges& StoresChanges::notices() {
    static StoresChanges instance;
    return instance;
}

void StoresChanges::noteRead(const QString& location) {
    look(location, false);
}

void StoresChanges::check(const QString& location) {
    look(location, true);
}

void StoresChanges::look(const QString& location, bool announce) {
    const std::shared_ptr<DatabaseFiles::OpenFile> file = DatabaseFiles::find(location);
    // Inside a transaction the connection reads its own view; the version is looked at after it ends.
    if (!file || file->engine->onServer() || file->transactionDepth > 0)
        return;
    qint64 version = 0;
    {
        QSqlQuery query(file->database());
        query.setForwardOnly(true);
        // A writer holding the file makes this wait (briefly) or fail; a failed look is simply skipped.
        if (!query.exec(QStringLiteral("PRAGMA data_version")) || !query.next())
            return;
        version = query.value(0).toLongLong();
    }
    Seen& seen = m_seen[file->key];
    const bool sameConnection = seen.file.lock() == file;
    const bool changed = sameConnection && seen.version != version;
    seen.file = file;
    seen.version = version;
    if (changed && announce)
        Q_EMIT changedElsewhere(file->key, QString());
}

bool StoresChanges::concerns(const QString& key, const QString& location) {
    const std::shared_ptr<DatabaseFiles::OpenFile> file = DatabaseFiles::find(location);
    return file && file->key == key;
}

void StoresChanges::connectionMade(DatabaseFiles::OpenFile& file) {
    if (!file.engine->onServer())
        return;
    QSqlDatabase db = file.database();
    QSqlDriver* driver = db.driver();
    if (!driver || !driver->hasFeature(QSqlDriver::EventNotifications))
        return;
    // The driver outlives a connection made again; it is tied to the notices once.
    QObject::disconnect(driver, &QSqlDriver::notification, &notices(), nullptr);
    const QString key = file.key;
    QObject::connect(driver, &QSqlDriver::notification, &notices(),
                     [key](const QString& name, QSqlDriver::NotificationSource source, const QVariant& payload) {
                         if (source == QSqlDriver::OtherSource && name == ChangeNotices::channel())
                             Q_EMIT notices().changedElsewhere(key, payload.toString());
                     });
    // A server database built before the announcements just never announces anything.
    if (!driver->subscribedToNotifications().contains(ChangeNotices::channel()))
        driver->subscribeToNotification(ChangeNotices::channel());
}

} // namespace Marrowick
