#include "jet/JetConversion.h"

#include "engine/BulkCopy.h"
#include "engine/Connections.h"
#include "engine/Engine.h"
#include "engine/FileStatement.h"
#include "db/StockMoves.h"
#include "db/Schema.h"
#include "db/StoresDatabase.h"
#include "jet/JetReader.h"
#include "settings/FileReplace.h"
#include "tabletext/CellText.h"
#include "tabletext/CsvWriter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>


#include <memory>
#include <vector>

namespace Marrowick {

namespace {

constexpr qint64 ProgressEvery = 1024;
// The report names this many refused rows of a table; the refused-rows file holds them all.
constexpr int NamedRefusedRows = 10;

using Jet::ColumnKind;

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// A date going into a text field of the stores tables: the text the old windows showed for it.
QString storesDateText(const QVariant& value) {
    const QLocale locale = QLocale::system();
    if (value.typeId() == QMetaType::QDate)
        return locale.toString(value.toDate(), QLocale::ShortFormat);
    const QDateTime when = value.toDateTime();
    QString text = locale.toString(when.date(), QLocale::ShortFormat);
    if (when.time() != QTime(0, 0))
        text += QLatin1Char(' ') + when.time().toString(QStringLiteral("hh:mm:ss"));
    return text;
}

QVariant nullOf(QMetaType::Type type) {
    return QVariant(QMetaType(type));
}

// The value for a text field of the stores tables.
QVariant storesText(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return nullOf(QMetaType::QString);
    if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime)
        return storesDateText(value);
    if (value.typeId() == QMetaType::QString)
        return value;
    return cellText(value);
}

// The value for a number column: integers and doubles as they are, a single-precision number as the
// double its shortest text names (0.7, not 0.699999988), exact decimal text as text, which the column's
// affinity turns into a number without going through a double on our side.
QVariant numberValue(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return nullOf(QMetaType::Double);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Double:
        return value;
    case QMetaType::Float:
        return shortestFloatText(value.toFloat()).toDouble();
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::QString:
        return value;
    default:
        return cellText(value);
    }
}

// The value for a column of a table carried over with its own columns.
QVariant ownValue(const QVariant& value, ColumnKind kind) {
    switch (kind) {
    case ColumnKind::Integer:
    case ColumnKind::Real:
    case ColumnKind::Boolean:
        return numberValue(value);
    case ColumnKind::Binary:
        return value.isValid() && !value.isNull() ? value : nullOf(QMetaType::QByteArray);
    case ColumnKind::DateTime:
    case ColumnKind::Exact:
    case ColumnKind::Text:
        break;
    }
    if (!value.isValid() || value.isNull())
        return nullOf(QMetaType::QString);
    return value.typeId() == QMetaType::QString ? value : QVariant(cellText(value));
}

QString sqlType(ColumnKind kind) {
    switch (kind) {
    case ColumnKind::Integer:
    case ColumnKind::Boolean:
        return QStringLiteral("INTEGER");
    case ColumnKind::Real:
        return QStringLiteral("REAL");
    case ColumnKind::Binary:
        return QStringLiteral("BLOB");
    case ColumnKind::Exact: // exact decimal text: a REAL column would round it
    case ColumnKind::DateTime:
    case ColumnKind::Text:
        break;
    }
    return QStringLiteral("TEXT");
}

// The new database under construction: its own connection, removed with it.
class Building {
public:
    explicit Building(QString path) : m_path(std::move(path)) {}

