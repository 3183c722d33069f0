#include "db/TableCursor.h"

#include "db/OpenDatabases.h"
#include "db/NumberText.h"
#include "db/Schema.h"
#include "db/TableCursorRows.h"
#include "engine/Engine.h"
#include "engine/EngineErrors.h"
#include "engine/ServerLocation.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVector>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Marrowick {

namespace {

// Rows read ahead by one query of a walk.
constexpr int BlockSize = 256;
// A walk that runs on past its block reads ever larger blocks, up to this many rows: fewer queries for a
// long walk, while a seek or a short walk reads no more than it needs.
constexpr int LongestBlock = 8192;

enum class Place {
    Closed,
    Before,  // before the first record (bof)
    After,   // past the last record (eof)
    Empty,   // the table has no records (bof and eof)
    At,      // on a stored record
    Gone,    // the current record was deleted; moves go on from where it stood
    NoMatch, // the last seek found nothing
    New,     // on a pending new record
};

struct Failure {
    int number;
    QString problem;
};

// The reads a cursor makes. Each is prepared once (for each index field, with and without locking) and
// run again with new values.
enum Read {
    ById,            // the record with a row id
    FirstById,       // walks in stored order
    AfterId,
    LastById,
    BeforeId,
    FirstByKey,      // walks in index order, forward ...
    NullKeyAfterId,
    KeysFromEmpty,
    SameKeyAfterId,
    GreaterKey,
    LastByKey,       // ... and backward
    NullKeyBeforeId,
    SameKeyBeforeId,
    LesserKey,
    NullKeysLast,
    Seek,
    ReadCount
};

QString shownText(Schema::FieldKind kind, const QVariant& stored) {
    if (stored.isNull())
        return QString();
    if (kind == Schema::FieldKind::Number) {
        const int type = stored.metaType().id();
        if (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong)
            return NumberText::format(stored.toDouble());
    }
    return stored.toString();
}

// Where a walk goes on from: the record it stood on.
struct Anchor {
    qint64 id = 0;
    QVariant key; // the record's indexed field, in a walk in index order
};

} // namespace

struct TableCursor::Impl {
    explicit Impl(TableCursor* owner, QString source) : q(owner), recordSource(std::move(source)) {}

    TableCursor* q;
    QString recordSource;
    QString databaseName;
    QString indexName;

    std::shared_ptr<OpenDatabases::OpenDatabase> file;
    QSqlDatabase db;
    QString table; // the table's name as the file spells it
    QStringList fields;
    std::vector<QByteArray> fieldsUtf8; // the same names as UTF-8, for callers that name a field in bytes
    QVector<Schema::FieldKind> kinds;
    QString columnList; // rowid and every field, for SELECT
    mutable qsizetype lastPosition = 0; // the field last found by its name
    // Reads by what they read, index field and locking; writes by the fields they write and check.
    std::unordered_map<int, std::unique_ptr<RowStatement>> reads;
    std::unordered_map<std::string, std::unique_ptr<RowStatement>> writes;
    quint64 statementsEpoch = 0;

    // A one-pass read of some fields of the records with one key, prepared once for each such request.
    struct MatchingRead {
        QString index;
        QStringList fields;
        bool locking = false;
        QString sql;
        QVector<Schema::FieldKind> kinds;
        RowStatement statement;
    };
    std::vector<std::unique_ptr<MatchingRead>> matchingReads;
    RowBlock matchingRows;

    Place place = Place::Closed;
    bool noMatch = false;
    std::map<int, QString> pending; // field position -> text

    // The rows read ahead in walk order; the current record is the row at blockPos, read in place. The row
    // at blockPos stays after the block can no longer be walked in (its generation passed, a store moved the
    // record, the index changed): At: the current record; Gone: where the deleted record stood; New: the
    // record before the new one, when beforeNew.
    RowBlock block;
    RowBlock spare; // the next block is read into this one, then the two change places
    int blockPos = -1;
    bool blockLive = false;
    quint64 blockGeneration = 0;
    bool blockIndexed = false;
    bool beforeNew = false;
    int walkBlock = BlockSize; // rows the next block of a forward walk reads
    int keyColumn = -1;        // field position of the chosen index's field
    bool indexResolved = false;

    int lastErrorNumber = 0;
    QString lastErrorText;
    // Closed because opening failed, not by close(): the next use opens it again.
    bool reopenable = false;

    std::shared_ptr<WriteObserver> observer;
    // A write the observer takes part in is under way: a rollback the observer makes of it is followed by
    // the write itself, which knows what to keep (edits the engine refused stay pending).
    bool observedWrite = false;

    // --- messages --------------------------------------------------------------------------------
    Status fail(int number, const QString& action, const QString& problem) {
        lastErrorNumber = number;
        lastErrorText = QStringLiteral("Cannot %1 in table %2 of %3: %4")
                            .arg(action, recordSource, ServerLocation::displayName(databaseName),
                                 problem);
        return Status::failure(lastErrorText, number);
    }
    Status fail(const QString& action, const Failure& failure) { return fail(failure.number, action, failure.problem); }
    Failure engineFailure(const QSqlError& error) const {
        const int code = EngineErrors::code(error);
        // A lost connection is said once, as making it again found it, with the server's reason after it.
        const QString lost = file ? OpenDatabases::recoverConnection(*file, error) : QString();
        if (!lost.isEmpty()) {
            const QString why = EngineErrors::reason(error);
            return Failure{int(EngineErrors::ConnectionLostCode),
                           why.isEmpty() || EngineErrors::followsEarlierFailure(error)
                               ? lost
                               : QStringLiteral("%1 (%2)").arg(lost, why)};
        }
        return Failure{code != 0 ? code : GeneralError, EngineErrors::plainWords(error)};
    }
    const Engine& engine() const { return file ? *file->engine : Engine::file(); }
    Status notOpen(const QString& action) { return fail(CannotOpen, action, QStringLiteral("the table is not open")); }
    // A cursor whose last opening failed (the server was away, the file locked) opens again at its next use,
    // on the index it had, so that the first action after the cause has gone goes ahead.
    Status openAgain(const QString& action) {
        if (place != Place::Closed)
            return Status::success();
        if (!reopenable)
            return notOpen(action);
        const QString index = indexName;
        // Said as the action that needed the table, with why it still cannot be opened.
        if (Status opened = q->refresh(); !opened)
            return fail(opened.code() ? opened.code() : int(CannotOpen), action, opened.error());
        if (!index.isEmpty())
            q->setIndex(index);
        return Status::success();
    }

