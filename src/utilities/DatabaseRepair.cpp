// The repair of an SQLite file, by its nature of one engine only: it speaks SQLite (its PRAGMAs, its schema
// table and its C interface) directly, below no engine boundary.
#include "utilities/DatabaseRepair.h"

#include "engine/ChangeNotices.h"
#include "engine/Connections.h"
#include "engine/EngineErrors.h"
#include "engine/FileStatement.h"
#include "engine/RecordIds.h"
#include "engine/ServerLocation.h"
#include "db/Schema.h"
#include "db/StoresDatabase.h"
#include "settings/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <limits>
#include <memory>
#include <set>

namespace Marrowick {

namespace {

constexpr int CorruptNumber = EngineErrors::CorruptCode;

// The number a problem is reported with: the engine's own, or that of damage when it gives none.
int errorNumber(const QSqlError& error) {
    const int number = EngineErrors::code(error);
    return number != 0 ? number : CorruptNumber;
}

// The repair's own connections wait for another program's lock.
QString waitingForLocks() {
    return QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(LockWaitMs);
}

bool hasSqliteHeader(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3\0", 16);
}

struct TableShape {
    QString name;
    QStringList columns;
};

// The tables to carry over into the rebuilt file, with the columns the damaged file holds where its
// schema can still be read, else the columns of the stores schema.
QList<TableShape> tablesToCarry(const QSqlDatabase& damaged, const QSqlDatabase& fresh, QStringList* extraTableSql) {
    QList<TableShape> shapes;
    std::set<QString> stores;
    for (const Schema::TableSpec& tableSpec : Schema::storesTables())
        stores.insert(tableSpec.name.toLower());

    QSqlQuery master(damaged);
    QStringList names;
    if (master.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' "
                                   "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"))) {
        while (master.next()) {
            const QString name = master.value(0).toString();
            // The change counts start afresh with the rebuilt file, at its next opening.
            if (name.compare(ChangeNotices::countsTable(), Qt::CaseInsensitive) == 0)
                continue;
            names.append(name);
            if (!stores.count(name.toLower()))
                extraTableSql->append(master.value(1).toString());
        }
    }
    for (const Schema::TableSpec& tableSpec : Schema::storesTables()) {
        if (!names.contains(tableSpec.name, Qt::CaseInsensitive))
            names.append(tableSpec.name);
    }
    for (const QString& name : names) {
        TableShape shape{name, {}};
        QStringList damagedColumns;
        QSqlQuery info(damaged);
        if (info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(name)))) {
            while (info.next())
                damagedColumns.append(info.value(1).toString());
        }
        if (damagedColumns.isEmpty()) {
            if (const Schema::TableSpec* tableSpec = Schema::table(name)) {
                for (const Schema::FieldSpec& field : tableSpec->fields)
                    damagedColumns.append(field.name);
            }
        }
        const QSqlRecord freshColumns = fresh.record(name);
        for (const QString& column : damagedColumns) {
            // The record id a stores table declares is carried as the rowid every row is copied with.
            if (column.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0)
                continue;
            if (freshColumns.isEmpty() || freshColumns.contains(column))
                shape.columns.append(column);
        }
        shapes.append(shape);
    }
    return shapes;
}

// Copies the rows of one table that can be read, in rowid order. Where a part of the table cannot
// be read, the scan looks for the first rowid after it from which reading works again.
struct CopyResult {
    qint64 copied = 0;
    int damagedParts = 0;
    QString firstError;
    int firstErrorNumber = CorruptNumber;
    QStringList refused; // records the fresh file refused, by table and key
};

// How a refused record is named: by the field of its table's named index where it has one, else by
// its row number.
int keyColumnOf(const TableShape& table) {
    if (const Schema::TableSpec* tableSpec = Schema::table(table.name)) {
        for (int c = 0; c < table.columns.size(); ++c) {
            if (table.columns.at(c).compare(tableSpec->index.field, Qt::CaseInsensitive) == 0)
                return c;
        }
    }
    return -1;
}