    Status open() {
        m_connection = std::make_unique<PrivateConnection>(m_path);
        if (!m_connection->isOpen())
            return Status::failure(m_connection->openError());
        // The file is a temporary one until it is complete: a crash leaves only it.
        return BulkCopy::beginFastWrite(db());
    }
    QSqlDatabase db() const { return m_connection ? m_connection->db() : QSqlDatabase(); }
    Status exec(const QStringList& statements) {
        QSqlQuery query(db());
        for (const QString& statement : statements) {
            if (!query.exec(statement))
                return Status::failure(query.lastError().text());
        }
        return Status::success();
    }
    // The file reaches the disk when it is put in place (FileReplace).
    Status commit() {
        // The stock history starts here, with the figures every tool came across with.
        if (Status history = startStockHistory(); !history) {
            close();
            return history;
        }
        Status done = BulkCopy::endFastWrite(db());
        close();
        return done;
    }
    void close() { m_connection.reset(); }
    Status startStockHistory() {
        const QSqlDatabase stores = db();
        for (const char* table : {Schema::Tools::Table, Schema::OrderItems::Table}) {
            const Result<Engine::Layout> layout = Engine::of(stores).layout(stores, QString::fromLatin1(table));
            if (!layout)
                return layout.status();
            if (layout->columns.isEmpty())
                return Status::success(); // not a stores database: no stock to keep a history of
        }
        return StockMoves::ensure(stores);
    }
    void discard() {
        close();
        QFile::remove(m_path);
        QFile::remove(m_path + QStringLiteral("-journal"));
    }

private:
    QString m_path;
    std::unique_ptr<PrivateConnection> m_connection;
};

// Binds the value for a text field of the stores tables (storesText()).
void bindStoresText(FileStatement& insert, int i, const QVariant& value) {
    if (!value.isValid() || value.isNull())
        insert.bindNull(i);
    else if (value.typeId() == QMetaType::QString)
        insert.bindText(i, *static_cast<const QString*>(value.constData()));
    else
        insert.bind(i, storesText(value));
}

// Binds the value for a number column (numberValue()).
void bindNumber(FileStatement& insert, int i, const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        insert.bindNull(i);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
        insert.bindInteger(i, *static_cast<const int*>(value.constData()));
        break;
    case QMetaType::LongLong:
        insert.bindInteger(i, *static_cast<const qlonglong*>(value.constData()));
        break;
    case QMetaType::Double:
        insert.bindReal(i, *static_cast<const double*>(value.constData()));
        break;
    case QMetaType::QString:
        insert.bindText(i, *static_cast<const QString*>(value.constData()));
        break;
    default:
        insert.bind(i, numberValue(value));
        break;
    }
}

// A table that gave fewer (or more) rows than its definition records: a damaged page was skipped.
struct ShortTable {
    QString name;
    qint64 read = 0;
    qint64 recorded = 0;
};

struct RefusedRow {
    QString table;
    QString reason;
    QStringList cells;
};

Status writeRefusedRows(const QString& path, const QList<RefusedRow>& rows) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(
            QStringLiteral("The file %1 cannot be written: %2").arg(native(path), file.errorString()));
    CsvWriter writer(&file);
    writer.addCell(u"Table");
    writer.addCell(u"Reason");
    writer.addCell(u"Values");
    writer.endRow();
    for (const RefusedRow& row : rows) {
        writer.addCell(row.table);
        writer.addCell(row.reason);
        for (const QString& cell : row.cells)
            writer.addCell(cell);
        writer.endRow();
    }
    if (Status flushed = writer.flush(); !flushed) {
        file.cancelWriting();
        return Status::failure(QStringLiteral("The file %1 cannot be written: %2").arg(native(path), flushed.error()));
    }
    if (Status committed = FileReplace::commit(file); !committed)
        return Status::failure(
            QStringLiteral("The file %1 cannot be written: %2").arg(native(path), committed.error()));
    return Status::success();
}