    // --- layout ----------------------------------------------------------------------------------
    template <typename Name>
    int positionOf(const Name& field) const {
        // Windows name fields as the schema spells them: an exact match is the quick common case, and the
        // field last found is most often the one asked for again (a walk reading one field of each record).
        if (lastPosition < fields.size() && fields.at(lastPosition) == field)
            return lastPosition;
        for (int i = 0; i < fields.size(); ++i) {
            if (fields.at(i) == field) {
                lastPosition = i;
                return i;
            }
        }
        for (int i = 0; i < fields.size(); ++i) {
            if (fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
    int fieldPosition(const QString& field) const { return positionOf(field); }
    int fieldPosition(const char* field) const {
        // The field last found, named again in the same bytes: one comparison.
        if (size_t(lastPosition) < fieldsUtf8.size() && std::strcmp(fieldsUtf8[size_t(lastPosition)].constData(), field) == 0)
            return int(lastPosition);
        for (const char* c = field; *c; ++c) {
            if (uchar(*c) >= 0x80)
                return positionOf(QString::fromUtf8(field)); // not plain ASCII: read as UTF-8
        }
        return positionOf(QLatin1StringView(field));
    }

    std::optional<Failure> readLayout() {
        // A connection to a server left closed after it was lost (inside a transaction since ended) is
        // made again by the next reading.
        if (file && file->transactionDepth == 0 && !file->database().isOpen())
            (void)OpenDatabases::reconnect(*file);
        const Result<Engine::Layout> layout = engine().layout(db, recordSource);
        if (!layout) {
            Failure failure{layout.code() ? layout.code() : GeneralError, layout.error()};
            // The reading failed for a reason the engine gave as text only: find out whether the server
            // went away, and connect again if so.
            if (file) {
                const QSqlError error(QString(), layout.error(), QSqlError::StatementError);
                if (const QString lost = OpenDatabases::recoverConnection(*file, error); !lost.isEmpty())
                    failure.problem += QStringLiteral("; ") + lost;
            }
            return failure;
        }
        fields.clear();
        fieldsUtf8.clear();
        kinds.clear();
        const Schema::TableSpec* tableSpec = Schema::table(recordSource);
        for (const Engine::Column& column : layout->columns) {
            const QString& name = column.name;
            const QString& type = column.type;
            fields.append(name);
            fieldsUtf8.push_back(name.toUtf8());
            const Schema::FieldSpec* known = tableSpec ? tableSpec->field(name) : nullptr;
            const bool number = known
                                    ? known->kind == Schema::FieldKind::Number
                                    : type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("INT")) ||
                                          type.contains(QLatin1String("NUM")) || type.contains(QLatin1String("FLOA")) ||
                                          type.contains(QLatin1String("DOUB"));
            kinds.append(number ? Schema::FieldKind::Number : Schema::FieldKind::Text);
        }
        if (fields.isEmpty())
            return Failure{CannotOpen, QStringLiteral("the file has no such table")};
        table = layout->table;
        QStringList columns{QStringLiteral("rowid")};
        for (const QString& field : fields)
            columns.append(quoteIdentifier(field));
        columnList = columns.join(QStringLiteral(", "));
        block.reset(int(fields.size()));
        spare.reset(int(fields.size()));
        blockPos = -1;
        blockLive = false;
        return std::nullopt;
    }

    // The field of the chosen index, found once for each index chosen.
    std::optional<Failure> resolveIndex() {
        if (indexResolved)
            return std::nullopt;
        keyColumn = -1;
        if (indexName.isEmpty()) {
            indexResolved = true;
            return std::nullopt;
        }
        std::optional<Failure> failure = keyColumnOf(indexName, keyColumn);
        indexResolved = !failure;
        return failure;
    }

    // The field position of the named index's field.
    std::optional<Failure> keyColumnOf(const QString& index, int& column) const {
        QString field;
        if (const Schema::TableSpec* tableSpec = Schema::table(recordSource);
            tableSpec && tableSpec->index.name.compare(index, Qt::CaseInsensitive) == 0) {
            field = tableSpec->index.field;
        } else {
            field = engine().indexField(db, index);
        }
        column = field.isEmpty() ? -1 : fieldPosition(field);
        if (column < 0)
            return Failure{UnknownIndex, QStringLiteral("the table has no index named %1").arg(index)};
        return std::nullopt;
    }

    // The quoted columns and kinds of the listed fields, for a one-pass read.
    std::optional<Failure> columnsOf(const QStringList& names, QStringList& columns,
                                     QVector<Schema::FieldKind>& columnKinds) const {
        for (const QString& name : names) {
            const int position = fieldPosition(name);
            if (position < 0)
                return Failure{GeneralError, QStringLiteral("the table has no field %1").arg(name)};
            columns.append(quoteIdentifier(fields.at(position)));
            columnKinds.append(kinds.at(position));
        }
        return std::nullopt;
    }

    bool indexed() const { return keyColumn >= 0; }

    // --- the current record ---------------------------------------------------------------------
    qint64 currentId() const { return block.id(blockPos); }
    const QVariant& currentValue(int field) const { return block.value(blockPos, field); }
    Anchor anchor() const {
        return Anchor{currentId(), indexed() ? currentValue(keyColumn) : QVariant()};
    }

    // --- statements --------------------------------------------------------------------------------
    // What was prepared on a connection made again since is prepared anew.
    void followConnection() {
        if (file && statementsEpoch != file->connectionEpoch) {
            releaseStatements();
            statementsEpoch = file->connectionEpoch;
        }
    }
    // Each is let go of in place, as a caller may still hold it; it is prepared again at its next use.
    void releaseStatements() {
        for (auto& read : reads)
            read.second->release();
        for (auto& write : writes)
            write.second->release();
        for (const std::unique_ptr<MatchingRead>& read : matchingReads)
            read->statement.release();
    }
    void forgetStatements() {
        reads.clear();
        writes.clear();
        matchingReads.clear();
    }

    // The statement in slot, prepared from sql() when it is not; nullptr (and the failure) when the engine
    // refuses it.
    template <typename Sql>
    RowStatement* prepared(std::unique_ptr<RowStatement>& slot, const Sql& sql, std::optional<Failure>& failure) {
        if (!slot)
            slot = std::make_unique<RowStatement>();
        if (!slot->isPrepared()) {
            QSqlError error;
            if (!slot->prepare(db, sql(), error)) {
                failure = engineFailure(error);
                return nullptr;
            }
        }
        return slot.get();
    }

    QString key() const { return quoteIdentifier(fields.at(keyColumn)); }

    // The text of a read: rowid and every field of the records it finds, in its order, at most "?" of them.
    QString readText(Read read, bool locking) const {
        QString where;
        if (read < FirstByKey) {
            switch (read) {
            case ById: where = QStringLiteral("WHERE rowid = ?"); break;
            case FirstById: where = QStringLiteral("ORDER BY rowid"); break;
            case AfterId: where = QStringLiteral("WHERE rowid > ? ORDER BY rowid"); break;
            case LastById: where = QStringLiteral("ORDER BY rowid DESC"); break;
            default: where = QStringLiteral("WHERE rowid < ? ORDER BY rowid DESC"); break;
            }
        } else {
            const QString k = key();
            const Engine& sql = engine();
            const QString blind = sql.caseBlind(k);
            const QString value = sql.caseBlindValue();
            const QString forward = QStringLiteral(" ORDER BY ") + sql.keyOrder(k, false);
            const QString backward = QStringLiteral(" ORDER BY ") + sql.keyOrder(k, true);
            switch (read) {
            case FirstByKey: where = forward; break;
            case NullKeyAfterId: where = QStringLiteral("WHERE %1 IS NULL AND rowid > ? ORDER BY rowid").arg(k); break;
            case KeysFromEmpty: where = QStringLiteral("WHERE %1 >= ''").arg(blind) + forward; break;
            case SameKeyAfterId: where = QStringLiteral("WHERE %1 = %2 AND rowid > ?").arg(blind, value) + forward; break;
            case GreaterKey: where = QStringLiteral("WHERE %1 > %2").arg(blind, value) + forward; break;
            case LastByKey: where = backward; break;
            case NullKeyBeforeId:
                where = QStringLiteral("WHERE %1 IS NULL AND rowid < ? ORDER BY rowid DESC").arg(k);
                break;
            case SameKeyBeforeId: where = QStringLiteral("WHERE %1 = %2 AND rowid < ?").arg(blind, value) + backward; break;
            case LesserKey: where = QStringLiteral("WHERE %1 < %2").arg(blind, value) + backward; break;
            case NullKeysLast: where = QStringLiteral("WHERE %1 IS NULL ORDER BY rowid DESC").arg(k); break;
            default: where = QStringLiteral("WHERE %1 = %2").arg(blind, value) + forward; break; // Seek
            }
        }
        return QStringLiteral("SELECT %1 FROM %2 %3 LIMIT ?%4")
            .arg(columnList, quoteIdentifier(table), where, locking ? engine().lockForWrite() : QString());
    }

    // Runs a read and appends the rows it gives to rows; the statement is finished after, so that no read
    // transaction stays open on the shared connection.
    // Reads Past the records sought (the records after a group of equal keys, read ahead) are not locked:
    // a booking on a server then holds only what it reads to change, not the next order list's lines.
    enum Reach { Sought, Past };
    std::optional<Failure> select(Read read, std::initializer_list<QVariant> values, int limit, RowBlock& rows,
                                  Reach reach = Sought) {
        followConnection();
        // Inside a booking on a server the records read are locked until it ends, so that what it computes
        // from them still holds when it writes.
        const bool locking = reach == Sought && file && file->transactionDepth > 0;
        const int slot = ((read < FirstByKey ? 0 : keyColumn + 1) * ReadCount + read) * 2 + (locking ? 1 : 0);
        std::optional<Failure> failure;
        RowStatement* statement = prepared(reads[slot], [&] { return readText(read, locking); }, failure);
        if (!statement)
            return failure;
        QVariant bound[3];
        int count = 0;
        for (const QVariant& value : values)
            bound[count++] = value;
        bound[count++] = limit;
        rows.reserve(rows.rows() + limit);
        QSqlError error;
        if (!statement->readRows(bound, count, rows, error))
            return engineFailure(error);
        return std::nullopt;
    }

    // Rows after anchor (from the first record without one) in the walk's order.
    std::optional<Failure> fetchForward(const Anchor* anchor, RowBlock& rows, int limit = BlockSize) {
        if (!indexed()) {
            if (!anchor)
                return select(FirstById, {}, limit, rows);
            return select(AfterId, {anchor->id}, limit, rows);
        }
        if (!anchor)
            return select(FirstByKey, {}, limit, rows);
        // Equal keys follow in row id order; they and the greater keys are sought separately because
        // SQLite does not seek on the second part of a row value comparison.
        std::optional<Failure> failure;
        if (anchor->key.isNull()) {
            failure = select(NullKeyAfterId, {anchor->id}, limit, rows);
            if (!failure && rows.rows() < limit)
                failure = select(KeysFromEmpty, {}, limit - rows.rows(), rows);
        } else {
            failure = select(SameKeyAfterId, {anchor->key, anchor->id}, limit, rows);
            // A walk through a group of equal keys (the lines of one order list) mostly stops where the
            // group ends: read only a few records past it.
            const int pastGroup = rows.isEmpty() ? limit : std::min(limit - rows.rows(), 16);
            if (!failure && rows.rows() < limit)
                failure = select(GreaterKey, {anchor->key}, pastGroup, rows, rows.isEmpty() ? Sought : Past);
        }
        return failure;
    }

    // Rows before anchor (from the last record without one), returned in walk order.
    std::optional<Failure> fetchBackward(const Anchor* anchor, RowBlock& rows) {
        std::optional<Failure> failure;
        if (!indexed()) {
            failure = anchor ? select(BeforeId, {anchor->id}, BlockSize, rows) : select(LastById, {}, BlockSize, rows);
        } else if (!anchor) {
            failure = select(LastByKey, {}, BlockSize, rows);
        } else if (anchor->key.isNull()) {
            failure = select(NullKeyBeforeId, {anchor->id}, BlockSize, rows);
        } else {
            failure = select(SameKeyBeforeId, {anchor->key, anchor->id}, BlockSize, rows);
            if (!failure && rows.rows() < BlockSize)
                failure = select(LesserKey, {anchor->key}, BlockSize - rows.rows(), rows);
            if (!failure && rows.rows() < BlockSize)
                failure = select(NullKeysLast, {}, BlockSize - rows.rows(), rows);
        }
        rows.reverse();
        return failure;
    }

    // The spare block, emptied for a read.
    RowBlock& freshSpare() {
        spare.reset(int(fields.size()));
        return spare;
    }

    bool blockValid() const {
        return file && blockLive && blockPos >= 0 && blockPos < block.rows() && blockGeneration == file->generation &&
               blockIndexed == indexed();
    }

    // The spare block, just read, becomes the block walked in, with the row at position current.
    void takeSpare(int position) {
        if (position == 0 && spare.rows() <= BlockSize)
            walkBlock = BlockSize; // a new start (a seek, a first record): a walk from here begins small
        std::swap(block, spare);
        spare.clear(); // the rows left behind hold their texts no longer
        blockPos = position;
        blockLive = true;
        blockGeneration = file->generation;
        blockIndexed = indexed();
        place = Place::At;
    }

    // Makes the first row of the spare block current, or, when it has none, stands at whenNone with no
    // current record.
    void landOnSpare(Place whenNone) {
        if (spare.isEmpty()) {
            place = whenNone;
            dropBlock();
        } else {
            takeSpare(0);
        }
    }

    // --- moves --------------------------------------------------------------------------------------
    enum Direction { Forward, Backward };
    enum Start { FromEnd, FromCurrent };

    // Moves to the first (Forward) or last (Backward) record in walk order, or one step on from the
    // current record, served from the block read ahead while it lasts.
    Status move(const QString& action, Direction direction, Start start) {
        if (Status reopened = openAgain(action); !reopened)
            return reopened;
        if (!pending.empty() || place == Place::New) {
            if (Status stored = storePending(); !stored)
                return stored;
        }
        if (start == FromCurrent && place != Place::At && place != Place::Gone)
            return fail(NoCurrentRecord, action, QStringLiteral("there is no current record"));
        noMatch = false;
        const int step = direction == Forward ? 1 : -1;
        const bool inBlock = start == FromCurrent && place == Place::At && blockValid() && blockPos + step >= 0 &&
                             blockPos + step < block.rows();
        if (inBlock) {
            blockPos += step;
        } else {
            if (std::optional<Failure> failure = resolveIndex())
                return fail(action, *failure);
            std::optional<Anchor> from;
            if (start == FromCurrent)
                from = anchor();
            const bool walkingOn = direction == Forward && start == FromCurrent;
            walkBlock = walkingOn ? std::min(walkBlock * 2, LongestBlock) : BlockSize;
            RowBlock& rows = freshSpare();
            if (std::optional<Failure> failure = direction == Forward
                                                     ? fetchForward(from ? &*from : nullptr, rows, walkBlock)
                                                     : fetchBackward(from ? &*from : nullptr, rows))
                return fail(action, *failure);
            if (rows.isEmpty()) {
                place = start == FromEnd ? Place::Empty : (direction == Forward ? Place::After : Place::Before);
                dropBlock();
            } else {
                takeSpare(direction == Forward ? 0 : rows.rows() - 1);
            }
        }
        Q_EMIT q->currentRecordChanged();
        return Status::success();
    }

    // The block can no longer be walked in; the row at blockPos stays, as what the cursor stands on.
    void dropBlock() { blockLive = false; }

    // --- storing ---------------------------------------------------------------------------------
    // A store or delete must reach only the record the cursor read. Its row id alone does not say so:
    // the engine gives the row id of a deleted last record to the next record added, which may be
    // another storekeeper's. The record must still hold the key of its table's unique index (a tool ID,
    // a format, a supplier) as read, or, in a table without one (order lines), every field as read.
    std::vector<int> identityFields() const {
        if (const Schema::TableSpec* tableSpec = Schema::table(recordSource); tableSpec && tableSpec->index.unique) {
            if (const int key = fieldPosition(tableSpec->index.field); key >= 0)
                return {key};
        }
        std::vector<int> all(size_t(fields.size()));
        for (int i = 0; i < fields.size(); ++i)
            all[size_t(i)] = i;
        return all;
    }
    // The identity fields and, for a store, the fields it writes: a field is written only where it still
    // holds what the cursor read, so that a figure another program stored meanwhile is never overwritten
    // by one computed from the earlier reading.
    std::vector<int> checkedFields(const std::vector<int>& written = {}) const {
        std::vector<int> checked = identityFields();
        for (const int field : written) {
            if (std::find(checked.begin(), checked.end(), field) == checked.end())
                checked.push_back(field);
        }
        return checked;
    }
    // The statement of a write, by a shape that tells what it writes and checks; prepared once for each.
    template <typename Sql>
    RowStatement* writeStatement(const std::string& shape, const Sql& sql, std::optional<Failure>& failure) {
        followConnection();
        return prepared(writes[shape], sql, failure);
    }
    static void addFields(std::string& shape, const std::vector<int>& fieldList) {
        for (const int field : fieldList)
            shape.append(reinterpret_cast<const char*>(&field), sizeof field);
    }
    // The UPDATE that writes the fields written where the record still holds what was read in the checked
    // ones.
    RowStatement* updateStatement(const std::vector<int>& written, const std::vector<int>& checked,
                                  std::optional<Failure>& failure) {
        std::string shape(1, 'U');
        addFields(shape, written);
        shape.push_back('|');
        addFields(shape, checked);
        return writeStatement(
            shape,
            [&] {
                QStringList assignments;
                for (const int field : written)
                    assignments.append(quoteIdentifier(fields.at(field)) + QStringLiteral(" = ?"));
                return QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                    .arg(quoteIdentifier(table), assignments.join(", "), sameRecord(checked));
            },
            failure);
    }
    QString sameRecord(const std::vector<int>& checked) const {
        QStringList conditions{QStringLiteral("rowid = ?")};
        for (const int field : checked)
            conditions.append(quoteIdentifier(fields.at(field)) + engine().sameAsValue());
        return conditions.join(QStringLiteral(" AND "));
    }
    void bindSameRecord(std::vector<QVariant>& values, const std::vector<int>& checked) const {
        values.push_back(currentId());
        for (const int field : checked)
            values.push_back(currentValue(field));
    }
    // The record's key as read, to name it in a message; empty in a table without a unique key.
    QString recordKey() const {
        const std::vector<int> identity = identityFields();
        if (identity.size() != 1 || identity.front() >= block.columns() || blockPos < 0 || blockPos >= block.rows())
            return QString();
        return currentValue(identity.front()).toString();
    }

    // The failure of a store or delete that found the record not as the cursor read it.
    Status recordNotAsRead(const QString& action, const QString& consequence) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE rowid = ?").arg(quoteIdentifier(table)));
        query.addBindValue(currentId());
        const bool stillThere = query.exec() && query.next();
        query.finish();
        if (!stillThere)
            return fail(RecordDeleted, action,
                        QStringLiteral("the record was deleted in the meantime; %1").arg(consequence));
        return fail(
            RecordChanged, action,
            QStringLiteral("the record was changed or replaced by another window or program since it was read; %1, "
                           "and the record the file holds was left as it is")
                .arg(consequence));
    }

    // Other cursors of this process that stand on the record just changed hold what it held before;
    // what they read must follow the change, or their own next store would be refused as if another
    // program had changed the record. A field another cursor holds an edit of keeps what that cursor
    // read: the edit was typed against the old value and must not overwrite this change unseen.
    void followStoredEdit(int field, const QVariant& value) {
        const qint64 id = currentId();
        for (DatabaseCursor* cursor : file->cursors) {
            // Every cursor on a database is a table cursor.
            auto* other = static_cast<TableCursor*>(cursor);
            Impl& o = *other->d;
            if (other != q && o.place == Place::At && o.currentId() == id &&
                o.table.compare(table, Qt::CaseInsensitive) == 0 && field < o.block.columns() &&
                o.pending.count(field) == 0)
                o.block.value(o.blockPos, field) = value;
        }
    }

    std::optional<Failure> convert(int field, const QString& text, QVariant& value) const {
        if (kinds.at(field) == Schema::FieldKind::Number) {
            if (text.trimmed().isEmpty()) {
                value = QVariant();
                return std::nullopt;
            }
            const std::optional<double> number = NumberText::toNumber(text);
            if (!number)
                return Failure{
                    FieldNotNumeric,
                    QStringLiteral("the field %1 must hold a number, not \"%2\"").arg(fields.at(field), text)};
            value = *number;
            return std::nullopt;
        }
        // Refused before anything is written, naming the field and the record.
        if (const QString unkept = engine().unkeptText(text); !unkept.isEmpty()) {
            QString record = place == Place::New ? QString() : recordKey();
            const std::vector<int> identity = identityFields();
            if (place == Place::New && identity.size() == 1) {
                for (const auto& [edited, typed] : pending) {
                    if (edited == identity.front() && edited != field)
                        record = typed;
                }
            }
            const QString which = record.isEmpty() ? (place == Place::New ? QStringLiteral("the new record")
                                                                          : QStringLiteral("the record"))
                                                   : QStringLiteral("the record \"%1\"").arg(record);
            return Failure{TextNotKept, QStringLiteral("the field %1 of %2 holds %3; nothing was stored")
                                            .arg(fields.at(field), which, unkept)};
        }
        value = text.isEmpty() ? QVariant() : QVariant(text);
        return std::nullopt;
    }

    QStringList pendingFieldNames() const {
        QStringList names;
        for (const auto& edit : pending)
            names.append(fields.at(edit.first));
        return names;
    }

    // Leaves a new record that was never stored; there is no current record until the next move.
    void discardNew() {
        pending.clear();
        // The record before the new one stands in the block at blockPos still.
        place = beforeNew ? Place::Gone : Place::Before;
        beforeNew = false;
        dropBlock();
    }

    // --- the write observer ------------------------------------------------------------------------
    QStringList textsOf(const QVector<QVariant>& values) const {
        QStringList texts;
        texts.reserve(fields.size());
        for (int i = 0; i < fields.size(); ++i)
            texts.append(i < values.size() ? shownText(kinds.at(i), values.at(i)) : QString());
        return texts;
    }

    // One write the observer is told of: begun before it, finished after it; leaving the scope unfinished
    // tells the observer the write did not take place.
    class ObservedWrite {
    public:
        explicit ObservedWrite(Impl& cursor) : m_cursor(cursor) {}
        ~ObservedWrite() {
            if (!m_active)
                return;
            m_cursor.observer->notWritten();
            m_cursor.observedWrite = false;
        }
        std::optional<Failure> begin(WriteObserver::Write write, const std::vector<int>& written) {
            if (!m_cursor.observer)
                return std::nullopt;
            QStringList names;
            for (const int field : written)
                names.append(m_cursor.fields.at(field));
            m_cursor.observedWrite = true;
            const Result<bool> observed = m_cursor.observer->aboutToWrite(write, names);
            m_cursor.observedWrite = observed && *observed;
            if (!observed)
                return Failure{observed.code() ? observed.code() : GeneralError, observed.error()};
            m_active = *observed;
            m_write = write;
            return std::nullopt;
        }
        bool active() const { return m_active; }
        std::optional<Failure> finish(const QVector<QVariant>& before, const QVector<QVariant>& after) {
            if (!m_active)
                return std::nullopt;
            const Status done = m_cursor.observer->written(m_write, m_cursor.fields, m_cursor.textsOf(before),
                                                           m_cursor.textsOf(after));
            m_active = false;
            m_cursor.observedWrite = false;
            if (!done)
                return Failure{done.code() ? done.code() : GeneralError, done.error()};
            return std::nullopt;
        }
        // The write found nothing to change: the observer takes back what it began, before the cursor
        // looks at the record again.
        void abandon() {
            if (!m_active)
                return;
            m_active = false;
            m_cursor.observer->notWritten();
            m_cursor.observedWrite = false;
        }

    private:
        Impl& m_cursor;
        bool m_active = false;
        WriteObserver::Write m_write = WriteObserver::Write::Store;
    };

    // Stores pending edits or the pending new record. Edits that cannot be stored because there is no
    // record for them are dropped (the failure says so); edits the engine refused stay pending.
    // A new record nothing was set in is stored only when asked for explicitly.
    Status storePending(bool storeUntouchedNew = false) {
        if (place == Place::New) {
            if (pending.empty() && !storeUntouchedNew) {
                discardNew();
                return Status::success();
            }
            return storeNew();
        }
        if (pending.empty())
            return Status::success();
        if (place != Place::At) {
            const QStringList names = pendingFieldNames();
            pending.clear();
            Q_EMIT q->currentRecordChanged();
            return fail(NoCurrentRecord, QStringLiteral("store the edits of %1").arg(names.join(QStringLiteral(", "))),
                        QStringLiteral("there is no current record"));
        }
        std::vector<QVariant> values;
        std::vector<int> written;
        for (const auto& [field, text] : pending) {
            QVariant value;
            if (std::optional<Failure> failure = convert(field, text, value))
                return fail(QStringLiteral("store the record"), *failure);
            values.push_back(value);
            written.push_back(field);
        }
        const std::vector<int> checked = checkedFields(written);
        ObservedWrite observed(*this);
        if (std::optional<Failure> failure = observed.begin(WriteObserver::Write::Store, written))
            return fail(QStringLiteral("store the record"), *failure);
        std::optional<Failure> refused;
        RowStatement* update = updateStatement(written, checked, refused);
        if (!update)
            return fail(QStringLiteral("store the record"), *refused);
        std::vector<QVariant> bound = values;
        bindSameRecord(bound, checked);
        int affected = 0;
        QSqlError error;
        if (!update->write(bound.data(), int(bound.size()), affected, nullptr, error))
            return fail(QStringLiteral("store the record"), engineFailure(error));
        const bool wasValid = blockValid();
        ++file->generation;
        if (affected == 0) {
            observed.abandon();
            return storeRefused(written);
        }
        if (observed.active()) {
            const QVector<QVariant> before = block.rowValues(blockPos);
            QVector<QVariant> after = before;
            for (size_t i = 0; i < written.size(); ++i)
                after[written[i]] = values.at(i);
            if (std::optional<Failure> failure = observed.finish(before, after))
                return fail(QStringLiteral("store the record"), *failure);
        }
        bool keyChanged = false;
        size_t position = 0;
        for (const auto& edit : pending) {
            keyChanged = keyChanged || edit.first == keyColumn;
            block.value(blockPos, edit.first) = values.at(position);
            followStoredEdit(edit.first, values.at(position));
            ++position;
        }
        pending.clear();
        // The block read ahead stays good unless the change moved the record in the walk's order.
        if (wasValid && !(keyChanged && indexed()))
            blockGeneration = file->generation;
        else
            dropBlock();
        return Status::success();
    }

    // A store that found the record not as read. When it is still the record read (its key unchanged)
    // another program changed a field the store writes: the cursor shows what the file holds now, so that
    // the storekeeper sees the other program's figures before typing again. Otherwise the record is gone
    // or replaced and there is no current record until the next move.
    Status storeRefused(const std::vector<int>& written) {
        const QStringList names = pendingFieldNames();
        pending.clear();
        dropBlock();
        const QString key = recordKey();
        const QString action =
            key.isEmpty() ? QStringLiteral("store the record") : QStringLiteral("store the record \"%1\"").arg(key);
        RowBlock& rows = freshSpare();
        const bool reread = !select(ById, {currentId()}, 1, rows) && rows.rows() == 1;
        bool sameIdentity = reread;
        for (const int field : identityFields())
            sameIdentity = sameIdentity && rows.value(0, field) == currentValue(field);
        if (!sameIdentity) {
            place = Place::Gone;
            Q_EMIT q->currentRecordChanged();
            return recordNotAsRead(action, QStringLiteral("the edits of %1 were not stored").arg(names.join(", ")));
        }
        QStringList changed;
        for (const int field : written) {
            if (rows.value(0, field) != currentValue(field))
                changed.append(fields.at(field));
        }
        landOnSpare(Place::Gone);
        Q_EMIT q->currentRecordChanged();
        return fail(RecordChanged, action,
                    QStringLiteral("another program changed %1 since it was read; the edits of %2 were not stored, "
                                   "and the record now shows what the file holds")
                        .arg(changed.join(", "), names.join(", ")));
    }

    Status storeNew() {
        std::vector<QVariant> values;
        std::vector<int> written;
        for (const auto& [field, text] : pending) {
            QVariant value;
            if (std::optional<Failure> failure = convert(field, text, value))
                return fail(QStringLiteral("store the new record"), *failure);
            values.push_back(value);
            written.push_back(field);
        }
        ObservedWrite observed(*this);
        if (std::optional<Failure> failure = observed.begin(WriteObserver::Write::Add, written))
            return fail(QStringLiteral("store the new record"), *failure);
        std::string shape(1, 'I');
        addFields(shape, written);
        std::optional<Failure> refused;
        RowStatement* insert = writeStatement(
            shape,
            [&] {
                if (written.empty())
                    return Engine::returning(
                        QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdentifier(table)),
                        QStringLiteral("rowid"));
                QStringList names;
                QStringList marks;
                for (const int field : written) {
                    names.append(quoteIdentifier(fields.at(field)));
                    marks.append(QStringLiteral("?"));
                }
                return Engine::returning(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                             .arg(quoteIdentifier(table), names.join(", "), marks.join(", ")),
                                         QStringLiteral("rowid"));
            },
            refused);
        if (!insert)
            return fail(QStringLiteral("store the new record"), *refused);
        int affected = 0;
        QVariant rowid;
        QSqlError error;
        if (!insert->write(values.data(), int(values.size()), affected, &rowid, error))
            return fail(QStringLiteral("store the new record"), engineFailure(error));
        ++file->generation;
        RowBlock& row = freshSpare();
        row.append(rowid.toLongLong());
        for (size_t i = 0; i < written.size(); ++i)
            row.value(0, written[i]) = values[i];
        if (std::optional<Failure> failure = observed.finish(QVector<QVariant>(fields.size()), row.rowValues(0)))
            return fail(QStringLiteral("store the new record"), *failure);
        pending.clear();
        beforeNew = false;
        takeSpare(0);
        return Status::success();
    }

