#include "transfer/DatabaseCopy.h"

#include "db/CountTables.h"
#include "db/NumberText.h"
#include "db/Schema.h"
#include "db/StockMoves.h"
#include "db/StoresDatabase.h"
#include "engine/BulkCopy.h"
#include "engine/Connections.h"
#include "engine/Engine.h"
#include "engine/RecordIds.h"
#include "engine/ServerLocation.h"
#include "jet/JetConversion.h"
#include "settings/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <algorithm>
#include <memory>

namespace Marrowick {

namespace {

// A server answers one statement of many rows far sooner than as many statements of one row; a statement
// carries at most this many values, and this many rows.
constexpr int ValuesPerStatement = 6000;
constexpr int RowsPerStatement = 500;
// Waiting this long for another program's lock on a source file.

QString shown(const QString& location) {
    return ServerLocation::names(location) ? ServerLocation::shown(location) : QDir::toNativeSeparators(location);
}

Status failed(const QString& step, const QSqlQuery& query) {
    return Status::failure(QStringLiteral("%1: %2").arg(step, query.lastError().text()));
}

Status failed(const QString& step, const Status& status) {
    return Status::failure(QStringLiteral("%1: %2").arg(step, status.error()));
}

// One table as it is copied.
struct TableCopy {
    QString name;        // as the report names it
    QString sqlName;     // as the SQL names it: a stores table quoted, a history table unquoted
    QStringList columns; // as the SQL names them, the record id first where there is one
    QStringList fields;  // as messages name them
    QList<bool> numbers; // whether each column holds a stores number field
    QString order;
    QString identity;    // the record id column the target numbers itself, or ""
    bool alwaysNumbered = false; // the server refuses an id given to it unless told to take it
    qint64 highestId = 0; // the highest record id the source has handed out: the target hands out none of them
};

// The source, read through a connection of its own inside one read-only transaction.
struct Source {
    std::unique_ptr<PrivateConnection> connection;
    QList<TableCopy> tables;
    bool hasHistory = false;
};

Status checkSourceFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return Status::failure(QStringLiteral("the source file does not exist"));
    if (info.isDir())
        return Status::failure(QStringLiteral("the source is a folder, not a file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Status::failure(QStringLiteral("the source file cannot be read: %1").arg(file.errorString()));
    const QByteArray header = file.read(16);
    if (header.isEmpty())
        return Status::failure(QStringLiteral("the source file is empty, not a stores database"));
    if (header != QByteArray("SQLite format 3\0", 16))
        return Status::failure(QStringLiteral("the source file is not a stores database"));
    return Status::success();
}


// The columns of a history table as the source has them. A table made after the history (the stock
// counts') may be missing from a source made before it: then the name comes back empty.
Result<TableCopy> historyTable(const QSqlDatabase& db, const char* name, const QString& order, const QString& identity,
                               bool mayBeMissing = false) {
    const Result<Engine::Layout> layout = Engine::of(db).layout(db, QString::fromLatin1(name));
    if (!layout)
        return layout.status();
    if (layout->columns.isEmpty() && mayBeMissing)
        return TableCopy();
    if (layout->columns.isEmpty())
        return Status::failure(QStringLiteral("it has the stock history table %1 but not %2")
                                   .arg(QString::fromLatin1(StockMoves::Table), QString::fromLatin1(name)));
    TableCopy table;
    table.name = QString::fromLatin1(name);
    table.sqlName = table.name;
    for (const Engine::Column& column : layout->columns) {
        table.columns.append(column.name);
        table.fields.append(column.name);
        table.numbers.append(false);
    }
    table.order = order;
    table.identity = identity;
    table.alwaysNumbered = !identity.isEmpty();
    return table;
}

// Opens the source, starts its read-only view and lists what is copied from it.
Result<Source> openSource(const QString& location) {
    Source source;
    if (ServerLocation::names(location)) {
        source.connection = PrivateConnection::toLocation(location);
    } else {
        if (Status file = checkSourceFile(location); !file)
            return file;
        source.connection = PrivateConnection::toExistingFile(location);
    }
    if (!source.connection->isOpen())
        return Status::failure(QStringLiteral("the source cannot be opened: %1").arg(source.connection->openError()));
    const QSqlDatabase db = source.connection->db();
    const Engine& engine = Engine::of(db);
    if (Status reading = BulkCopy::beginReading(db); !reading)
        return failed(QStringLiteral("the source cannot be read"), reading);
    for (const Schema::TableSpec& kept : Schema::storesTables()) {
        const Result<Engine::Layout> layout = engine.layout(db, kept.name);
        if (!layout)
            return Status::failure(QStringLiteral("the source cannot be read: %1").arg(layout.error()));
        if (layout->columns.isEmpty())
            return Status::failure(QStringLiteral("the source is not a stores database: it has no table %1").arg(kept.name));
        QStringList unknown;
        for (const Engine::Column& column : layout->columns) {
            if (!kept.field(column.name))
                unknown.append(column.name);
        }
        TableCopy table;
        table.name = kept.name;
        table.sqlName = quoteIdentifier(kept.name);
        table.columns.append(QStringLiteral("rowid"));
        table.fields.append(QStringLiteral("rowid"));
        table.numbers.append(false);
        for (const Schema::FieldSpec& field : kept.fields) {
            const bool there = std::any_of(layout->columns.begin(), layout->columns.end(), [&](const Engine::Column& c) {
                return c.name.compare(field.name, Qt::CaseInsensitive) == 0;
            });
            if (!there)
                return Status::failure(
                    QStringLiteral("the source's table %1 has no field %2").arg(kept.name, field.name));
            table.columns.append(quoteIdentifier(field.name));
            table.fields.append(field.name);
            table.numbers.append(field.kind == Schema::FieldKind::Number);
        }
        // Fields an old installation added belong to no stores table anywhere else: rather than
        // leave their values behind, the copy is refused.
        if (!unknown.isEmpty())
            return Status::failure(QStringLiteral("the source's table %1 has fields the stores tables do not keep (%2); "
                                                  "their values would be lost")
                                       .arg(kept.name, unknown.join(QStringLiteral(", "))));
        table.order = QStringLiteral("rowid");
        table.identity = QStringLiteral("rowid");
        source.tables.append(table);
    }
    const Result<bool> history = StockMoves::exists(db);
    if (!history)
        return Status::failure(QStringLiteral("the source cannot be read: %1").arg(history.error()));
    source.hasHistory = *history;
    if (source.hasHistory) {
        const Result<TableCopy> moves =
            historyTable(db, StockMoves::Table, QStringLiteral("MoveId"), QStringLiteral("MoveId"));
        if (!moves)
            return moves.status();
        const Result<TableCopy> lines =
            historyTable(db, StockMoves::LinesTable, QStringLiteral("MoveId, OrderLineId"), QString());
        if (!lines)
            return lines.status();
        source.tables.append(*moves);
        source.tables.append(*lines);
        // The tools' bins and the stock counts come along with the history they were made with.
        const struct {
            const char* name;
            const char* order;
            const char* identity;
        } counting[] = {{StockCounts::BinsTable, "PartRef", ""},
                        {StockCounts::Table, "CountId", "CountId"},
                        {StockCounts::LinesTable, "CountId, PartRef", ""}};
        for (const auto& kept : counting) {
            const Result<TableCopy> table = historyTable(db, kept.name, QString::fromLatin1(kept.order),
                                                         QString::fromLatin1(kept.identity), true);
            if (!table)
                return table.status();
            if (!table->name.isEmpty())
                source.tables.append(*table);
        }
    }
    for (TableCopy& table : source.tables) {
        if (table.identity.isEmpty())
            continue;
        const Result<qint64> highest = RecordIds::highestGiven(db, table.sqlName, table.identity);
        if (!highest)
            return failed(QStringLiteral("the source cannot be read"), highest.status());
        table.highestId = *highest;
    }
    return Result<Source>(std::move(source));
}

// A source value as the target keeps it. The server keeps only numbers in a number field, where a file
// may hold text: text naming a number goes as that number, empty text as an empty field (as the windows
// read both), any other text refuses the copy.
Result<QVariant> targetValue(const QVariant& value, bool number, bool numbersOnly) {
    if (!number || !numbersOnly || value.isNull() || value.typeId() != QMetaType::QString)
        return value;
    const QString text = value.toString();
    if (text.trimmed().isEmpty())
        return QVariant();
    if (const std::optional<double> parsed = NumberText::toNumber(text))
        return QVariant(*parsed);
    return Status::failure(text);
}

// Copies the rows of table from source to target, many to a statement. Gives the rows copied.
Result<qint64> copyRows(const QSqlDatabase& source, const QSqlDatabase& target, const TableCopy& table,
                        const DatabaseCopy::Progress& progress) {
    const bool numbersOnly = BulkCopy::numbersOnly(target);
    const Engine& targetEngine = Engine::of(target);
    const int columnCount = static_cast<int>(table.columns.size());
    const int rowsPerStatement = std::clamp(ValuesPerStatement / columnCount, 1, RowsPerStatement);
    const QString rowMarks = QLatin1Char('(') + QStringList(columnCount, QStringLiteral("?")).join(", ") + QLatin1Char(')');
    const QString insertHead = BulkCopy::insertHead(target, table.sqlName, table.columns, table.alwaysNumbered);
    const auto statementFor = [&](int rows) { return insertHead + QStringList(rows, rowMarks).join(", "); };
    const QString writing = QStringLiteral("writing the table %1 failed").arg(table.name);

    QSqlQuery full(target);
    if (!full.prepare(statementFor(rowsPerStatement)))
        return failed(writing, full);
    QSqlQuery read(source);
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                       .arg(table.columns.join(", "), table.sqlName, table.order)))
        return failed(QStringLiteral("reading the table %1 failed").arg(table.name), read);

