#include "db/StoresChanges.h"

#include "db/OpenDatabases.h"
#include "engine/ChangeNotices.h"
#include "engine/Engine.h"

namespace Marrowick {

StoresChanges& StoresChanges::notices() {
    static StoresChanges instance;
    return instance;
}

StoresChanges::StoresChanges() {
    OpenDatabases::setConnectionMade(&StoresChanges::connectionMade);
    OpenDatabases::forEachOpen([this](OpenDatabases::OpenDatabase& database) { listenOn(database); });
}

void StoresChanges::noteRead(const QString& location) {
    look(location, false);
}

void StoresChanges::check(const QString& location) {
    look(location, true);
}

void StoresChanges::look(const QString& location, bool announce) {
    const std::shared_ptr<OpenDatabases::OpenDatabase> file = OpenDatabases::find(location);
    // Inside a transaction the connection reads its own view; the version is looked at after it ends.
    if (!file || file->transactionDepth > 0)
        return;
    // None on a server, which announces its changes itself; a failed look is simply skipped.
    const std::optional<qint64> version = file->engine->dataVersion(file->database());
    if (!version)
        return;
    Seen& seen = m_seen[file->key];
    const bool sameConnection = seen.file.lock() == file;
    if (sameConnection && seen.version == *version)
        return;
    // Someone else stored something (or this is the first look): which tables, the file's change counts say.
    const Result<QHash<QString, qint64>> counts = ChangeNotices::changesElsewhere(file->database());
    if (!counts)
        return;
    QStringList tables;
    bool someTable = false;
    if (sameConnection) {
        if (counts->isEmpty() || seen.counts.isEmpty()) {
            someTable = true;
        } else {
            for (auto count = counts->cbegin(); count != counts->cend(); ++count) {
                if (seen.counts.value(count.key(), -1) != count.value())
                    tables.append(count.key());
            }
        }
    }
    seen.file = file;
    seen.version = *version;
    seen.counts = *counts;
    if (!announce)
        return;
    if (someTable)
        Q_EMIT changedElsewhere(file->key, QString());
    for (const QString& table : tables)
        Q_EMIT changedElsewhere(file->key, table);
}

bool StoresChanges::concerns(const QString& key, const QString& location) {
    const std::shared_ptr<OpenDatabases::OpenDatabase> file = OpenDatabases::find(location);
    return file && file->key == key;
}

void StoresChanges::connectionMade(OpenDatabases::OpenDatabase& file) {
    notices().listenOn(file);
}

void StoresChanges::listenOn(OpenDatabases::OpenDatabase& file) {
    const QString key = file.key;
    file.engine->listenForChanges(file.database(), this,
                                  [this, key](const QString& table) { Q_EMIT changedElsewhere(key, table); });
}

} // namespace Marrowick