    // --- fields of the current record ------------------------------------------------------------
    QVariant valueAt(int position) const {
        if (position < 0)
            return QVariant();
        if (auto edit = pending.find(position); edit != pending.end()) {
            QVariant converted;
            if (convert(position, edit->second, converted))
                return edit->second; // not a number: the text as typed
            return converted;
        }
        if (place != Place::At)
            return QVariant();
        return currentValue(position);
    }
    // How a bound field shows a stored value: a number as its plain decimal text, an empty field as empty text.
    QString textAt(int position) const {
        if (position < 0)
            return QString();
        if (auto edit = pending.find(position); edit != pending.end())
            return edit->second;
        if (place != Place::At)
            return QString();
        // A text read and not yet asked for as a value is made straight from its bytes.
        if (QString text; block.textOf(blockPos, position, text))
            return text;
        return shownText(kinds.at(position), currentValue(position));
    }
    void setTextAt(int position, const QString& field, const QString& text) {
        if (position < 0) {
            qWarning("Table %s has no field %s", qPrintable(recordSource), qPrintable(field));
            return;
        }
        if (text == textAt(position))
            return;
        pending[position] = text;
    }

    void detach() {
        forgetStatements();
        if (file)
            file->cursors.erase(q);
        file.reset();
        db = QSqlDatabase();
        dropBlock();
        blockPos = -1;
        block.clear();
        spare.clear();
        pending.clear();
        beforeNew = false;
        place = Place::Closed;
        noMatch = false;
    }
};

