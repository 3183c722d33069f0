#include "db/StoresDatabase.h"

#include "db/Transaction.h"

#include "db/Connections.h"
#include "db/DatabaseFiles.h"
#include "db/FileClosing.h"
#include "db/Schema.h"
#include "db/TableCursor.h"
#include "settings/FileReplace.h"
#include "settings/ProgramFolder.h"
#include "settings/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>

#include <vector>

namespace Marrowick {

namespace {

QString displayPath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Builds the stores tables and their named indexes in the empty file at path. Returns the problem, or an
// empty text.
QString buildStoresTables(const QString& path) {
    const PrivateConnection building(path);
    if (!building.isOpen())
        return building.openError();
    QStringList statements{QStringLiteral("PRAGMA journal_mode = DELETE"), QStringLiteral("PRAGMA synchronous = FULL"),
                           QStringLiteral("BEGIN")};
    for (const Schema::TableSpec& table : Schema::storesTables()) {
        QStringList columns;
        for (const Schema::FieldSpec& field : table.fields) {
            columns.append(quoteIdentifier(field.name) + (field.kind == Schema::FieldKind::Number
                                                              ? QStringLiteral(" REAL")
                                                              : QStringLiteral(" TEXT")));
        }
        statements.append(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(table.name), columns.join(", ")));
        statements.append(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4 COLLATE NOCASE)")
                              .arg(table.index.unique ? QStringLiteral("UNIQUE ") : QString(),
                                   quoteIdentifier(table.index.name), quoteIdentifier(table.name),
                                   quoteIdentifier(table.index.field)));
    }
    statements.append(QStringLiteral("COMMIT"));
    QSqlQuery query(building.db());
    for (const QString& statement : statements) {
        if (!query.exec(statement))
            return query.lastError().text();
    }
    return QString();
}

} // namespace

Result<QSqlDatabase> StoresDatabase::connection(const QString& path, Check check) {
    Result<std::shared_ptr<DatabaseFiles::OpenFile>> file = DatabaseFiles::open(path, check);
    if (!file)
        return file.status();
    return (*file)->database();
}

Status StoresDatabase::create(const QString& path) {
    const auto failure = [&path](const QString& problem) {
        return Status::failure(
            QStringLiteral("Cannot create the stores database %1: %2").arg(displayPath(path), problem));
    };
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink())
        return failure(QStringLiteral("a file of that name exists"));
    if (!QFileInfo(info.absolutePath()).isDir())
        return failure(QStringLiteral("the folder %1 does not exist").arg(displayPath(info.absolutePath())));

    // The tables are built in a file of another name and that file is renamed when complete, so a
    // failure never leaves a half-built database under the stores database's name.
    QString building;
    {
        QTemporaryFile temporary(info.absoluteFilePath() + QStringLiteral(".new-XXXXXX"));
        temporary.setAutoRemove(false);
        if (!temporary.open())
            return failure(temporary.errorString());
        building = temporary.fileName();
    }
    QString problem = buildStoresTables(building);
    if (problem.isEmpty() && !FileReplace::placeNew(building, path))
        problem = QStringLiteral("the new file could not be given its name");
    if (!problem.isEmpty()) {
        QFile::remove(building);
        QFile::remove(building + QStringLiteral("-journal"));
        return failure(problem);
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                                    QFile::ReadGroup | QFile::ReadOther);
    return Status::success();
}

Status StoresDatabase::createDefaultIfMissing(const ProgramFolder& folder) {
    const Result<QString> location = folder.databasePath();
    if (!location)
        return location.status();
    const QString defaultPath = folder.filePath(QString::fromLatin1(FileNames::DefaultDatabase));
    if (QDir::cleanPath(*location) != QDir::cleanPath(defaultPath))
        return Status::success();
    const QFileInfo info(defaultPath);
    if (info.exists() || info.isSymLink())
        return Status::success();
    return create(defaultPath);
}

Status StoresDatabase::closeFile(const QString& path) {
    const std::shared_ptr<DatabaseFiles::OpenFile> file = DatabaseFiles::find(path);
    if (!file)
        return Status::success();
    // Closing a cursor takes it off the file's list.
    const std::vector<TableCursor*> cursors(file->cursors.begin(), file->cursors.end());
    for (TableCursor* cursor : cursors) {
        if (Status closed = cursor->close(); !closed)
            return closed;
    }
    Q_EMIT FileClosing::notices().aboutToClose(file->key);
    DatabaseFiles::forget(file);
    return Status::success();
}

Status StoresDatabase::inTransaction(const QString& path, const QString& operation,
                                     const std::function<Status()>& work) {
    Transaction change(path, operation);
    if (!change.started())
        return change.started();
    Status result = work();
    if (!result) {
        change.rollback();
        // A failure that names an operation already (this one, or one run inside it) is not named twice.
        if (result.namesOperation() || result.error().contains(operation))
            return result;
        return Status::operationFailure(operation, result.error(), result.code());
    }
    return change.commit();
}

bool StoresDatabase::isJetFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(4 + 15);
    return header.mid(4) == "Standard Jet DB" || header.mid(4) == "Standard ACE DB";
}

QString quoteIdentifier(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace Marrowick
