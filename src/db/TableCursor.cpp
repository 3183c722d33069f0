#include "db/TableCursor.h"

#include "db/DatabaseFiles.h"
#include "engine/EngineErrors.h"
#include "db/NumberText.h"
#include "db/Schema.h"
#include "db/StockMoves.h"
#include "engine/Engine.h"
#include "engine/ServerLocation.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVector>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace Marrowick {

namespace {

// Rows read ahead by one query of a walk.
constexpr int BlockSize = 256;
// A walk that runs on past its block reads ever larger blocks, up to this many rows: fewer queries for a
// long walk, while a seek or a short walk reads no more than it needs.
constexpr int LongestBlock = 8192;

struct Row {
    qint64 rowid = 0;
    QVector<QVariant> values;
};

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

} // namespace

struct TableCursor::Impl {
    explicit Impl(TableCursor* owner, QString source) : q(owner), recordSource(std::move(source)) {}

    TableCursor* q;
    QString recordSource;
    QString databaseName;
    QString indexName;

    std::shared_ptr<DatabaseFiles::OpenFile> file;
    QSqlDatabase db;
    QString table; // the table's name as the file spells it
    QStringList fields;
    QVector<Schema::FieldKind> kinds;
    QString columnList; // rowid and every field, for SELECT
    QHash<QString, QSqlQuery> statements;
    QHash<QByteArray, QString> updateTexts; // UPDATE texts by the fields they write and check
    quint64 statementsEpoch = 0;

    Place place = Place::Closed;
    bool noMatch = false;
    Row current; // At; Gone: where the deleted record stood; New: the values so far (all empty)
    std::optional<Row> beforeNew;
    std::map<int, QString> pending; // field position -> text

    std::vector<Row> block; // rows in walk order around the current one
    int blockPos = -1;
    quint64 blockGeneration = 0;
    bool blockIndexed = false;
    int walkBlock = BlockSize; // rows the next block of a forward walk reads
    int keyColumn = -1;        // field position of the chosen index's field

    int lastErrorNumber = 0;
    QString lastErrorText;