TableCursor::TableCursor(const QString& recordSource, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>(this, recordSource)) {}

TableCursor::~TableCursor() {
    if (d->place != Place::Closed) {
        if (Status stored = d->storePending(); !stored) {
            bool stillReports = true;
            raiseDataError(stored, &stillReports);
            if (stillReports)
                qWarning("%s", qPrintable(stored.error()));
        }
    }
    const QSignalBlocker quiet(this);
    d->detach();
}

const QString& TableCursor::recordSource() const {
    return d->recordSource;
}

void TableCursor::setDatabaseName(const QString& path) {
    d->databaseName = path;
}

const QString& TableCursor::databaseName() const {
    return d->databaseName;
}

Status TableCursor::refresh() {
    if (d->place != Place::Closed) {
        if (Status stored = d->storePending(); !stored)
            return stored;
    }
    const DatabaseCheck check =
        Schema::table(d->recordSource) ? DatabaseCheck::StoresSchema : DatabaseCheck::AnySqlite;
    Result<std::shared_ptr<OpenDatabases::OpenDatabase>> opened = OpenDatabases::open(d->databaseName, check);
    if (!opened) {
        d->detach();
        d->reopenable = true;
        Q_EMIT currentRecordChanged();
        d->lastErrorNumber = CannotOpen;
        d->lastErrorText = opened.error();
        return opened.status();
    }
    if (d->file != *opened) {
        d->detach();
        d->file = *opened;
        d->db = d->file->database();
        d->file->cursors.insert(this);
    }
    d->indexName.clear();
    d->keyColumn = -1;
    d->indexResolved = false;
    d->noMatch = false;
    d->pending.clear();
    d->beforeNew = false;
    d->dropBlock();
    d->forgetStatements(); // the table may have changed shape
    if (std::optional<Failure> failure = d->readLayout()) {
        const Status status = d->fail(QStringLiteral("open the table"), *failure);
        d->detach();
        d->reopenable = true;
        Q_EMIT currentRecordChanged();
        return status;
    }
    d->place = Place::Before;
    d->reopenable = false;
    d->resolveIndex();
    RowBlock& rows = d->freshSpare();
    if (std::optional<Failure> failure = d->fetchForward(nullptr, rows)) {
        const Status status = d->fail(QStringLiteral("open the table"), *failure);
        d->detach();
        d->reopenable = true;
        Q_EMIT currentRecordChanged();
        return status;
    }
    if (rows.isEmpty())
        d->place = Place::Empty;
    else
        d->takeSpare(0);
    Q_EMIT currentRecordChanged();
    return Status::success();
}