// Copies one table of the Jet file into the new database. Returns false in *go when the user cancelled.
// The rows read are compared with the row count the table's definition records; a difference is added to *short.
Status copyTable(const QString& jetPath, const QString& table, Building& building, ConvertedTable& counts,
                 QList<RefusedRow>& refused, QList<ShortTable>& shortTables, const ConversionProgress& progress,
                 bool* go, long* peakKb) {
    qint64 done = 0;
    qint64 expected = 0;
    // Asked every block of rows and while the reader is silent, so a cancel never waits for a slow reader.
    const auto stopRequested = [&] {
        if (*go && progress && !progress(table, done, expected))
            *go = false;
        return !*go;
    };
    if (stopRequested())
        return Status::success();
    auto opened = Jet::TableReader::open(jetPath, table, stopRequested);
    if (!opened)
        return *go ? opened.status() : Status::success();
    Jet::TableReader& reader = **opened;
    const QStringList& columns = reader.columnNames();
    const QList<ColumnKind>& kinds = reader.columnKinds();
    const Schema::TableSpec* storesTable = Schema::table(table);
    const QString target = storesTable ? storesTable->name : table;

    // For each column of the new table: the old column it is filled from (-1: none) and how.
    QStringList targetColumns;
    QList<int> source;
    QList<int> how; // 0: stores text, 1: stores number, 2: own column
    QStringList statements;
    if (storesTable) {
        for (const Schema::FieldSpec& field : storesTable->fields) {
            targetColumns.append(field.name);
            int found = -1;
            for (int c = 0; c < columns.size() && found < 0; ++c) {
                if (columns.at(c).compare(field.name, Qt::CaseInsensitive) == 0)
                    found = c;
            }
            source.append(found);
            how.append(field.kind == Schema::FieldKind::Number ? 1 : 0);
        }
        // Columns the old installation added to a stores table come along as further fields.
        for (int c = 0; c < columns.size(); ++c) {
            if (storesTable->field(columns.at(c)))
                continue;
            statements.append(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                  .arg(quoteIdentifier(target), quoteIdentifier(columns.at(c)), sqlType(kinds.at(c))));
            targetColumns.append(columns.at(c));
            source.append(c);
            how.append(2);
        }
    } else {
        QStringList definitions;
        for (int c = 0; c < columns.size(); ++c) {
            definitions.append(quoteIdentifier(columns.at(c)) + QLatin1Char(' ') + sqlType(kinds.at(c)));
            targetColumns.append(columns.at(c));
            source.append(c);
            how.append(2);
        }
        if (definitions.isEmpty())
            definitions.append(QStringLiteral("\"\" TEXT")); // a table without columns still comes across
        statements.append(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(target), definitions.join(", ")));
    }
    if (Status created = building.exec(statements); !created)
        return Status::failure(
            QStringLiteral("The table %1 cannot be made in the new file: %2").arg(table, created.error()));
    if (targetColumns.isEmpty())
        targetColumns.append(QString());

    QStringList quoted;
    QStringList marks;
    for (const QString& name : targetColumns) {
        quoted.append(quoteIdentifier(name));
        marks.append(QStringLiteral("?"));
    }
    // Rows go straight through the new file's engine, without a QVariant or a bound name made for every
    // value; the new file is always an SQLite file.
    FileStatement insert;
    sqlite3* handle = FileStatement::handleOf(building.db());
    if (!handle)
        return Status::failure(QStringLiteral("The table %1 cannot be written in the new file: its engine cannot be "
                                              "reached")
                                   .arg(table));
    if (!insert.prepare(handle, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(quoteIdentifier(target), quoted.join(", "), marks.join(", "))))
        return Status::failure(
            QStringLiteral("The table %1 cannot be written in the new file: %2").arg(table, insert.errorText()));

    expected = reader.storedRowCount();
    while (reader.next()) {
        for (int i = 0; i < source.size(); ++i) {
            const int c = source.at(i);
            if (c < 0) {
                insert.bindNull(i);
                continue;
            }
            const QVariant& value = reader.value(c);
            switch (how.at(i)) {
            case 0:
                bindStoresText(insert, i, value);
                break;
            case 1:
                bindNumber(insert, i, value);
                break;
            default:
                insert.bind(i, ownValue(value, kinds.at(c)));
                break;
            }
        }
        if (insert.step() != FileStatement::Step::Failed) {
            ++counts.rows;
        } else {
            if (!insert.refusedConstraint())
                return Status::failure(QStringLiteral("A row of the table %1 cannot be written in the new file: %2")
                                           .arg(table, insert.errorText()));
            RefusedRow row{table, insert.errorText(), {}};
            for (int c = 0; c < reader.columnCount(); ++c)
                row.cells.append(reader.text(c));
            if (counts.refusedRows.size() < NamedRefusedRows)
                counts.refusedRows.append(row.cells.value(0));
            refused.append(row);
            ++counts.refused;
        }
        if (++done % ProgressEvery == 0 && stopRequested())
            return Status::success();
    }
    if (const Status& read = reader.status(); !read)
        return *go ? read : Status::success();
    if (done != expected)
        shortTables.append({table, done, expected});
    *peakKb = std::max(*peakKb, reader.workerPeakMemoryKb());
    (void)stopRequested();
    return Status::success();
}