    QVariantList pending;
    pending.reserve(rowsPerStatement * columnCount);
    qint64 done = 0;
    const auto write = [&](QSqlQuery& insert) -> Status {
        for (int i = 0; i < pending.size(); ++i)
            insert.bindValue(i, pending.at(i));
        if (!insert.exec())
            return failed(writing, insert);
        done += pending.size() / columnCount;
        pending.clear();
        if (progress && !progress(table.name, done))
            return Status::failure(QStringLiteral("the copy was stopped before it was complete"));
        return Status::success();
    };
    while (read.next()) {
        for (int c = 0; c < columnCount; ++c) {
            const Result<QVariant> value = targetValue(read.value(c), table.numbers.at(c), numbersOnly);
            if (!value)
                return Status::failure(QStringLiteral("the record %1 of the table %2 holds \"%3\" in its number "
                                                      "field %4, which the server cannot keep there")
                                           .arg(read.value(0).toString(), table.name, value.error(), table.fields.at(c)));
            // Said before the server refuses the statement, which would name neither the record nor the field.
            if (value->typeId() == QMetaType::QString) {
                if (const QString unkept = targetEngine.unkeptText(value->toString()); !unkept.isEmpty())
                    return Status::failure(QStringLiteral("the record %1 of the table %2 holds %3 in its field %4")
                                               .arg(read.value(0).toString(), table.name, unkept, table.fields.at(c)));
            }
            pending.append(*value);
        }
        if (pending.size() == rowsPerStatement * columnCount) {
            if (Status written = write(full); !written)
                return written;
        }
    }
    if (read.lastError().isValid())
        return failed(QStringLiteral("reading the table %1 failed").arg(table.name), read);
    if (!pending.isEmpty()) {
        QSqlQuery rest(target);
        if (!rest.prepare(statementFor(static_cast<int>(pending.size() / columnCount))))
            return failed(writing, rest);
        if (Status written = write(rest); !written)
            return written;
    }
    return done;
}

Result<QList<TableRows>> copyTables(Source& source, const QSqlDatabase& target, const DatabaseCopy::Progress& progress) {
    QList<TableRows> copied;
    for (const TableCopy& table : source.tables) {
        const Result<qint64> rows = copyRows(source.connection->db(), target, table, progress);
        if (!rows)
            return rows.status();
        copied.append({table.name, *rows});
    }
    return copied;
}

// The target numbers its next records after every id the source handed out, not only after those that came
// across: the history that came along may name a record deleted since.
Status moveCounters(const Source& source, const QSqlDatabase& target) {
    for (const TableCopy& table : source.tables) {
        if (table.identity.isEmpty())
            continue;
        if (Status moved = RecordIds::giveNextAbove(target, table.sqlName, table.identity, table.highestId); !moved)
            return failed(QStringLiteral("the record id counters cannot be set"), moved);
    }
    return Status::success();
}

// --- into a new file --------------------------------------------------------------------------------

Result<QList<TableRows>> buildFile(Source& source, const QString& path, const DatabaseCopy::Progress& progress) {
    const PrivateConnection building(path);
    if (!building.isOpen())
        return Status::failure(building.openError());
    const QSqlDatabase db = building.db();
    // The file is a temporary one until it is complete, and is synced when it is put in place.
    if (Status begun = BulkCopy::beginFastWrite(db); !begun)
        return failed(QStringLiteral("the new file cannot be written"), begun);
    if (Status tables = StoresDatabase::buildTables(db); !tables)
        return tables;
    if (source.hasHistory) {
        if (Status history = StockMoves::createTables(db); !history)
            return history;
    }
    const Result<QList<TableRows>> copied = copyTables(source, db, progress);
    if (!copied)
        return copied;
    if (Status moved = moveCounters(source, db); !moved)
        return moved;
    if (Status ended = BulkCopy::endFastWrite(db); !ended)
        return failed(QStringLiteral("the new file cannot be written"), ended);
    return copied;
}

Result<QList<TableRows>> intoFile(Source& source, const QString& path, const DatabaseCopy::Progress& progress) {
    const QFileInfo info(path);
    QString building;
    {
        QTemporaryFile temporary(info.absoluteFilePath() + QStringLiteral(".new-XXXXXX"));
        temporary.setAutoRemove(false);
        if (!temporary.open())
            return Status::failure(QStringLiteral("the new file cannot be written: %1").arg(temporary.errorString()));
        building = temporary.fileName();
    }
    const auto discard = [&building] {
        QFile::remove(building);
        QFile::remove(building + QStringLiteral("-journal"));
    };
    const Result<QList<TableRows>> copied = buildFile(source, building, progress);
    if (!copied) {
        discard();
        return copied;
    }
    // A file that appeared under the target's name meanwhile keeps it.
    if (Status placed = FileReplace::placeNew(building, path); !placed) {
        discard();
        return Status::failure(QStringLiteral("the new file cannot be given its name: %1").arg(placed.error()));
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                                    QFile::ReadGroup | QFile::ReadOther);
    return copied;
}

// --- into a server database ---------------------------------------------------------------------------

// Whether the table (named as the SQL names it) holds any row.
Result<bool> holdsRows(const QSqlDatabase& db, const QString& sqlName) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(sqlName)) || !query.next())
        return failed(QStringLiteral("the target cannot be read"), query);
    return query.value(0).toBool();
}