Status TableCursor::close() {
    if (d->place == Place::Closed)
        return Status::success();
    if (Status stored = d->storePending(); !stored)
        return stored;
    d->detach();
    d->reopenable = false;
    Q_EMIT currentRecordChanged();
    return Status::success();
}

bool TableCursor::isOpen() const {
    return d->place != Place::Closed;
}

void TableCursor::setIndex(const QString& indexName) {
    if (d->indexName == indexName)
        return;
    d->indexName = indexName;
    d->keyColumn = -1;
    d->indexResolved = false;
    if (d->place != Place::Closed)
        d->resolveIndex(); // an unknown index is reported by the next seek or move
    d->dropBlock();
}

const QString& TableCursor::index() const {
    return d->indexName;
}

Status TableCursor::seek(const QString& key) {
    // The action is named only when the seek fails.
    const auto action = [&] { return QStringLiteral("seek \"%1\"").arg(key); };
    if (Status reopened = d->openAgain(action()); !reopened)
        return reopened;
    if (!d->pending.empty() || d->place == Place::New) {
        if (Status stored = d->storePending(); !stored)
            return stored;
    }
    if (d->indexName.isEmpty())
        return d->fail(NoCurrentIndex, action(), QStringLiteral("no index is chosen"));
    if (std::optional<Failure> failure = d->resolveIndex())
        return d->fail(action(), *failure);
    RowBlock& rows = d->freshSpare();
    if (std::optional<Failure> failure = d->select(Seek, {key}, BlockSize, rows))
        return d->fail(action(), *failure);
    d->noMatch = rows.isEmpty();
    d->landOnSpare(Place::NoMatch);
    Q_EMIT currentRecordChanged();
    return Status::success();
}