CopyResult copyReadableRows(const QSqlDatabase& db, const QSqlDatabase& freshDb, const TableShape& table) {
    CopyResult result;
    if (table.columns.isEmpty())
        return result;
    QStringList quoted;
    QStringList marks;
    for (const QString& column : table.columns) {
        quoted.append(quoteIdentifier(column));
        marks.append(QStringLiteral("?"));
    }
    const QString select = QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid >= ? ORDER BY rowid")
                               .arg(quoted.join(QStringLiteral(", ")), quoteIdentifier(table.name));
    const QString insert =
        QStringLiteral("INSERT INTO %1 (rowid, %2) VALUES (?, %3)")
            .arg(quoteIdentifier(table.name), quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    QSqlQuery writer(freshDb);
    if (!writer.prepare(insert)) {
        result.firstError = writer.lastError().text();
        result.firstErrorNumber = errorNumber(writer.lastError());
        ++result.damagedParts;
        return result;
    }

    // Whether a scan starting at from reads its first row (or finds the end) without error.
    const auto readableFrom = [&](qint64 from) {
        QSqlQuery probe(db);
        probe.setForwardOnly(true);
        if (!probe.prepare(select + QStringLiteral(" LIMIT 1")))
            return false;
        probe.addBindValue(from);
        if (!probe.exec())
            return false;
        probe.next();
        return !probe.lastError().isValid();
    };

    const int keyColumn = keyColumnOf(table);
    qint64 from = std::numeric_limits<qint64>::min();
    while (true) {
        QSqlQuery reader(db);
        reader.setForwardOnly(true);
        bool failed = !reader.prepare(select);
        qint64 last = 0;
        bool any = false;
        if (!failed) {
            reader.addBindValue(from);
            failed = !reader.exec();
        }
        while (!failed && reader.next()) {
            last = reader.value(0).toLongLong();
            any = true;
            for (int c = 0; c <= table.columns.size(); ++c)
                writer.bindValue(c, reader.value(c));
            if (writer.exec()) {
                ++result.copied;
            } else {
                const QString key = keyColumn >= 0
                                        ? QStringLiteral("%1 \"%2\"")
                                              .arg(table.columns.at(keyColumn), reader.value(keyColumn + 1).toString())
                                        : QStringLiteral("record %1").arg(last);
                result.refused.append(
                    QStringLiteral("%1: %2 (%3)").arg(table.name, key, writer.lastError().databaseText()));
            }
        }
        if (!failed && !reader.lastError().isValid())
            return result; // the end of the table
        const QSqlError error = reader.lastError();
        if (result.firstError.isEmpty()) {
            result.firstError = error.text();
            result.firstErrorNumber = errorNumber(error);
        }
        ++result.damagedParts;
        // Step over the unreadable part: widen the step until reading works, then narrow it down to
        // the first rowid from which it does.
        if (any && last == std::numeric_limits<qint64>::max())
            return result;
        const qint64 start = any ? last + 1 : from;
        qint64 bad = start;
        qint64 step = 1;
        qint64 good = 0;
        bool found = false;
        while (!found) {
            if (bad > std::numeric_limits<qint64>::max() - step)
                return result; // nothing readable after it
            const qint64 candidate = bad + step;
            if (readableFrom(candidate)) {
                good = candidate;
                found = true;
            } else {
                bad = candidate;
                step = step > std::numeric_limits<qint64>::max() / 2 ? std::numeric_limits<qint64>::max() : step * 2;
            }
        }
        // The span between them can exceed the range of a signed number: work it out unsigned.
        const auto span = [&] { return static_cast<quint64>(good) - static_cast<quint64>(bad); };
        while (span() > 1) {
            const auto middle = static_cast<qint64>(static_cast<quint64>(bad) + span() / 2);
            if (readableFrom(middle))
                good = middle;
            else
                bad = middle;
        }
        from = good;
    }
}

// Writes every page of from into the file of to, through the engine and under the lock that to
// holds: other programs that have the file open see the new content at their next read, as after
// any other write, instead of going on with a file that was renamed away under them.
Status writeInto(const QSqlDatabase& from, const QSqlDatabase& to) {
    sqlite3* source = FileStatement::handleOf(from);
    sqlite3* target = FileStatement::handleOf(to);
    if (!source || !target)
        return Status::failure(QStringLiteral("the database engine cannot be reached"));
    if (const QString refused = FileStatement::copyEveryPage(source, target); !refused.isEmpty())
        return Status::failure(refused);
    return Status::success();
}

// Builds a fresh stores database beside path from what can be read through damaged, and puts it in
// place: written into the file through damaged when that holds the file's lock, else by renaming.
Status rebuild(const QString& path, PrivateConnection& damaged, bool held, RepairReport& report) {
    const QString freshPath = path + QStringLiteral(".rebuilt");
    QFile::remove(freshPath);
    QFile::remove(freshPath + QStringLiteral("-journal"));
    if (Status created = StoresDatabase::create(freshPath); !created)
        return created;
    (void)StoresDatabase::closeFile(freshPath);
    const auto removeFresh = [&freshPath] {
        QFile::remove(freshPath);
        QFile::remove(freshPath + QStringLiteral("-journal"));
    };

    {
        PrivateConnection fresh(freshPath, waitingForLocks());
        if (!fresh.isOpen()) {
            removeFresh();
            return Status::failure(fresh.openError());
        }
        QStringList extraTables;
        const QList<TableShape> tables = tablesToCarry(damaged.db(), fresh.db(), &extraTables);
        for (const QString& sql : extraTables) {
            QSqlQuery create(fresh.db());
            if (!sql.isEmpty() && !create.exec(sql))
                report.problems.append({errorNumber(create.lastError()), create.lastError().text()});
        }

        // Read from the damaged file in autocommit mode; write the fresh one in one transaction.
        bool stored = false;
        QString error;
        {
            QSqlDatabase from = damaged.db();
            QSqlDatabase to = fresh.db();
            to.transaction();
            for (const TableShape& table : tables) {
                const CopyResult copied = copyReadableRows(from, to, table);
                report.carried.append(QStringLiteral("%1: %2").arg(table.name).arg(copied.copied));
                report.refusedRecords.append(copied.refused);
                // No id the damaged file handed out is handed out again, where its counter can still be read.
                const QString sqlName = quoteIdentifier(table.name);
                if (const Result<qint64> highest = RecordIds::highestGiven(from, sqlName, QStringLiteral("rowid")))
                    (void)RecordIds::giveNextAbove(to, sqlName, QStringLiteral("rowid"), *highest);
                if (copied.damagedParts > 0)
                    report.problems.append(
                        {copied.firstErrorNumber,
                         QStringLiteral("Some records of the table %1 could not be read and are missing from the "
                                        "repaired file: %2")
                             .arg(table.name, copied.firstError)});
            }
            stored = to.commit();
            if (!stored) {
                error = to.lastError().text();
                to.rollback();
            }
        }
        if (!stored) {
            fresh.close();
            removeFresh();
            return Status::failure(error);
        }
        if (held) {
            const Status written = writeInto(fresh.db(), damaged.db());
            fresh.close();
            removeFresh();
            if (!written)
                return written;
            report.rebuilt = true;
            return Status::success();
        }
    }
    damaged.close();
    if (Status replaced = FileReplace::moveOver(freshPath, path); !replaced) {
        removeFresh();
        return replaced;
    }
    // A journal left beside the damaged file belongs to it, not to the rebuilt one.
    QFile::remove(path + QStringLiteral("-journal"));
    report.rebuilt = true;
    return Status::success();
}

} // namespace