Status fillServer(Source& source, const QSqlDatabase& db, const DatabaseCopy::Progress& progress,
                  QList<TableRows>* copied) {
    const Engine& engine = Engine::server();
    QSqlQuery query(db);
    for (const QString& statement : engine.beginWrite()) {
        if (!query.exec(statement))
            return failed(QStringLiteral("the target cannot be written"), query);
    }
    // Which of the stores tables the database holds: none (they are built here), or all of them empty.
    QStringList present;
    QStringList missing;
    QStringList locked; // as the SQL names them
    QStringList lockedNames;
    for (const Schema::TableSpec& kept : Schema::storesTables()) {
        const Result<Engine::Layout> layout = engine.layout(db, kept.name);
        if (!layout)
            return Status::failure(QStringLiteral("the target cannot be read: %1").arg(layout.error()));
        if (layout->columns.isEmpty()) {
            missing.append(kept.name);
            continue;
        }
        for (const Schema::FieldSpec& field : kept.fields) {
            const bool there = std::any_of(layout->columns.begin(), layout->columns.end(),
                                           [&](const Engine::Column& c) { return c.name == field.name; });
            if (!there)
                return Status::failure(
                    QStringLiteral("the target's table %1 has no field %2").arg(kept.name, field.name));
        }
        present.append(kept.name);
        locked.append(quoteIdentifier(layout->table));
        lockedNames.append(kept.name);
    }
    if (!present.isEmpty() && !missing.isEmpty())
        return Status::failure(QStringLiteral("the target holds the table %1 but not %2: it is not a stores database")
                                   .arg(present.first(), missing.first()));
    const Result<bool> targetHistory = StockMoves::exists(db);
    if (!targetHistory)
        return targetHistory.status();
    if (*targetHistory) {
        locked.append(QString::fromLatin1(StockMoves::Table));
        locked.append(QString::fromLatin1(StockMoves::LinesTable));
        lockedNames.append(QString::fromLatin1(StockMoves::Table));
        lockedNames.append(QString::fromLatin1(StockMoves::LinesTable));
    }
    if (!locked.isEmpty()) {
        // Nobody adds a record between the look and the copy; readers may go on reading.
        if (Status held = BulkCopy::holdAgainstAdding(db, locked); !held)
            return failed(QStringLiteral("the target's tables cannot be locked"), held);
        for (int i = 0; i < locked.size(); ++i) {
            const Result<bool> rows = holdsRows(db, locked.at(i));
            if (!rows)
                return rows.status();
            if (*rows)
                return Status::failure(QStringLiteral("the target's table %1 holds records; a copy goes only into a "
                                                      "database without stores records")
                                           .arg(lockedNames.at(i)));
        }
    }
    if (present.isEmpty()) {
        if (Status tables = StoresDatabase::buildTables(db); !tables)
            return tables;
    }
    if (source.hasHistory && !*targetHistory) {
        if (Status history = StockMoves::createTables(db); !history)
            return history;
    }
    Result<QList<TableRows>> copiedRows = copyTables(source, db, progress);
    if (!copiedRows)
        return copiedRows.status();
    QList<TableRows> rows = std::move(copiedRows).value();
    // Without a history of its own the copy starts one, from the figures the tools came with.
    if (!source.hasHistory) {
        if (Status history = *targetHistory ? StockMoves::bringAcross(db) : StockMoves::create(db); !history)
            return history;
        // The rows the copy wrote there are reported with the tables it copied.
        if (!query.exec(QStringLiteral("SELECT count(*) FROM %1").arg(QString::fromLatin1(StockMoves::Table))) ||
            !query.next())
            return failed(QStringLiteral("the stock history cannot be read"), query);
        rows.append(TableRows{QStringLiteral("%1 (started by the copy: one \"brought across\" move per tool)")
                                   .arg(QString::fromLatin1(StockMoves::Table)),
                               query.value(0).toLongLong()});
        query.finish();
    }
    if (Status moved = moveCounters(source, db); !moved)
        return moved;
    if (!query.exec(QStringLiteral("COMMIT")))
        return failed(QStringLiteral("the copy cannot be stored"), query);
    *copied = rows;
    return Status::success();
}