bool TableCursor::noMatch() const {
    return d->noMatch;
}

Status TableCursor::moveFirst() {
    return d->move(QStringLiteral("move to the first record"), Impl::Forward, Impl::FromEnd);
}

Status TableCursor::moveLast() {
    return d->move(QStringLiteral("move to the last record"), Impl::Backward, Impl::FromEnd);
}

Status TableCursor::moveNext() {
    // Before the first record the next one is the first.
    if (d->place == Place::Before)
        return moveFirst();
    return d->move(QStringLiteral("move to the next record"), Impl::Forward, Impl::FromCurrent);
}

Status TableCursor::movePrevious() {
    // After the last record the previous one is the last.
    if (d->place == Place::After)
        return moveLast();
    return d->move(QStringLiteral("move to the previous record"), Impl::Backward, Impl::FromCurrent);
}

bool TableCursor::eof() const {
    switch (d->place) {
    case Place::Closed:
    case Place::After:
    case Place::Empty:
    case Place::NoMatch:
        return true;
    default:
        return false;
    }
}

bool TableCursor::bof() const {
    return d->place == Place::Closed || d->place == Place::Before || d->place == Place::Empty;
}

bool TableCursor::hasCurrentRecord() const {
    return d->place == Place::At || d->place == Place::New;
}