    // Stores that change a tool's stock figures are recorded in the stock history as moves of this kind.
    QString historyKind;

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
        Failure failure{code != 0 ? code : GeneralError, error.text()};
        if (file) {
            if (const QString lost = DatabaseFiles::recoverConnection(*file, error); !lost.isEmpty())
                failure.problem += QStringLiteral("; ") + lost;
        }
        return failure;
    }
    const Engine& engine() const { return file ? *file->engine : Engine::file(); }
    Status notOpen(const QString& action) { return fail(CannotOpen, action, QStringLiteral("the table is not open")); }

    // --- layout ----------------------------------------------------------------------------------
    int fieldPosition(const QString& field) const {
        // Windows name fields as the schema spells them: an exact match is the quick common case.
        for (int i = 0; i < fields.size(); ++i) {
            if (fields.at(i) == field)
                return i;
        }
        for (int i = 0; i < fields.size(); ++i) {
            if (fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }

    std::optional<Failure> readLayout() {
        // A connection to a server left closed after it was lost (inside a transaction since ended) is
        // made again by the next reading.
        if (file && file->transactionDepth == 0 && !file->database().isOpen())
            (void)DatabaseFiles::reconnect(*file);
        const Result<Engine::Layout> layout = engine().layout(db, recordSource);
        if (!layout) {
            Failure failure{layout.code() ? layout.code() : GeneralError, layout.error()};
            // The reading failed for a reason the engine gave as text only: find out whether the server
            // went away, and connect again if so.
            if (file) {
                const QSqlError error(QString(), layout.error(), QSqlError::StatementError);
                if (const QString lost = DatabaseFiles::recoverConnection(*file, error); !lost.isEmpty())
                    failure.problem += QStringLiteral("; ") + lost;
            }
            return failure;
        }
        fields.clear();
        kinds.clear();
        const Schema::TableSpec* tableSpec = Schema::table(recordSource);
        for (const Engine::Column& column : layout->columns) {
            const QString& name = column.name;
            const QString& type = column.type;
            fields.append(name);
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
        return std::nullopt;
    }

    // The field of the chosen index.
    std::optional<Failure> resolveIndex() {
        keyColumn = -1;
        if (indexName.isEmpty())
            return std::nullopt;
        return keyColumnOf(indexName, keyColumn);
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

    // Makes the first of rows current, or, when there are none, stands at whenNone with no current record.
    void landOn(std::vector<Row> rows, Place whenNone) {
        if (rows.empty()) {
            place = whenNone;
            dropBlock();
        } else {
            setBlock(std::move(rows), 0);
        }
    }

    bool indexed() const { return keyColumn >= 0; }

    // --- reading ---------------------------------------------------------------------------------
    // The prepared statement for sql, kept for the next use; nullptr (and the failure) when the engine
    // refuses it.
    QSqlQuery* statement(const QString& sql, std::optional<Failure>& failure) {
        if (file && statementsEpoch != file->connectionEpoch) {
            // The connection was made again: what was prepared on the lost one is gone.
            statements.clear();
            statementsEpoch = file->connectionEpoch;
        }
        auto found = statements.find(sql);
        if (found == statements.end()) {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            if (!query.prepare(sql)) {
                failure = engineFailure(query.lastError());
                return nullptr;
            }
            found = statements.insert(sql, query);
        }
        return &found.value();
    }

    // Runs a SELECT of whole rows and reads all it gives; the query is finished so that no read
    // transaction stays open on the shared connection.
    // Reads Past the records sought (the records after a group of equal keys, read ahead) are not locked:
    // a booking on a server then holds only what it reads to change, not the next order list's lines.
    enum Reach { Sought, Past };
    std::optional<Failure> select(const QString& where, const QVariantList& values, int limit, std::vector<Row>& rows,
                                  Reach reach = Sought) {
        std::optional<Failure> failure;
        // Inside a booking on a server the records read are locked until it ends, so that what it computes
        // from them still holds when it writes.
        const bool locking = reach == Sought && file && file->transactionDepth > 0;
        QSqlQuery* prepared = statement(QStringLiteral("SELECT %1 FROM %2 %3 LIMIT ?%4")
                                            .arg(columnList, quoteIdentifier(table), where,
                                                 locking ? engine().lockForWrite() : QString()),
                                        failure);
        if (!prepared)
            return failure;
        QSqlQuery& query = *prepared;
        int position = 0;
        for (const QVariant& value : values)
            query.bindValue(position++, value);
        query.bindValue(position, limit);
        if (!query.exec()) {
            const Failure refused = engineFailure(query.lastError());
            query.finish();
            return refused;
        }
        const int columns = fields.size();
        rows.reserve(rows.size() + size_t(limit));
        while (query.next()) {
            Row row;
            row.rowid = query.value(0).toLongLong();
            row.values.resize(columns);
            for (int i = 0; i < columns; ++i)
                row.values[i] = query.value(i + 1);
            rows.push_back(std::move(row));
        }
        query.finish();
        return std::nullopt;
    }

    QString key() const { return quoteIdentifier(fields.at(keyColumn)); }

    // Rows after anchor (from the first record without one) in the walk's order.
    std::optional<Failure> fetchForward(const Row* anchor, std::vector<Row>& rows, int limit = BlockSize) {
        if (!indexed()) {
            if (!anchor)
                return select(QStringLiteral("ORDER BY rowid"), {}, limit, rows);
            return select(QStringLiteral("WHERE rowid > ? ORDER BY rowid"), {anchor->rowid}, limit, rows);
        }
        const QString k = key();
        const Engine& sql = engine();
        const QString blind = sql.caseBlind(k);
        const QString value = sql.caseBlindValue();
        const QString order = QStringLiteral(" ORDER BY ") + sql.keyOrder(k, false);
        if (!anchor)
            return select(order, {}, limit, rows);
        // Equal keys follow in row id order; they and the greater keys are sought separately because
        // SQLite does not seek on the second part of a row value comparison.
        const QVariant anchorKey = anchor->values.at(keyColumn);
        std::optional<Failure> failure;
        if (anchorKey.isNull()) {
            failure = select(QStringLiteral("WHERE %1 IS NULL AND rowid > ? ORDER BY rowid").arg(k), {anchor->rowid},
                             limit, rows);
            if (!failure && rows.size() < size_t(limit))
                failure = select(QStringLiteral("WHERE %1 >= ''").arg(blind) + order, {},
                                 limit - int(rows.size()), rows);
        } else {
            failure = select(QStringLiteral("WHERE %1 = %2 AND rowid > ?").arg(blind, value) + order,
                             {anchorKey, anchor->rowid}, limit, rows);
            // A walk through a group of equal keys (the lines of one order list) mostly stops where the
            // group ends: read only a few records past it.
            const int pastGroup = rows.empty() ? limit : std::min(limit - int(rows.size()), 16);
            if (!failure && rows.size() < size_t(limit))
                failure =
                    select(QStringLiteral("WHERE %1 > %2").arg(blind, value) + order, {anchorKey}, pastGroup, rows,
                           rows.empty() ? Sought : Past);
        }
        return failure;
    }

    // Rows before anchor (from the last record without one), returned in walk order.
    std::optional<Failure> fetchBackward(const Row* anchor, std::vector<Row>& rows) {
        std::optional<Failure> failure;
        if (!indexed()) {
            failure =
                anchor ? select(QStringLiteral("WHERE rowid < ? ORDER BY rowid DESC"), {anchor->rowid}, BlockSize, rows)
                       : select(QStringLiteral("ORDER BY rowid DESC"), {}, BlockSize, rows);
        } else {
            const QString k = key();
            const Engine& sql = engine();
            const QString blind = sql.caseBlind(k);
            const QString value = sql.caseBlindValue();
            const QString order = QStringLiteral(" ORDER BY ") + sql.keyOrder(k, true);
            if (!anchor) {
                failure = select(order, {}, BlockSize, rows);
            } else if (const QVariant anchorKey = anchor->values.at(keyColumn); anchorKey.isNull()) {
                failure = select(QStringLiteral("WHERE %1 IS NULL AND rowid < ? ORDER BY rowid DESC").arg(k),
                                 {anchor->rowid}, BlockSize, rows);
            } else {
                failure = select(QStringLiteral("WHERE %1 = %2 AND rowid < ?").arg(blind, value) + order,
                                 {anchorKey, anchor->rowid}, BlockSize, rows);
                if (!failure && rows.size() < size_t(BlockSize))
                    failure = select(QStringLiteral("WHERE %1 < %2").arg(blind, value) + order, {anchorKey},
                                     BlockSize - int(rows.size()), rows);
                if (!failure && rows.size() < size_t(BlockSize))
                    failure = select(QStringLiteral("WHERE %1 IS NULL ORDER BY rowid DESC").arg(k), {},
                                     BlockSize - int(rows.size()), rows);
            }
        }
        std::reverse(rows.begin(), rows.end());
        return failure;
    }

    bool blockValid() const {
        return file && !block.empty() && blockPos >= 0 && blockGeneration == file->generation &&
               blockIndexed == indexed();
    }

    void setBlock(std::vector<Row> rows, int position) {
        if (position == 0 && rows.size() <= size_t(BlockSize))
            walkBlock = BlockSize; // a new start (a seek, a first record): a walk from here begins small
        block = std::move(rows);
        blockPos = position;
        blockGeneration = file->generation;
        blockIndexed = indexed();
        current = block.at(size_t(position));
        place = Place::At;
    }

    // --- moves --------------------------------------------------------------------------------------
    enum Direction { Forward, Backward };
    enum Start { FromEnd, FromCurrent };

    // Moves to the first (Forward) or last (Backward) record in walk order, or one step on from the
    // current record, served from the block read ahead while it lasts.
    Status move(const QString& action, Direction direction, Start start) {
        if (place == Place::Closed)
            return notOpen(action);
        if (Status stored = storePending(); !stored)
            return stored;
        if (start == FromCurrent && place != Place::At && place != Place::Gone)
            return fail(NoCurrentRecord, action, QStringLiteral("there is no current record"));
        noMatch = false;
        const int step = direction == Forward ? 1 : -1;
        const bool inBlock = start == FromCurrent && place == Place::At && blockValid() && blockPos + step >= 0 &&
                             blockPos + step < int(block.size());
        if (inBlock) {
            blockPos += step;
            current = block.at(size_t(blockPos));
        } else {
            if (std::optional<Failure> failure = resolveIndex())
                return fail(action, *failure);
            std::vector<Row> rows;
            const Row* anchor = start == FromCurrent ? &current : nullptr;
            const bool walkingOn = direction == Forward && start == FromCurrent;
            walkBlock = walkingOn ? std::min(walkBlock * 2, LongestBlock) : BlockSize;
            if (std::optional<Failure> failure =
                    direction == Forward ? fetchForward(anchor, rows, walkBlock) : fetchBackward(anchor, rows))
                return fail(action, *failure);
            if (rows.empty()) {
                place = start == FromEnd ? Place::Empty : (direction == Forward ? Place::After : Place::Before);
                dropBlock();
            } else {
                const int position = direction == Forward ? 0 : int(rows.size()) - 1;
                setBlock(std::move(rows), position);
            }
        }
        Q_EMIT q->currentRecordChanged();
        return Status::success();
    }

    void dropBlock() {
        block.clear();
        blockPos = -1;
    }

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
    // The UPDATE that writes the fields written where the record still holds what was read in the checked
    // ones; built once for each such pair of field sets.
    const QString& updateText(const std::vector<int>& written, const std::vector<int>& checked) {
        QByteArray shape;
        for (const int field : written)
            shape.append(reinterpret_cast<const char*>(&field), sizeof field);
        shape.append('|');
        for (const int field : checked)
            shape.append(reinterpret_cast<const char*>(&field), sizeof field);
        auto found = updateTexts.find(shape);
        if (found == updateTexts.end()) {
            QStringList assignments;
            for (const int field : written)
                assignments.append(quoteIdentifier(fields.at(field)) + QStringLiteral(" = ?"));
            found = updateTexts.insert(shape, QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                                  .arg(quoteIdentifier(table), assignments.join(", "),
                                                       sameRecord(checked)));
        }
        return found.value();
    }
    QString sameRecord(const std::vector<int>& checked) const {
        QStringList conditions{QStringLiteral("rowid = ?")};
        for (const int field : checked)
            conditions.append(quoteIdentifier(fields.at(field)) + engine().sameAsValue());
        return conditions.join(QStringLiteral(" AND "));
    }
    void bindSameRecord(QSqlQuery& query, int position, const std::vector<int>& checked) const {
        query.bindValue(position++, current.rowid);
        for (const int field : checked)
            query.bindValue(position++, current.values.at(field));
    }
    // The record's key as read, to name it in a message; empty in a table without a unique key.
    QString recordKey() const {
        const std::vector<int> identity = identityFields();
        if (identity.size() != 1 || identity.front() >= current.values.size())
            return QString();
        return current.values.at(identity.front()).toString();
    }

    // The failure of a store or delete that found the record not as the cursor read it.
    Status recordNotAsRead(const QString& action, const QString& consequence) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE rowid = ?").arg(quoteIdentifier(table)));
        query.addBindValue(current.rowid);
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
        for (TableCursor* other : file->cursors) {
            Impl& o = *other->d;
            if (other != q && o.place == Place::At && o.current.rowid == current.rowid &&
                o.table.compare(table, Qt::CaseInsensitive) == 0 && field < o.current.values.size() &&
                o.pending.count(field) == 0)
                o.current.values[field] = value;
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
        if (beforeNew) {
            current = *beforeNew;
            place = Place::Gone;
        } else {
            place = Place::Before;
        }
        beforeNew.reset();
        dropBlock();
    }

    // --- stock history ----------------------------------------------------------------------------
    // Whether a write of these fields changes a tool's stock figures that this cursor records.
    bool recordsHistory(const std::vector<int>& written) const {
        if (historyKind.isEmpty() || table.compare(QLatin1String(Schema::Tools::Table), Qt::CaseInsensitive) != 0)
            return false;
        for (const int field : written) {
            const QString& name = fields.at(field);
            for (const char* figure : {Schema::Tools::Quantity, Schema::Tools::AllocatedQty, Schema::Tools::CostEach})
                if (name.compare(QLatin1String(figure), Qt::CaseInsensitive) == 0)
                    return true;
        }
        return false;
    }

    // The move that takes a tool from before to after (values in field order; empty before a new record).
    StockMove figuresMove(const QVector<QVariant>& before, const QVector<QVariant>& after) const {
        const auto textOf = [&](const QVector<QVariant>& values, const char* field) {
            const int position = fieldPosition(QString::fromLatin1(field));
            return position < 0 || position >= values.size() ? QString() : shownText(kinds.at(position), values.at(position));
        };
        namespace T = Schema::Tools;
        StockMove move;
        move.kind = historyKind;
        move.partRef = textOf(after.isEmpty() ? before : after, T::PartRef);
        move.quantityChange = StockMoves::change(textOf(before, T::Quantity), textOf(after, T::Quantity));
        move.allocatedChange = StockMoves::change(textOf(before, T::AllocatedQty), textOf(after, T::AllocatedQty));
        move.costBefore = StockMoves::figureValue(textOf(before, T::CostEach));
        move.costAfter = StockMoves::figureValue(textOf(after, T::CostEach));
        return move;
    }

    // A store of stock figures and its move are written together: in a transaction of their own, or in a
    // savepoint of the transaction already open on the file. Until finish() succeeds, leaving the scope
    // takes back whatever was written in it.
    class HistoryScope {
    public:
        explicit HistoryScope(Impl& cursor) : m_cursor(cursor) {}
        ~HistoryScope() {
            if (!m_open)
                return;
            QSqlQuery end(m_cursor.db);
            if (m_savepoint) {
                end.exec(QStringLiteral("ROLLBACK TO stock_figures"));
                end.exec(QStringLiteral("RELEASE stock_figures"));
            } else {
                end.exec(QStringLiteral("ROLLBACK"));
            }
        }
        std::optional<Failure> begin() {
            m_savepoint = m_cursor.file->transactionDepth > 0;
            // Inside a transaction on a server no savepoint is needed: a statement the server refuses ends
            // the whole transaction there, so a figure can never be stored without its move. That saves the
            // booking two round trips.
            if (m_savepoint && m_cursor.engine().onServer()) {
                if (Status history = StockMoves::ensure(m_cursor.db); !history)
                    return Failure{history.code() ? history.code() : GeneralError, history.error()};
                m_joined = true;
                return std::nullopt;
            }
            QSqlQuery start(m_cursor.db);
            const QStringList statements =
                m_savepoint ? QStringList{QStringLiteral("SAVEPOINT stock_figures")} : m_cursor.engine().beginWrite();
            for (const QString& statement : statements) {
                if (!start.exec(statement)) {
                    const Failure failure = m_cursor.engineFailure(start.lastError());
                    if (!m_savepoint)
                        start.exec(QStringLiteral("ROLLBACK"));
                    return failure;
                }
                m_open = true;
            }
            if (Status history = StockMoves::ensure(m_cursor.db); !history)
                return Failure{history.code() ? history.code() : GeneralError, history.error()};
            return std::nullopt;
        }
        std::optional<Failure> finish(const StockMove& move) {
            if (Result<qint64> recorded = StockMoves::record(m_cursor.db, move); !recorded) {
                if (m_joined)
                    m_cursor.file->rollbackOnly = true;
                return Failure{recorded.code() ? recorded.code() : GeneralError, recorded.error()};
            }
            if (m_joined)
                return std::nullopt;
            QSqlQuery end(m_cursor.db);
            if (!end.exec(m_savepoint ? QStringLiteral("RELEASE stock_figures") : QStringLiteral("COMMIT")))
                return m_cursor.engineFailure(end.lastError());
            m_open = false;
            return std::nullopt;
        }

    private:
        Impl& m_cursor;
        bool m_open = false;
        bool m_savepoint = false;
        bool m_joined = false; // part of the transaction open on a server, with no savepoint of its own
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
        QVariantList values;
        std::vector<int> written;
        for (const auto& [field, text] : pending) {
            QVariant value;
            if (std::optional<Failure> failure = convert(field, text, value))
                return fail(QStringLiteral("store the record"), *failure);
            values.append(value);
            written.push_back(field);
        }
        const std::vector<int> checked = checkedFields(written);
        std::optional<HistoryScope> history;
        if (recordsHistory(written)) {
            history.emplace(*this);
            if (std::optional<Failure> failure = history->begin())
                return fail(QStringLiteral("store the record"), *failure);
        }
        std::optional<Failure> refused;
        QSqlQuery* prepared = statement(updateText(written, checked), refused);
        if (!prepared)
            return fail(QStringLiteral("store the record"), *refused);
        QSqlQuery& update = *prepared;
        int position = 0;
        for (const QVariant& value : values)
            update.bindValue(position++, value);
        bindSameRecord(update, position, checked);
        const bool executed = update.exec();
        const int affected = executed ? update.numRowsAffected() : 0;
        const QSqlError error = update.lastError();
        update.finish();
        if (!executed)
            return fail(QStringLiteral("store the record"), engineFailure(error));
        const bool wasValid = blockValid();
        ++file->generation;
        if (affected == 0) {
            history.reset();
            return storeRefused(written);
        }
        if (history) {
            QVector<QVariant> after = current.values;
            for (size_t i = 0; i < written.size(); ++i)
                after[written[i]] = values.at(int(i));
            if (std::optional<Failure> failure = history->finish(figuresMove(current.values, after)))
                return fail(QStringLiteral("store the record"), *failure);
        }
        bool keyChanged = false;
        position = 0;
        for (const auto& edit : pending) {
            keyChanged = keyChanged || edit.first == keyColumn;
            current.values[edit.first] = values.at(position);
            followStoredEdit(edit.first, values.at(position));
            ++position;
        }
        pending.clear();
        // The block read ahead stays good unless the change moved the record in the walk's order.
        if (wasValid && !(keyChanged && indexed())) {
            block[size_t(blockPos)] = current;
            blockGeneration = file->generation;
        } else {
            dropBlock();
        }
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
        std::vector<Row> rows;
        const bool reread = !select(QStringLiteral("WHERE rowid = ?"), {current.rowid}, 1, rows) && rows.size() == 1;
        bool sameIdentity = reread;
        for (const int field : identityFields())
            sameIdentity = sameIdentity && rows.front().values.at(field) == current.values.at(field);
        if (!sameIdentity) {
            place = Place::Gone;
            Q_EMIT q->currentRecordChanged();
            return recordNotAsRead(action, QStringLiteral("the edits of %1 were not stored").arg(names.join(", ")));
        }
        QStringList changed;
        for (const int field : written) {
            if (rows.front().values.at(field) != current.values.at(field))
                changed.append(fields.at(field));
        }
        landOn(std::move(rows), Place::Gone);
        Q_EMIT q->currentRecordChanged();
        return fail(RecordChanged, action,
                    QStringLiteral("another program changed %1 since it was read; the edits of %2 were not stored, "
                                   "and the record now shows what the file holds")
                        .arg(changed.join(", "), names.join(", ")));
    }

    Status storeNew() {
        QStringList names;
        QStringList marks;
        QVariantList values;
        for (const auto& [field, text] : pending) {
            QVariant value;
            if (std::optional<Failure> failure = convert(field, text, value))
                return fail(QStringLiteral("store the new record"), *failure);
            names.append(quoteIdentifier(fields.at(field)));
            marks.append(QStringLiteral("?"));
            values.append(value);
        }
        std::vector<int> written;
        for (const auto& edit : pending)
            written.push_back(edit.first);
        std::optional<HistoryScope> history;
        if (recordsHistory(written)) {
            history.emplace(*this);
            if (std::optional<Failure> failure = history->begin())
                return fail(QStringLiteral("store the new record"), *failure);
        }
        std::optional<Failure> refused;
        QSqlQuery* prepared =
            statement(names.isEmpty()
                          ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING rowid").arg(quoteIdentifier(table))
                          : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING rowid")
                                .arg(quoteIdentifier(table), names.join(", "), marks.join(", ")),
                      refused);
        if (!prepared)
            return fail(QStringLiteral("store the new record"), *refused);
        QSqlQuery& insert = *prepared;
        for (int i = 0; i < values.size(); ++i)
            insert.bindValue(i, values.at(i));
        const bool executed = insert.exec() && insert.next();
        const QVariant rowid = executed ? insert.value(0) : QVariant();
        const QSqlError error = insert.lastError();
        insert.finish();
        if (!executed)
            return fail(QStringLiteral("store the new record"), engineFailure(error));
        ++file->generation;
        Row row;
        row.rowid = rowid.toLongLong();
        row.values.resize(fields.size());
        int position = 0;
        for (const auto& edit : pending)
            row.values[edit.first] = values.at(position++);
        if (history) {
            if (std::optional<Failure> failure = history->finish(figuresMove(QVector<QVariant>(fields.size()), row.values)))
                return fail(QStringLiteral("store the new record"), *failure);
        }
        pending.clear();
        beforeNew.reset();
        setBlock({row}, 0);
        return Status::success();
    }

    void detach() {
        statements.clear();
        updateTexts.clear();
        if (file)
            file->cursors.erase(q);
        file.reset();
        db = QSqlDatabase();
        dropBlock();
        pending.clear();
        beforeNew.reset();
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
    const StoresDatabase::Check check =
        Schema::table(d->recordSource) ? StoresDatabase::Check::StoresSchema : StoresDatabase::Check::AnySqlite;
    Result<std::shared_ptr<DatabaseFiles::OpenFile>> opened = DatabaseFiles::open(d->databaseName, check);
    if (!opened) {
        d->detach();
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
    d->noMatch = false;
    d->pending.clear();
    d->beforeNew.reset();
    d->dropBlock();
    d->statements.clear(); // the table may have changed shape
    d->updateTexts.clear();
    if (std::optional<Failure> failure = d->readLayout()) {
        const Status status = d->fail(QStringLiteral("open the table"), *failure);
        d->detach();
        Q_EMIT currentRecordChanged();
        return status;
    }
    d->place = Place::Before;
    std::vector<Row> rows;
    if (std::optional<Failure> failure = d->fetchForward(nullptr, rows)) {
        const Status status = d->fail(QStringLiteral("open the table"), *failure);
        d->detach();
        Q_EMIT currentRecordChanged();
        return status;
    }
    if (rows.empty())
        d->place = Place::Empty;
    else
        d->setBlock(std::move(rows), 0);
    Q_EMIT currentRecordChanged();
    return Status::success();
}

Status TableCursor::close() {
    if (d->place == Place::Closed)
        return Status::success();
    if (Status stored = d->storePending(); !stored)
        return stored;
    d->detach();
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
    if (d->place != Place::Closed)
        d->resolveIndex(); // an unknown index is reported by the next seek or move
    d->dropBlock();
}

const QString& TableCursor::index() const {
    return d->indexName;
}

Status TableCursor::seek(const QString& key) {
    const QString action = QStringLiteral("seek \"%1\"").arg(key);
    if (d->place == Place::Closed)
        return d->notOpen(action);
    if (Status stored = d->storePending(); !stored)
        return stored;
    if (d->indexName.isEmpty())
        return d->fail(NoCurrentIndex, action, QStringLiteral("no index is chosen"));
    if (std::optional<Failure> failure = d->resolveIndex())
        return d->fail(action, *failure);
    std::vector<Row> rows;
    const QString k = d->key();
    if (std::optional<Failure> failure =
            d->select(QStringLiteral("WHERE %1 = %2 ORDER BY %3")
                          .arg(d->engine().caseBlind(k), d->engine().caseBlindValue(), d->engine().keyOrder(k, false)),
                      {key},
                      BlockSize, rows))
        return d->fail(action, *failure);
    d->noMatch = rows.empty();
    d->landOn(std::move(rows), Place::NoMatch);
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
    if (d->place == Place::Closed)
        return d->notOpen(action);
    if (Status stored = d->storePending(); !stored)
        return stored;
    if (d->place == Place::At || d->place == Place::Gone)
        d->beforeNew = d->current;
    else
        d->beforeNew.reset();
    d->current = Row{};
    d->current.values.resize(d->fields.size());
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
    if (d->place == Place::Closed)
        return d->notOpen(action);
    if (d->place == Place::New) {
        // Deleting a new record that was never stored drops it.
        d->discardNew();
        Q_EMIT currentRecordChanged();
        return Status::success();
    }
    if (d->place != Place::At)
        return d->fail(NoCurrentRecord, action, QStringLiteral("there is no current record"));
    d->pending.clear(); // edits of a record being deleted go with it
    // A tool deleted takes its figures with it: the stock history records them going.
    std::vector<int> figures;
    for (int field = 0; field < d->fields.size(); ++field)
        figures.push_back(field);
    std::optional<Impl::HistoryScope> history;
    if (d->recordsHistory(figures)) {
        history.emplace(*d);
        if (std::optional<Failure> failure = history->begin())
            return d->fail(action, *failure);
    }
    std::optional<Failure> refused;
    QSqlQuery* prepared = d->statement(
        QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoteIdentifier(d->table), d->sameRecord(d->identityFields())),
        refused);
    if (!prepared)
        return d->fail(action, *refused);
    QSqlQuery& remove = *prepared;
    d->bindSameRecord(remove, 0, d->identityFields());
    const bool executed = remove.exec();
    const int affected = executed ? remove.numRowsAffected() : 0;
    const QSqlError error = remove.lastError();
    remove.finish();
    if (!executed)
        return d->fail(action, d->engineFailure(error));
    if (history && affected > 0) {
        StockMove move = d->figuresMove(d->current.values, QVector<QVariant>(d->fields.size()));
        move.note = QStringLiteral("tool deleted");
        if (std::optional<Failure> failure = history->finish(move))
            return d->fail(action, *failure);
    }
    history.reset();
    ++d->file->generation;
    d->place = Place::Gone;
    d->dropBlock();
    Q_EMIT currentRecordChanged();
    if (affected == 0)
        return d->recordNotAsRead(action, QStringLiteral("nothing was deleted"));
    return Status::success();
}

qint64 TableCursor::recordId() const {
    return d->place == Place::At ? d->current.rowid : 0;
}

Result<bool> TableCursor::moveToRecord(qint64 recordId) {
    const QString action = QStringLiteral("move to record %1").arg(recordId);
    if (d->place == Place::Closed)
        return d->notOpen(action);
    if (Status stored = d->storePending(); !stored)
        return stored;
    if (std::optional<Failure> failure = d->resolveIndex())
        return d->fail(action, *failure);
    std::vector<Row> rows;
    if (std::optional<Failure> failure = d->select(QStringLiteral("WHERE rowid = ?"), {recordId}, 1, rows))
        return d->fail(action, *failure);
    d->noMatch = false;
    d->landOn(std::move(rows), Place::After);
    Q_EMIT currentRecordChanged();
    return d->place == Place::At;
}

void TableCursor::dropStatements() {
    // Each is replaced in place, as a caller may still hold it; the next statement() clears them all.
    for (QSqlQuery& statement : d->statements)
        statement = QSqlQuery(d->db);
}

void TableCursor::followRollback() {
    if (d->place == Place::Closed)
        return;
    d->pending.clear();
    if (d->place == Place::New)
        d->discardNew();
    d->dropBlock();
    if (d->place == Place::At || d->place == Place::Gone) {
        std::vector<Row> rows;
        if (d->select(QStringLiteral("WHERE rowid = ?"), {d->current.rowid}, 1, rows))
            rows.clear(); // a record that cannot be read again is shown as gone
        d->landOn(std::move(rows), Place::Gone);
    }
    Q_EMIT currentRecordChanged();
}

QVariant TableCursor::value(const QString& field) const {
    const int position = d->fieldPosition(field);
    if (position < 0)
        return QVariant();
    if (auto edit = d->pending.find(position); edit != d->pending.end()) {
        QVariant converted;
        if (d->convert(position, edit->second, converted))
            return edit->second; // not a number: the text as typed
        return converted;
    }
    if (d->place != Place::At)
        return QVariant();
    return d->current.values.at(position);
}

// How a bound field shows a stored value: a number as its plain decimal text, an empty field as empty text.
void TableCursor::setStockHistory(const QString& kind) {
    d->historyKind = kind;
}

QString TableCursor::text(const QString& field) const {
    const int position = d->fieldPosition(field);
    if (position < 0)
        return QString();
    if (auto edit = d->pending.find(position); edit != d->pending.end())
        return edit->second;
    if (d->place != Place::At)
        return QString();
    return shownText(d->kinds.at(position), d->current.values.at(position));
}

Result<QList<QStringList>> TableCursor::readColumns(const QStringList& fields) {
    const QString action = QStringLiteral("read every record");
    if (d->place == Place::Closed)
        return d->notOpen(action);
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
    const QString action = QStringLiteral("read the records of \"%1\"").arg(key);
    if (d->place == Place::Closed)
        return d->notOpen(action);
    if (Status stored = d->storePending(); !stored)
        return stored;
    int keyPosition = -1;
    if (std::optional<Failure> unknown = d->keyColumnOf(indexName, keyPosition))
        return d->fail(action, *unknown);
    const QString keyColumn = quoteIdentifier(d->fields.at(keyPosition));
    QStringList columns{QStringLiteral("rowid")};
    QVector<Schema::FieldKind> kinds;
    if (std::optional<Failure> failure = d->columnsOf(fields, columns, kinds))
        return d->fail(action, *failure);
    std::optional<Failure> refused;
    QSqlQuery* prepared =
        d->statement(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4 ORDER BY %5%6")
                         .arg(columns.join(QStringLiteral(", ")), quoteIdentifier(d->table),
                              d->engine().caseBlind(keyColumn), d->engine().caseBlindValue(),
                              d->engine().keyOrder(keyColumn, false),
                              d->file->transactionDepth > 0 ? d->engine().lockForWrite() : QString()),
                     refused);
    if (!prepared)
        return d->fail(action, *refused);
    QSqlQuery& query = *prepared;
    query.bindValue(0, key);
    if (!query.exec()) {
        const Failure failed = d->engineFailure(query.lastError());
        query.finish();
        return d->fail(action, failed);
    }
    QList<RecordTexts> records;
    while (query.next()) {
        RecordTexts record;
        record.id = query.value(0).toLongLong();
        record.texts.reserve(kinds.size());
        for (int column = 0; column < kinds.size(); ++column)
            record.texts.append(shownText(kinds.at(column), query.value(column + 1)));
        records.append(std::move(record));
    }
    const QSqlError error = query.lastError();
    query.finish(); // no read transaction stays open on the shared connection
    if (error.isValid())
        return d->fail(action, d->engineFailure(error));
    return records;
}

void TableCursor::setText(const QString& field, const QString& text) {
    if (d->place == Place::Closed)
        return; // the failure to open was reported; there is nothing to store into
    const int position = d->fieldPosition(field);
    if (position < 0) {
        qWarning("Table %s has no field %s", qPrintable(d->recordSource), qPrintable(field));
        return;
    }
    if (text == this->text(field))
        return;
    d->pending[position] = text;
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