// The temporary files of a conversion to target are "<target>.converting-XXXXXX" (the new database, the
// copy that becomes the backup, and what the engine makes beside them). A conversion holds
// "<target>.converting.lock" while it runs, so files of that pattern with the lock free are left by a
// conversion that was killed.
QString lockPathFor(const QString& target) {
    return QFileInfo(target).absoluteFilePath() + QStringLiteral(".converting.lock");
}

QString temporaryPatternFor(const QString& target) {
    return QFileInfo(target).absoluteFilePath() + QStringLiteral(".converting-XXXXXX");
}

class ConversionLock {
public:
    explicit ConversionLock(const QString& target) : m_path(lockPathFor(target)), m_lock(m_path) {
        // Only a lock whose program has ended counts as stale, however long a conversion takes.
        m_lock.setStaleLockTime(0);
    }
    bool tryLock() { return m_lock.tryLock(0); }
    // Why tryLock() failed.
    QString refusal() const {
        if (m_lock.error() == QLockFile::LockFailedError)
            return QStringLiteral("another conversion to it is running");
        return QStringLiteral("its lock file %1 cannot be written").arg(native(m_path));
    }

private:
    QString m_path;
    QLockFile m_lock;
};

// Six letters or digits, as a temporary file's name ends.
bool isRandomPart(QStringView text) {
    if (text.size() != 6)
        return false;
    for (const QChar c : text) {
        if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
            return false;
    }
    return true;
}

// Whether name is what a conversion into the file named fileName leaves behind when it is stopped:
// "<fileName>.converting-XXXXXX", with ".new-XXXXXX" after it or not, and "-journal" after that or not.
bool isLeftover(QStringView name, QStringView fileName) {
    const QLatin1StringView converting(".converting-");
    if (!name.startsWith(fileName) || !name.mid(fileName.size()).startsWith(converting))
        return false;
    QStringView rest = name.mid(fileName.size() + converting.size());
    if (rest.endsWith(QLatin1StringView("-journal")))
        rest.chop(8);
    if (!isRandomPart(rest.left(6)))
        return false;
    rest = rest.mid(6);
    return rest.isEmpty() || (rest.startsWith(QLatin1StringView(".new-")) && isRandomPart(rest.mid(5)));
}

// The leftovers of conversions into target in its folder. The folder is read name by name, with no
// wildcard filter: a filter is a regular expression made at every start.
QStringList leftoversOf(const QString& target) {
    const QFileInfo info(target);
    const QDir folder = info.absoluteDir();
    const QString targetName = info.fileName();
    QStringList found;
    QDirIterator names(folder.path(), QDir::Files | QDir::Hidden | QDir::System);
    while (names.hasNext()) {
        names.next();
        const QString name = names.fileName();
        if (isLeftover(name, targetName))
            found.append(folder.filePath(name));
    }
    return found;
}

// Removes the temporary files of earlier conversions to target; the caller holds the lock.
int removeLeftovers(const QString& target) {
    int removed = 0;
    for (const QString& leftover : leftoversOf(target)) {
        if (QFile::remove(leftover))
            ++removed;
    }
    return removed;
}

// Copies the file at path to a new temporary file beside target; every write is checked.
Result<QString> copyToTemporary(const QString& path, const QString& target) {
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return Status::failure(source.errorString());
    QTemporaryFile copy(temporaryPatternFor(target));
    if (!copy.open())
        return Status::failure(copy.errorString());
    QByteArray chunk;
    while (!(chunk = source.read(1 << 20)).isEmpty()) {
        if (copy.write(chunk) != chunk.size())
            return Status::failure(copy.errorString());
    }
    if (source.error() != QFileDevice::NoError)
        return Status::failure(source.errorString());
    if (!copy.flush())
        return Status::failure(copy.errorString());
    copy.setAutoRemove(false);
    return copy.fileName();
}