bool TableCursor::isNewRecord() const {
    return d->place == Place::New;
}

Status TableCursor::addNew() {
    const QString action = QStringLiteral("add a new record");
    if (Status reopened = d->openAgain(action); !reopened)
        return reopened;
    if (Status stored = d->storePending(); !stored)
        return stored;
    // The record the cursor stood on stays in the block, for a new record dropped unstored.
    d->beforeNew = (d->place == Place::At || d->place == Place::Gone) && d->blockPos >= 0 &&
                   d->blockPos < d->block.rows();
    d->place = Place::New;
    Q_EMIT currentRecordChanged();
    return Status::success();
}

Status TableCursor::saveCurrentRecord() {
    if (d->place == Place::Closed && d->pending.empty())
        return d->notOpen(QStringLiteral("save the current record"));
    const bool hadEdits = d->place == Place::New || !d->pending.empty();
    if (Status stored = d->storePending(true); !stored)
        return stored;
    if (hadEdits)
        Q_EMIT currentRecordChanged(); // number fields show their stored form
    return Status::success();
}

Status TableCursor::deleteCurrent() {
    const QString action = QStringLiteral("delete the current record");
    if (Status reopened = d->openAgain(action); !reopened)
        return reopened;
    if (d->place == Place::New) {
        // Deleting a new record that was never stored drops it.
        d->discardNew();
        Q_EMIT currentRecordChanged();
        return Status::success();
    }
    if (d->place != Place::At)
        return d->fail(NoCurrentRecord, action, QStringLiteral("there is no current record"));
    d->pending.clear(); // edits of a record being deleted go with it
    // A record deleted takes every field with it.
    std::vector<int> everyField;
    for (int field = 0; field < d->fields.size(); ++field)
        everyField.push_back(field);
    Impl::ObservedWrite observed(*d);
    if (std::optional<Failure> failure = observed.begin(WriteObserver::Write::Delete, everyField))
        return d->fail(action, *failure);
    std::optional<Failure> refused;
    const std::vector<int> identity = d->identityFields();
    std::string shape(1, 'D');
    Impl::addFields(shape, identity);
    RowStatement* remove = d->writeStatement(
        shape,
        [&] { return QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoteIdentifier(d->table), d->sameRecord(identity)); },
        refused);
    if (!remove)
        return d->fail(action, *refused);
    std::vector<QVariant> bound;
    d->bindSameRecord(bound, identity);
    int affected = 0;
    QSqlError error;
    if (!remove->write(bound.data(), int(bound.size()), affected, nullptr, error))
        return d->fail(action, d->engineFailure(error));
    if (affected > 0) {
        if (std::optional<Failure> failure =
                observed.finish(d->block.rowValues(d->blockPos), QVector<QVariant>(d->fields.size())))
            return d->fail(action, *failure);
    }
    observed.abandon();
    ++d->file->generation;
    d->place = Place::Gone;
    d->dropBlock();
    Q_EMIT currentRecordChanged();
    if (affected == 0)
        return d->recordNotAsRead(action, QStringLiteral("nothing was deleted"));
    return Status::success();
}

qint64 TableCursor::recordId() const {
    return d->place == Place::At ? d->currentId() : 0;
}

Result<bool> TableCursor::moveToRecord(qint64 recordId) {
    // The action is named only when the move fails.
    const auto action = [&] { return QStringLiteral("move to record %1").arg(recordId); };
    if (Status reopened = d->openAgain(action()); !reopened)
        return reopened;
    if (Status stored = d->storePending(); !stored)
        return stored;
    if (std::optional<Failure> failure = d->resolveIndex())
        return d->fail(action(), *failure);
    RowBlock& rows = d->freshSpare();
    if (std::optional<Failure> failure = d->select(ById, {recordId}, 1, rows))
        return d->fail(action(), *failure);
    d->noMatch = false;
    d->landOnSpare(Place::After);
    Q_EMIT currentRecordChanged();
    return d->place == Place::At;
}