Result<QList<TableRows>> intoServer(Source& source, const QString& location, const DatabaseCopy::Progress& progress) {
    const std::unique_ptr<PrivateConnection> connection = PrivateConnection::toLocation(location);
    if (!connection->isOpen())
        return Status::failure(QStringLiteral("the target cannot be opened: %1").arg(connection->openError()));
    QList<TableRows> copied;
    Status filled = fillServer(source, connection->db(), progress, &copied);
    if (!filled) {
        // Nothing of a failed copy stays: the transaction goes with the connection, or is rolled back here.
        QSqlQuery rollback(connection->db());
        rollback.exec(QStringLiteral("ROLLBACK"));
        return filled;
    }
    return copied;
}

} // namespace

Result<QList<TableRows>> DatabaseCopy::copy(const QString& source, const QString& target, const Progress& progress) {
    const auto failure = [&](const QString& reason) {
        return Result<QList<TableRows>>::failure(
            QStringLiteral("Cannot copy the stores database %1 to %2: %3").arg(shown(source), shown(target), reason));
    };
    const bool toServer = ServerLocation::names(target);
    if (toServer) {
        if (const Result<ServerLocation::Parts> parts = ServerLocation::parse(target); !parts)
            return failure(QStringLiteral("the target location cannot be read: %1").arg(parts.error()));
    } else {
        const QFileInfo info(target);
        if (info.exists() || info.isSymLink())
            return failure(QStringLiteral("the target file exists; a copy never overwrites a file"));
        if (!QFileInfo(info.absolutePath()).isDir())
            return failure(QStringLiteral("the folder %1 does not exist").arg(QDir::toNativeSeparators(info.absolutePath())));
    }
    if (ServerLocation::names(source)) {
        if (const Result<ServerLocation::Parts> parts = ServerLocation::parse(source); !parts)
            return failure(QStringLiteral("the source location cannot be read: %1").arg(parts.error()));
    }

    // An old Jet file is converted into a stores database of its own first, in a folder that goes with it.
    QTemporaryDir converting;
    QString readFrom = source;
    if (!ServerLocation::names(source) && StoresDatabase::isJetFile(source)) {
        if (!converting.isValid())
            return failure(QStringLiteral("no temporary folder for converting the Jet file: %1")
                               .arg(converting.errorString()));
        readFrom = converting.filePath(QStringLiteral("Converted.sqlite"));
        ConversionProgress told;
        if (progress)
            told = [&progress](const QString& table, qint64 done, qint64) { return progress(table, done); };
        const Result<ConversionReport> report = convertJetFile(source, readFrom, told);
        if (!report)
            return failure(report.error());
        if (report->cancelled)
            return failure(QStringLiteral("the copy was stopped before it was complete"));
        // The conversion gives every Jet file the stores tables; a source must have brought them.
        for (const Schema::TableSpec& kept : Schema::storesTables()) {
            const bool brought = std::any_of(report->tables.begin(), report->tables.end(), [&](const ConvertedTable& t) {
                return t.name.compare(kept.name, Qt::CaseInsensitive) == 0;
            });
            if (!brought)
                return failure(QStringLiteral("the source is not a stores database: it has no table %1").arg(kept.name));
        }
        if (report->refusedRows() > 0)
            return failure(QStringLiteral("%1 rows of the Jet file are refused by the stores tables (two tool IDs "
                                          "that differ only in letter case, or the like) and would be lost; "
                                          "converting the file keeps them in a file of their own")
                               .arg(report->refusedRows()));
    }

    Result<Source> opened = openSource(readFrom);
    if (!opened)
        return failure(opened.error());
    Source from = std::move(opened).value();
    const Result<QList<TableRows>> copied =
        toServer ? intoServer(from, target, progress) : intoFile(from, target, progress);
    if (!copied)
        return failure(copied.error());
    return copied;
}

QString DatabaseCopy::reportText(const QList<TableRows>& tables) {
    QStringList lines;
    for (const TableRows& table : tables)
        lines.append(QStringLiteral("%1: %2 rows").arg(table.table).arg(table.rows));
    return lines.join(QLatin1Char('\n'));
}

} // namespace Marrowick