// Builds the new database at a temporary path beside target. On success *builtPath is a complete file.
Result<ConversionReport> build(const QString& jetPath, const QString& target, const ConversionProgress& progress,
                               QString* builtPath) {
    bool go = true;
    const auto listingStopped = [&] {
        if (go && progress && !progress(QString(), 0, 0))
            go = false;
        return !go;
    };
    const Result<QStringList> tables = Jet::userTables(jetPath, listingStopped);
    if (!go) {
        ConversionReport cancelled;
        cancelled.cancelled = true;
        return cancelled;
    }
    if (!tables)
        return tables.status();

    QString temporary;
    {
        QTemporaryFile reserve(temporaryPatternFor(target));
        if (!reserve.open())
            return Status::failure(QStringLiteral("The new stores database %1 cannot be written: %2")
                                       .arg(native(target), reserve.errorString()));
        temporary = reserve.fileName();
    } // the reserved name is free again: create() refuses an existing file
    if (Status created = StoresDatabase::create(temporary); !created)
        return created;

    Building building(temporary);
    ConversionReport report;
    QList<RefusedRow> refused;
    QList<ShortTable> shortTables;
    const auto failed = [&](const QString& error) {
        building.discard();
        return Result<ConversionReport>::failure(
            QStringLiteral("The Jet stores database %1 cannot be converted: %2").arg(native(jetPath), error));
    };
    if (Status opened = building.open(); !opened)
        return failed(opened.error());

    // The stores tables first, then the others, each in the order the table list gives.
    QStringList ordered;
    for (const QString& table : *tables) {
        if (Schema::table(table))
            ordered.append(table);
    }
    for (const QString& table : *tables) {
        if (!Schema::table(table))
            ordered.append(table);
    }
    for (const QString& table : ordered) {
        ConvertedTable counts;
        counts.name = table;
        if (Status copied = copyTable(jetPath, table, building, counts, refused, shortTables, progress, &go,
                                      &report.readerPeakMemoryKb);
            !copied)
            return failed(copied.error());
        if (!go) {
            building.discard();
            report.cancelled = true;
            return report;
        }
        report.tables.append(counts);
    }
    if (!shortTables.isEmpty()) {
        QStringList named;
        for (const ShortTable& table : shortTables)
            named.append(
                QStringLiteral("%1: %2 rows read of %3 recorded").arg(table.name).arg(table.read).arg(table.recorded));
        return failed(QStringLiteral("rows of the old file cannot be read (%1). The file may be damaged; "
                                     "nothing is converted.")
                          .arg(named.join(QStringLiteral("; "))));
    }
    if (Status committed = building.commit(); !committed)
        return failed(committed.error());

    if (!refused.isEmpty()) {
        const QFileInfo info(target);
        report.refusedRowsFile = info.absoluteDir().filePath(
            QStringLiteral("%1-refused-%2.csv")
                .arg(info.completeBaseName(),
                     QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
        if (Status written = writeRefusedRows(report.refusedRowsFile, refused); !written)
            return failed(written.error());
    }
    *builtPath = temporary;
    return report;
}

} // namespace

qint64 ConversionReport::refusedRows() const {
    qint64 total = 0;
    for (const ConvertedTable& table : tables)
        total += table.refused;
    return total;
}

Result<ConversionReport> convertJetFile(const QString& jetPath, const QString& newPath,
                                        const ConversionProgress& progress) {
    const QFileInfo target(newPath);
    if (target.exists() || target.isSymLink())
        return Status::failure(QStringLiteral("The new stores database %1 is not written: a file of that name exists.")
                                   .arg(native(newPath)));
    if (!StoresDatabase::isJetFile(jetPath) && QFileInfo::exists(jetPath))
        return Status::failure(QStringLiteral("The file %1 is not a Jet (Access) database file.").arg(native(jetPath)));
    ConversionLock lock(newPath);
    if (!lock.tryLock())
        return Status::failure(
            QStringLiteral("The new stores database %1 is not written: %2").arg(native(newPath), lock.refusal()));
    removeLeftovers(newPath);
    QString built;
    Result<ConversionReport> report = build(jetPath, newPath, progress, &built);
    if (!report || report->cancelled)
        return report;
    // A file that appeared at newPath meanwhile keeps its name.
    if (Status placed = FileReplace::placeNew(built, newPath); !placed) {
        QFile::remove(built);
        return Status::failure(QStringLiteral("The new stores database %1 cannot be given its name: %2")
                                   .arg(native(newPath), placed.error()));
    }
    return report;
}

QString jetBackupPath(const QString& path, const QDateTime& when) {
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? info.fileName() : info.fileName().chopped(suffix.size() + 1);
    return info.absoluteDir().filePath(QStringLiteral("%1-jet-%2%3")
                                           .arg(stem, when.toString(QStringLiteral("yyyyMMdd-HHmmss")),
                                                suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix));
}

Result<ConversionReport> convertJetInPlace(const QString& path, const QDateTime& when,
                                           const ConversionProgress& progress) {
    const QString backup = jetBackupPath(path, when);
    const auto failure = [&](const QString& reason) {
        return Result<ConversionReport>::failure(
            QStringLiteral("The Jet stores database %1 cannot be converted: %2").arg(native(path), reason));
    };
    if (!StoresDatabase::isJetFile(path))
        return failure(QStringLiteral("it is not a Jet (Access) database file"));
    if (QFileInfo::exists(backup) || QFileInfo(backup).isSymLink())
        return failure(QStringLiteral("its backup %1 exists already").arg(native(backup)));
    ConversionLock lock(path);
    if (!lock.tryLock())
        return failure(lock.refusal());
    removeLeftovers(path);

    QString built;
    Result<ConversionReport> report = build(path, path, progress, &built);
    if (!report || report->cancelled)
        return report;
    // The backup is made once the new file is complete, under a temporary name until then, so a conversion
    // that fails, is cancelled or killed leaves no second copy of the old file.
    Result<QString> copy = copyToTemporary(path, path);
    if (copy) {
        if (Status placed = FileReplace::placeNew(*copy, backup); !placed) {
            QFile::remove(*copy);
            copy = placed;
        }
    }
    if (!copy) {
        QFile::remove(built);
        return failure(QStringLiteral("its backup %1 cannot be written: %2").arg(native(backup), copy.error()));
    }
    if (Status replaced = FileReplace::moveOver(built, path); !replaced) {
        QFile::remove(built);
        QFile::remove(backup);
        return failure(QStringLiteral("the new file cannot take its place: %1").arg(replaced.error()));
    }
    ConversionReport done = *report;
    done.backupFile = backup;
    return done;
}

int removeStaleConversionFiles(const QString& path) {
    // Looked for first, so that a start with nothing left over takes no lock.
    if (leftoversOf(path).isEmpty())
        return 0;
    ConversionLock lock(path);
    return lock.tryLock() ? removeLeftovers(path) : 0;
}

QString conversionQuestion(const QString& path, const QString& backupPath) {
    return QStringLiteral("The stores database %1 is in the old Jet (Access) format. It will be converted to the "
                          "format of this program; the old file is kept as %2.\n\nConvert it now?")
        .arg(native(path), native(backupPath));
}

QString conversionReportText(const ConversionReport& report) {
    QStringList lines;
    for (const ConvertedTable& table : report.tables) {
        QString line = QStringLiteral("%1: %2 rows").arg(table.name).arg(table.rows);
        if (table.refused > 0) {
            line +=
                QStringLiteral(", %1 refused: %2").arg(table.refused).arg(table.refusedRows.join(QStringLiteral(", ")));
            if (table.refused > table.refusedRows.size())
                line += QStringLiteral(", ...");
        }
        lines.append(line);
    }
    if (!report.refusedRowsFile.isEmpty())
        lines.append(QStringLiteral("The new file refused %1 rows; they are written to %2.")
                         .arg(report.refusedRows())
                         .arg(native(report.refusedRowsFile)));
    if (!report.backupFile.isEmpty())
        lines.append(QStringLiteral("The old file is kept as %1.").arg(native(report.backupFile)));
    return lines.join(QLatin1Char('\n'));
}

} // namespace Marrowick