void TableCursor::dropStatements() {
    // Each is let go of in place, as a caller may still hold it, and prepared again at its next use.
    d->releaseStatements();
}

void TableCursor::followRollback() {
    if (d->place == Place::Closed || d->observedWrite)
        return;
    d->pending.clear();
    if (d->place == Place::New)
        d->discardNew();
    d->dropBlock();
    if (d->place == Place::At || d->place == Place::Gone) {
        RowBlock& rows = d->freshSpare();
        if (d->select(ById, {d->currentId()}, 1, rows))
            rows.clear(); // a record that cannot be read again is shown as gone
        d->landOnSpare(Place::Gone);
    }
    Q_EMIT currentRecordChanged();
}

QVariant TableCursor::value(const QString& field) const {
    return d->valueAt(d->fieldPosition(field));
}

QVariant TableCursor::value(const char* field) const {
    return d->valueAt(d->fieldPosition(field));
}

void TableCursor::setWriteObserver(std::shared_ptr<WriteObserver> observer) {
    d->observer = std::move(observer);
}

QString TableCursor::text(const QString& field) const {
    return d->textAt(d->fieldPosition(field));
}

QString TableCursor::text(const char* field) const {
    return d->textAt(d->fieldPosition(field));
}

Result<QList<QStringList>> TableCursor::readColumns(const QStringList& fields) {
    const QString action = QStringLiteral("read every record");
    if (Status reopened = d->openAgain(action); !reopened)
        return reopened;
    if (Status stored = d->storePending(); !stored)
        return stored;
    QStringList columns;
    QVector<Schema::FieldKind> kinds;
    if (std::optional<Failure> failure = d->columnsOf(fields, columns, kinds))
        return d->fail(action, *failure);
    QSqlQuery query(d->db);
    query.setForwardOnly(true);
    const QString select = QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                               .arg(columns.join(QStringLiteral(", ")), quoteIdentifier(d->table));
    if (!query.exec(select))
        return d->fail(action, d->engineFailure(query.lastError()));
    QList<QStringList> columnValues(kinds.size());
    while (query.next()) {
        for (int column = 0; column < kinds.size(); ++column)
            columnValues[column].append(shownText(kinds.at(column), query.value(column)));
    }
    // A read that stopped early is an error, not a shorter list.
    const QSqlError error = query.lastError();
    // A finished query keeps no read transaction open on the shared connection.
    query.finish();
    if (error.isValid())
        return d->fail(action, d->engineFailure(error));
    return columnValues;
}

Result<QList<TableCursor::RecordTexts>> TableCursor::readMatching(const QString& indexName, const QString& key,
                                                                  const QStringList& fields) {
    QList<RecordTexts> records;
    if (Status read = readMatching(indexName, key, fields,
                                   [&](qint64 id, QStringList& texts) { records.append(RecordTexts{id, texts}); });
        !read)
        return read;
    return records;
}

Status TableCursor::readMatching(const QString& indexName, const QString& key, const QStringList& fields,
                                 const std::function<void(qint64, QStringList&)>& take) {
    // The action is named only when the read fails.
    const auto action = [&] { return QStringLiteral("read the records of \"%1\"").arg(key); };
    if (Status reopened = d->openAgain(action()); !reopened)
        return reopened;
    if (!d->pending.empty() || d->place == Place::New) {
        if (Status stored = d->storePending(); !stored)
            return stored;
    }
    d->followConnection();
    const bool locking = d->file->transactionDepth > 0;
    Impl::MatchingRead* read = nullptr;
    for (const std::unique_ptr<Impl::MatchingRead>& known : d->matchingReads) {
        if (known->locking == locking && known->index == indexName && known->fields == fields) {
            read = known.get();
            break;
        }
    }
    if (!read) {
        int keyPosition = -1;
        if (std::optional<Failure> unknown = d->keyColumnOf(indexName, keyPosition))
            return d->fail(action(), *unknown);
        const QString keyColumn = quoteIdentifier(d->fields.at(keyPosition));
        QStringList columns{QStringLiteral("rowid")};
        QVector<Schema::FieldKind> kinds;
        if (std::optional<Failure> failure = d->columnsOf(fields, columns, kinds))
            return d->fail(action(), *failure);
        auto made = std::make_unique<Impl::MatchingRead>();
        made->index = indexName;
        made->fields = fields;
        made->locking = locking;
        made->kinds = kinds;
        made->sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4 ORDER BY %5%6")
                        .arg(columns.join(QStringLiteral(", ")), quoteIdentifier(d->table),
                             d->engine().caseBlind(keyColumn), d->engine().caseBlindValue(),
                             d->engine().keyOrder(keyColumn, false), locking ? d->engine().lockForWrite() : QString());
        read = made.get();
        d->matchingReads.push_back(std::move(made));
    }
    if (!read->statement.isPrepared()) {
        QSqlError refused;
        if (!read->statement.prepare(d->db, read->sql, refused))
            return d->fail(action(), d->engineFailure(refused));
    }
    RowBlock& rows = d->matchingRows;
    rows.reset(int(read->kinds.size()));
    const QVariant bound(key);
    QSqlError error;
    if (!read->statement.readRows(&bound, 1, rows, error))
        return d->fail(action(), d->engineFailure(error));
    const int columns = rows.columns();
    QStringList texts(columns);
    for (int row = 0; row < rows.rows(); ++row) {
        for (int column = 0; column < columns; ++column)
            texts[column] = shownText(read->kinds.at(column), rows.value(row, column));
        take(rows.id(row), texts);
    }
    rows.clear(); // the texts hold what they show; the values need not stay
    return Status::success();
}

void TableCursor::setText(const QString& field, const QString& text) {
    if (d->place == Place::Closed)
        return; // the failure to open was reported; there is nothing to store into
    d->setTextAt(d->fieldPosition(field), field, text);
}

void TableCursor::setText(const char* field, const QString& text) {
    if (d->place == Place::Closed)
        return;
    d->setTextAt(d->fieldPosition(field), QString::fromUtf8(field), text);
}

bool TableCursor::hasPendingEdits() const {
    return !d->pending.empty() || d->place == Place::New;
}

void TableCursor::raiseDataError(const Status& failure, bool* stillReports) {
    bool local = true;
    bool* flag = stillReports ? stillReports : &local;
    *flag = true;
    const int number = failure.code() != 0 ? failure.code() : GeneralError;
    Q_EMIT dataError(number, flag);
}

int TableCursor::lastErrorNumber() const {
    return d->lastErrorNumber;
}

} // namespace Marrowick