QString repairBackupPath(const QString& path, const QDateTime& now) {
    const QFileInfo info(path);
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QDir folder = info.absoluteDir();
    QString candidate = folder.filePath(QStringLiteral("%1-backup-%2%3").arg(info.completeBaseName(), stamp, suffix));
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate =
            folder.filePath(QStringLiteral("%1-backup-%2-%3%4").arg(info.completeBaseName(), stamp).arg(n).arg(suffix));
    return candidate;
}

QString repairClosingMessage(const RepairReport& report) {
    if (!report.rebuilt)
        return QString();
    QString message = QStringLiteral("The database was damaged and has been rebuilt from the records that could "
                                     "still be read (%1). The damaged file is kept as %2.")
                          .arg(report.carried.join(QStringLiteral(", ")), report.backupPath);
    if (!report.refusedRecords.isEmpty())
        message += QStringLiteral("\rThese records could be read but the rebuilt file refused them; they are "
                                  "only in %1:\r%2")
                       .arg(report.backupPath, report.refusedRecords.join(QLatin1Char('\r')));
    return message;
}

QString serverRepairNotice(const QString& location) {
    return QStringLiteral("The stores database is kept on a server (%1). The repair works on stores database "
                          "files only; a database on a server is only checked, read-only, and mended with the "
                          "server administrator's tools. Nothing was repaired.")
        .arg(ServerLocation::shown(location));
}

Result<RepairReport> repairStoresDatabase(const QString& path, const QDateTime& now) {
    using R = Result<RepairReport>;
    if (ServerLocation::names(path))
        return R::failure(serverRepairNotice(path));
    const QFileInfo info(path);
    if (!info.exists())
        return R::failure(QStringLiteral("The stores database %1 does not exist. Nothing was repaired.").arg(path));
    if (!info.isFile())
        return R::failure(QStringLiteral("%1 is not a file. Nothing was repaired.").arg(path));
    if (StoresDatabase::isJetFile(path))
        return R::failure(QStringLiteral("%1 is a Jet (Access) database file, not a stores database of this program. "
                                         "Nothing was repaired.")
                              .arg(path));
    if (!hasSqliteHeader(path))
        return R::failure(
            QStringLiteral("%1 is not a stores database of this program. Nothing was repaired.").arg(path));

    // Every cursor on the file stores its edits and lets go of the file before it is copied or replaced.
    if (Status closed = StoresDatabase::closeFile(path); !closed)
        return R::failure(
            QStringLiteral("The stores database %1 cannot be repaired now: %2").arg(path, closed.error()));

    RepairReport report;
    PrivateConnection file(path, waitingForLocks());
    if (!file.isOpen())
        return R::failure(QStringLiteral("The stores database %1 cannot be opened: %2").arg(path, file.openError()));

    // The lock is taken once and kept until the connection closes (exclusive locking mode), so that
    // no other program writes the file between the backup, the check and the rebuild. It is taken in
    // the normal mode, which lets go of the file between the tries of its wait; the exclusive mode would
    // keep a read lock through the wait and keep the other program from finishing. A lock another
    // program holds is not damage: it is waited for, then the repair stops. Only a file so damaged that
    // the engine cannot lock it is repaired without the lock; no program can be writing it.
    bool held = false;
    {
        QSqlQuery lock(file.db());
        held = lock.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        if (!held && EngineErrors::meaning(lock.lastError()) == EngineError::Busy)
            return R::failure(QStringLiteral("The stores database %1 is locked by another program, which is writing "
                                             "it or holds it open in a transaction; the lock was still there after "
                                             "%2 seconds. Nothing was repaired: repair it when the other program has "
                                             "finished.")
                                  .arg(path)
                                  .arg(LockWaitMs / 1000));
        if (held) {
            held = lock.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")) && lock.exec(QStringLiteral("COMMIT"));
            if (!held)
                return R::failure(QStringLiteral("The stores database %1 cannot be locked for the repair: %2. "
                                                 "Nothing was repaired.")
                                      .arg(path, lock.lastError().text()));
        }
    }

    // A readable schema must hold the stores tables; an unreadable one is damage to repair.
    {
        QSqlQuery master(file.db());
        if (master.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
            QStringList names;
            while (master.next())
                names.append(master.value(0).toString());
            if (!master.lastError().isValid()) {
                for (const Schema::TableSpec& tableSpec : Schema::storesTables()) {
                    if (!names.contains(tableSpec.name, Qt::CaseInsensitive))
                        return R::failure(QStringLiteral("%1 is not a stores database of this program: it has no "
                                                         "table %2. Nothing was repaired.")
                                              .arg(path, tableSpec.name));
                }
            }
        }
    }

    report.backupPath = repairBackupPath(path, now);
    if (!QFile::copy(path, report.backupPath))
        return R::failure(QStringLiteral("The backup copy %1 of the stores database cannot be made. Nothing was "
                                         "repaired.")
                              .arg(report.backupPath));
    // Under the lock any interrupted write was rolled back at the first read; without it, a journal
    // beside the file belongs with the copy.
    if (!held && QFileInfo::exists(path + QStringLiteral("-journal")))
        QFile::copy(path + QStringLiteral("-journal"), report.backupPath + QStringLiteral("-journal"));

    {
        QSqlQuery checked(file.db());
        checked.setForwardOnly(true);
        if (!checked.exec(QStringLiteral("PRAGMA integrity_check(%1)").arg(MaxReportedProblems))) {
            report.problems.append({errorNumber(checked.lastError()), checked.lastError().text()});
        } else {
            while (checked.next()) {
                const QString line = checked.value(0).toString();
                if (line != QLatin1String("ok"))
                    report.problems.append({CorruptNumber, line});
            }
            if (checked.lastError().isValid())
                report.problems.append({errorNumber(checked.lastError()), checked.lastError().text()});
        }
    }

    if (!report.problems.isEmpty()) {
        if (Status rebuilt = rebuild(path, file, held, report); !rebuilt)
            report.problems.append({CorruptNumber, QStringLiteral("The database could not be rebuilt: %1. The file "
                                                                  "was left as it was.")
                                                       .arg(rebuilt.error())});
    }

    // A file replaced by renaming is opened afresh.
    std::unique_ptr<PrivateConnection> reopened;
    if (!file.isOpen())
        reopened = std::make_unique<PrivateConnection>(path, waitingForLocks());
    PrivateConnection& compact = reopened ? *reopened : file;
    QSqlQuery vacuum(compact.db());
    if (!compact.isOpen())
        report.problems.append({CorruptNumber, compact.openError()});
    else if (!vacuum.exec(QStringLiteral("VACUUM")))
        report.problems.append({errorNumber(vacuum.lastError()), vacuum.lastError().text()});
    return report;
}

} // namespace Marrowick
