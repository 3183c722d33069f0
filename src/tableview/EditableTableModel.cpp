/*
 * Serves one database table to a Qt view, reading its records in blocks of BlockSize and keeping
 * at most BlocksKept blocks, dropping the one loaded earliest. open() builds a model in three
 * steps, none of which may be skipped: describe() learns the columns and how a record is addressed
 * (row id, primary key or neither), countRows() fixes the row count, and readBlock(0) fills the
 * first block. data() and flags() reach records through rowAt(), which loads missing blocks on
 * demand. setData() turns the typed text into a value, then either runs a plain UPDATE or, for a
 * stock figure, books it through Booking::run, and in both cases showStored() reads the record
 * again so the grid shows what the file holds.
 */
#include "tableview/EditableTableModel.h"

#include "db/Booking.h"
#include "db/NumberText.h"
#include "db/Schema.h"
#include "db/StockMoves.h"
#include "engine/Engine.h"
#include "db/StoresDatabase.h"
#include "db/ToolFigures.h"
#include "tabletext/CellText.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <climits>
#include <map>

namespace Marrowick {

namespace {

// A column declared to hold numbers: INTEGER or REAL affinity by SQLite's rule for declared types, or a
// decimal type. Other types of NUMERIC affinity (DATE, DATETIME, BOOLEAN...) hold text as often as numbers,
// so their cells go by what they hold.
bool declaredNumeric(const QString& declaredType) {
    // Upper-cased so the tests ignore the case of the declared type. "INT" is tested before the
    // text types, so "BIGINT" and "INTEGER" are numeric. "VARCHAR(20)" stops at CHAR,
    // "DECIMAL(10,2)" is found by the loop, and "DATE" falls through to false.
    const QString type = declaredType.toUpper();
    if (type.contains(QLatin1String("INT")))
        return true;
    if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB")) ||
        type.contains(QLatin1String("TEXT")) || type.contains(QLatin1String("BLOB")))
        return false;
    for (const char* numeric : {"REAL", "FLOA", "DOUB", "NUMERIC", "DECIMAL"}) {
        if (type.contains(QLatin1String(numeric)))
            return true;
    }
    return false;
}

// Only the built-in integer and floating types count; a QString holding "42" does not, so a text
// value that looks like a number is still treated as text.
bool holdsNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// The number a number cell's text stands for: whole numbers stay whole (every digit of a large one
// kept), others are read by the numeric test. Empty text is no value.
std::optional<QVariant> numberValue(const QString& text) {
    // Empty text gives a null QVariant, which is stored as NULL; std::nullopt means the text is
    // not a number and the edit is refused. Example: " 42 " is trimmed to "42", matches the
    // whole-number pattern, and becomes qlonglong 42.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QVariant();
    // Static, so the pattern is compiled once. A whole number too large for qlonglong matches it,
    // but toLongLong fails, so the value falls through to the double read below.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (whole.match(trimmed).hasMatch()) {
        bool ok = false;
        const qlonglong value = trimmed.toLongLong(&ok);
        if (ok)
            return QVariant(value);
    }
    const std::optional<double> number = NumberText::toNumber(trimmed);
    if (!number)
        return std::nullopt;
    return QVariant(*number);
}

// A stock figure (or the text beside it) as the stock history and the bookings read it.
QString figureText(const QVariant& value) {
    if (value.isNull())
        return QString();
    const int type = value.typeId();
    if (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong)
        return NumberText::format(value.toDouble());
    return value.toString();
}

} // namespace

// Only stores the connection and the table name; the model is usable only after the steps that
// open() runs.
EditableTableModel::EditableTableModel(const QSqlDatabase& db, QString table, QObject* parent)
    : QAbstractTableModel(parent), m_db(db), m_table(std::move(table)) {}

EditableTableModel::~EditableTableModel() = default;

// If any step fails, its status is returned and the unique_ptr deletes the half-built model. Block
// 0 is recorded in m_blockOrder like any later block, so it can be evicted once BlocksKept blocks
// are held.
Result<std::unique_ptr<EditableTableModel>> EditableTableModel::open(const QSqlDatabase& db, const QString& table,
                                                                     QObject* parent) {
    std::unique_ptr<EditableTableModel> model(new EditableTableModel(db, table, parent));
    if (Status described = model->describe(); !described)
        return described;
    if (Status counted = model->countRows(); !counted)
        return counted;
    Result<QList<Row>> first = model->readBlock(0);
    if (!first)
        return first.status();
    model->m_blocks.insert(0, *first);
    model->m_blockOrder.append(0);
    return model;
}

QString EditableTableModel::fileName() const {
    return Engine::of(m_db).shownName(m_db);
}

// The layout may give the table's name in another form, and that name replaces the one asked for.
// A column is writable only in a table, never in a view, and only when it is not computed. A row
// id is preferred over the primary key. Key positions come from a std::map, so they are visited in
// ascending order.
Status EditableTableModel::describe() {
    const Result<Engine::ViewedLayout> layout = Engine::of(m_db).viewedLayout(m_db, m_table);
    if (!layout)
        return Status::failure(
            QStringLiteral("The table %1 of %2 cannot be shown: %3").arg(m_table, fileName(), layout.error()));
    m_table = layout->table;
    m_namedColumns = layout->namedColumns;
    std::map<int, int> keyColumns; // key position -> column
    for (const Engine::ViewedColumn& column : layout->columns) {
        if (column.keyPosition > 0)
            keyColumns.emplace(column.keyPosition, int(m_columns.size()));
        if (column.isRowId)
            m_rowIdColumn = int(m_columns.size());
        m_columns.append(Column{column.name, declaredNumeric(column.type), layout->isTable && !column.computed});
    }
    if (!layout->isTable)
        return Status::success();
    if (!layout->rowIdName.isEmpty()) {
        m_addressing = Addressing::RowId;
        m_rowIdName = layout->rowIdName;
        return Status::success();
    }
    // Key positions must run 1, 2, 3 with no gap. For positions {1, 3}, position 1 is appended,
    // then 3 does not equal 2, so the addressing is never set to PrimaryKey.
    int expectedPosition = 1;
    for (const auto& [position, column] : keyColumns) {
        if (position != expectedPosition++)
            return Status::success(); // a key column not shown: no record can be addressed
        m_keyColumns.append(column);
    }
    if (!m_keyColumns.isEmpty())
        m_addressing = Addressing::PrimaryKey;
    return Status::success();
}

// With RowId addressing, the row id is selected first, ahead of the columns; rowFrom() depends on
// that order and reads the columns from index 1.
QString EditableTableModel::selectList() const {
    QString columns = QStringLiteral("*");
    if (m_namedColumns) {
        QStringList names;
        for (const Column& column : m_columns)
            names.append(quoteIdentifier(column.name));
        columns = names.join(QStringLiteral(", "));
    }
    return m_addressing == Addressing::RowId ? m_rowIdName + QStringLiteral(", ") + columns : columns;
}

// One "= ?" per key column joined by AND; the values bound must come in the same order, which
// addressValues() gives.
QString EditableTableModel::addressCondition() const {
    if (m_addressing == Addressing::RowId)
        return m_rowIdName + QStringLiteral(" = ?");
    QStringList parts;
    for (int column : m_keyColumns)
        parts.append(quoteIdentifier(m_columns.at(column).name) + QStringLiteral(" = ?"));
    return parts.join(QStringLiteral(" AND "));
}

// The edited column's new value replaces its stored one when that column is part of the address,
// so a record whose key was just changed is found by its new key. Example: key columns [0, 2],
// column 2 edited to 7, gives {row[0], 7}. A column of -1 uses only the stored values.
QVariantList EditableTableModel::addressValues(const Row& row, int column, const QVariant& value) const {
    if (m_addressing == Addressing::RowId)
        return {column >= 0 && column == m_rowIdColumn ? value : row.rowId};
    QVariantList values;
    for (int key : m_keyColumns)
        values.append(key == column ? value : row.values.at(key));
    return values;
}

EditableTableModel::Row EditableTableModel::rowFrom(const QSqlQuery& query) const {
    Row row;
    // Skips the leading row id column that selectList() adds under RowId addressing.
    const int first = m_addressing == Addressing::RowId ? 1 : 0;
    if (first == 1)
        row.rowId = query.value(0);
    row.values.reserve(m_columns.size());
    for (int c = 0; c < m_columns.size(); ++c)
        row.values.append(query.value(first + c));
    return row;
}

Status EditableTableModel::countRows() {
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(quoteIdentifier(m_table))) || !query.next())
        return Status::failure(
            QStringLiteral("The table %1 of %2 cannot be read: %3").arg(m_table, fileName(), query.lastError().text()));
    // The count is taken once, at open. Rows added or deleted later do not change rowCount(); a
    // block that ends up shorter than expected leaves its missing rows as null in rowAt().
    m_rowCount = query.value(0).toLongLong();
    return Status::success();
}

Result<QList<EditableTableModel::Row>> EditableTableModel::readBlock(int block) const {
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    const QString table = quoteIdentifier(m_table);
    // When the block before this one is cached and full, the next block can start after its last
    // row id instead of counting rows with OFFSET.
    const QList<Row>* before = m_blocks.contains(block - 1) ? &m_blocks[block - 1] : nullptr;
    bool backwards = false;
    if (m_addressing == Addressing::RowId && before && before->size() == BlockSize) {
        // The block after one read starts after its last row id, found through the table's own order.
        query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 > ? ORDER BY %3 LIMIT %4")
                          .arg(selectList(), table, m_rowIdName)
                          .arg(BlockSize));
        query.addBindValue(before->last().rowId);
    } else {
        // A jump (the end of the table, a drag of the scroll bar) goes by position in the table's order: from
        // the start, or, for a block nearer the end, backwards from the end, so that the last rows of a large
        // table are found without stepping through every row before them.
        QStringList order;
        QStringList reversed;
        if (m_addressing == Addressing::RowId) {
            order.append(m_rowIdName);
        } else {
            for (int column : m_keyColumns)
                order.append(quoteIdentifier(m_columns.at(column).name));
        }
        for (const QString& part : std::as_const(order))
            reversed.append(part + QStringLiteral(" DESC"));
        const qint64 start = qint64(block) * BlockSize;
        const qint64 toEnd = m_rowCount - start;
        // Example with BlockSize 100 and 1050 rows: block 10 has start 1000 and toEnd 50, so it
        // reads 50 rows in descending order at OFFSET 0. Block 9 has toEnd 150, so it reads 100
        // rows at OFFSET 50, which are rows 999 down to 900. A table with no order key is always
        // read forwards by OFFSET.
        backwards = !order.isEmpty() && toEnd > 0 && toEnd < start;
        const qint64 count = backwards ? std::min<qint64>(BlockSize, toEnd) : BlockSize;
        query.prepare(QStringLiteral("SELECT %1 FROM %2%3 LIMIT %4 OFFSET %5")
                          .arg(selectList(), table,
                               order.isEmpty() ? QString()
                                               : QStringLiteral(" ORDER BY ") +
                                                     (backwards ? reversed : order).join(QStringLiteral(", ")))
                          .arg(count)
                          .arg(backwards ? toEnd - count : start));
    }
    QList<Row> rows;
    if (query.exec()) {
        while (query.next())
            rows.append(rowFrom(query));
    }
    // Checked after the loop, not only after exec(), so an error raised while stepping through the
    // rows is also reported.
    if (query.lastError().isValid())
        return Result<QList<Row>>::failure(
            QStringLiteral("The table %1 of %2 cannot be read: %3").arg(m_table, fileName(), query.lastError().text()));
    // Puts rows read from the end back into ascending order, the same order a forward read gives.
    if (backwards)
        std::reverse(rows.begin(), rows.end());
    return rows;
}

// An empty optional means no record matches the address any more; a query error is returned as a
// failure. With forWrite, the engine's locking clause is added to the query.
Result<std::optional<EditableTableModel::Row>> EditableTableModel::readAgain(const Row& row, int column,
                                                                             const QVariant& value,
                                                                             bool forWrite) const {
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3%4")
                      .arg(selectList(), quoteIdentifier(m_table), addressCondition(),
                           forWrite ? Engine::of(m_db).lockForWrite() : QString()));
    for (const QVariant& part : addressValues(row, column, value))
        query.addBindValue(part);
    if (!query.exec())
        return Status::failure(query.lastError().text());
    if (!query.next())
        return std::optional<Row>();
    return std::optional<Row>(rowFrom(query));
}

// Const, because data() and flags() are const, yet it fills the block cache. Once a read fails,
// m_readFailed stops every further read, so a broken connection yields empty cells instead of one
// query per cell painted.
EditableTableModel::Row* EditableTableModel::rowAt(int row) const {
    if (row < 0 || row >= m_rowCount)
        return nullptr;
    const int block = row / BlockSize;
    auto found = m_blocks.find(block);
    if (found == m_blocks.end()) {
        if (m_readFailed)
            return nullptr;
        Result<QList<Row>> read = readBlock(block);
        if (!read) {
            // One report, not one for every cell painted; it waits until the painting is over.
            m_readFailed = true;
            auto* self = const_cast<EditableTableModel*>(this);
            QMetaObject::invokeMethod(
                self, [self, error = read.error()] { Q_EMIT self->readFailed(error); }, Qt::QueuedConnection);
            return nullptr;
        }
        // Eviction goes by load order, not by last use. Dropping the block before a wanted one
        // also means the next read falls back to OFFSET instead of starting after a known row id.
        if (m_blockOrder.size() >= BlocksKept)
            m_blocks.remove(m_blockOrder.takeFirst());
        m_blockOrder.append(block);
        found = m_blocks.insert(block, std::move(read).value());
    }
    const int inBlock = row % BlockSize;
    // A block can hold fewer rows than BlockSize when the table has shrunk since it was counted;
    // rows past its end give null.
    return inBlock < found->size() ? &(*found)[inBlock] : nullptr;
}

// Counts only the rows cached now; blocks already evicted are not included.
int EditableTableModel::rowsRead() const {
    int rows = 0;
    for (const QList<Row>& block : std::as_const(m_blocks))
        rows += int(block.size());
    return rows;
}

int EditableTableModel::rowCount(const QModelIndex& parent) const {
    // Qt views take int row counts, so a larger table is shown only up to INT_MAX rows.
    return parent.isValid() ? 0 : static_cast<int>(std::min<qint64>(m_rowCount, INT_MAX));
}

int EditableTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

// A null cell follows its column's declared type. Otherwise the value decides: an integer stored
// in a TEXT column counts as a number, and the text "n/a" stored in a REAL column counts as text.
bool EditableTableModel::isNumberCell(int column, const QVariant& value) const {
    if (value.isNull())
        return m_columns.at(column).number;
    return holdsNumber(value);
}

// setData() compares the typed text with this result, so a cell opened and closed without a change
// writes nothing.
QString EditableTableModel::editText(int column, const QVariant& value) const {
    if (value.isNull() || !isNumberCell(column, value))
        return cellText(value);
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return NumberText::format(value.toDouble());
    return cellText(value);
}

QVariant EditableTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= m_columns.size())
        return QVariant();
    const Row* row = rowAt(index.row());
    if (!row)
        return QVariant();
    const QVariant& value = row->values.at(index.column());
    if (role == Qt::DisplayRole)
        return cellText(value);
    if (role == Qt::TextAlignmentRole) // numbers line up by their last digit
        return QVariant::fromValue(Qt::Alignment(Qt::AlignVCenter) |
                                   (isNumberCell(index.column(), value) ? Qt::AlignRight : Qt::AlignLeft));
    if (role == Qt::EditRole)
        return editText(index.column(), value);
    return QVariant();
}

QVariant EditableTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_columns.size() ? QVariant(m_columns.at(section).name) : QVariant();
    // Rows are numbered from 1 in the vertical header, matching the record numbers given in
    // messages.
    return section + 1;
}

Qt::ItemFlags EditableTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const Row* row = rowAt(index.row());
    // A row that could not be read can still be selected but not edited.
    if (!row)
        return flags;
    const QVariant& value = row->values.at(index.column());
    // A non-null blob is never editable, since the editor would only see its bytes as text. A null
    // cell in a blob column can still be edited.
    const bool binary = value.typeId() == QMetaType::QByteArray && !value.isNull();
    if (!isReadOnly() && m_columns.at(index.column()).writable && !binary)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool EditableTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int rowNumber = index.row();
    const int column = index.column();
    Row* shown = rowAt(rowNumber);
    if (!shown)
        return false;
    const Row row = *shown;
    const QVariant& stored = row.values.at(column);
    const QString text = value.toString();
    // An edit that leaves the text as it was returns true and writes nothing.
    if (text == editText(column, stored))
        return true; // left as it was: nothing to store

    const QString field = m_columns.at(column).name;
    // dataChanged repaints the cell with the value still stored, so a refused edit does not stay
    // on screen.
    const auto refuse = [&](const QString& problem) {
        Q_EMIT dataChanged(index, index);
        Q_EMIT writeFailed(QStringLiteral("The change of %1 in record %2 of the table %3 was not stored in %4: %5")
                               .arg(field)
                               .arg(rowNumber + 1)
                               .arg(m_table, fileName(), problem));
        return false;
    };
    QVariant newValue = text;
    // Text in a number cell must be read as a number; "abc" is refused here, and empty text stores
    // NULL.
    if (isNumberCell(column, stored)) {
        const std::optional<QVariant> number = numberValue(text);
        if (!number)
            return refuse(QStringLiteral("\"%1\" is not a number").arg(text));
        newValue = *number;
    }

    // A stock figure edited here is a booking like any other.
    if (stockMoveOf(row, column, newValue))
        return bookStockFigure(rowNumber, column, newValue);

    // A plain edit, used for every column that stockMoveOf() does not book.
    QSqlQuery update(m_db);
    update.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3")
                       .arg(quoteIdentifier(m_table), quoteIdentifier(field), addressCondition()));
    update.addBindValue(newValue);
    for (const QVariant& part : addressValues(row, -1, QVariant()))
        update.addBindValue(part);
    if (!update.exec())
        return refuse(update.lastError().text());
    // No row changed means the address no longer matches any record, for example because it was
    // deleted meanwhile.
    if (update.numRowsAffected() < 1)
        return refuse(QStringLiteral("the record is no longer in the table"));
    // Releases the update's statement before showStored() reads the record again.
    update.finish();
    showStored(rowNumber, row, column, newValue);
    return true;
}

// Reads the record again by its address, with the new value put in place when the edited column is
// part of the key. If that read fails or finds nothing, only the edited cell is set; with a column
// of -1, nothing is set. The whole row is repainted, since the engine may have changed other
// columns too.
void EditableTableModel::showStored(int rowNumber, const Row& row, int column, const QVariant& value) {
    Row* shown = rowAt(rowNumber);
    if (!shown)
        return;
    // Show what the file holds now: the engine may have changed the type of the value.
    const Result<std::optional<Row>> reread = readAgain(row, column, value);
    if (reread && *reread)
        *shown = **reread;
    else if (column >= 0)
        shown->values[column] = value;
    Q_EMIT dataChanged(this->index(rowNumber, 0), this->index(rowNumber, columnCount() - 1));
}

bool EditableTableModel::bookStockFigure(int rowNumber, int column, const QVariant& newValue) {
    // setData() has just found this row through rowAt(), so the pointer is not null here.
    const Row row = *rowAt(rowNumber);
    const QString field = m_columns.at(column).name;
    const bool isTool = m_table.compare(QLatin1String(Schema::Tools::Table), Qt::CaseInsensitive) == 0;
    const auto fieldValue = [this](const Row& of, const char* name) {
        for (int c = 0; c < m_columns.size(); ++c) {
            if (m_columns.at(c).name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return figureText(of.values.at(c));
        }
        return QString();
    };
    const QString partRef = fieldValue(row, isTool ? Schema::Tools::PartRef : Schema::OrderItems::PartRef);
    const QString changedMeanwhile =
        isTool ? ToolRecords::changedMeanwhile(partRef)
               : ToolRecords::lineChangedMeanwhile(partRef, fieldValue(row, Schema::OrderItems::OrderItemsId));
    // The fifth placeholder is left open and is filled later with the particular problem.
    const QString notStored = QStringLiteral("The change of %1 in record %2 of the table %3 was not stored in %4: %5")
                                  .arg(field)
                                  .arg(rowNumber + 1)
                                  .arg(m_table, fileName());

    // Inside the booking the record is read again with a write lock, and it is refused if its
    // figure differs from the one the grid showed. The move is computed from the stored row, and
    // the UPDATE also requires the field to still hold the value read, so a change made between
    // the read and the write stores nothing.
    const Result<Booking::Done> done = Booking::run(
        m_db, QStringLiteral("Changing %1").arg(field), [&]() -> Result<Booking::Outcome> {
            // The tool (or the line) as stored now, held for the booking: the move is computed from it, and
            // only while it still holds the figure the grid showed.
            const Result<std::optional<Row>> stored = readAgain(row, -1, QVariant(), true);
            if (!stored)
                return Status::failure(notStored.arg(stored.error()));
            if (!*stored)
                return Booking::refused(notStored.arg(QStringLiteral("the record is no longer in the table")));
            const QVariant& read = (*stored)->values.at(column);
            if (figureText(read) != figureText(row.values.at(column)))
                return Booking::refused(changedMeanwhile);
            const std::optional<StockMove> move = stockMoveOf(**stored, column, newValue);

            QSqlQuery update(m_db);
            update.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 AND %2%4")
                               .arg(quoteIdentifier(m_table), quoteIdentifier(field), addressCondition(),
                                    Engine::of(m_db).sameAsValue()));
            update.addBindValue(newValue);
            for (const QVariant& part : addressValues(row, -1, QVariant()))
                update.addBindValue(part);
            update.addBindValue(read);
            if (!update.exec())
                return Status::failure(notStored.arg(update.lastError().text()));
            if (update.numRowsAffected() < 1)
                return Booking::refused(changedMeanwhile);
            update.finish();
            return Booking::moved(move ? *move : StockMove());
        });
    // A failure whose status names an operation is wrapped in the "not stored" sentence; otherwise
    // its text is shown as it is.
    if (!done || !done->refusal.isEmpty()) {
        // Nothing was stored: the row shows the figures as they are stored now, the other program's included.
        showStored(rowNumber, row, -1, QVariant());
        Q_EMIT writeFailed(done ? done->refusal : (done.status().namesOperation() ? notStored.arg(done.error())
                                                                                   : done.error()));
        return false;
    }
    showStored(rowNumber, row, column, newValue);
    return true;
}

// Gives the stock move that an edit of a stock figure stands for, or nothing. Without a move,
// setData() stores the edit with a plain UPDATE.
std::optional<StockMove> EditableTableModel::stockMoveOf(const Row& row, int column, const QVariant& newValue) const {
    const QString& field = m_columns.at(column).name;
    const auto valueOf = [&](const char* name) {
        for (int c = 0; c < m_columns.size(); ++c) {
            if (m_columns.at(c).name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return row.values.at(c);
        }
        return QVariant();
    };
    const auto text = figureText;
    const auto is = [&field](const char* name) { return field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    const QVariant before = row.values.at(column);
    StockMove move;
    move.kind = QString::fromLatin1(StockMoves::Kind::TableEdit);
    if (m_table.compare(QLatin1String(Schema::Tools::Table), Qt::CaseInsensitive) == 0) {
        namespace T = Schema::Tools;
        move.partRef = text(valueOf(T::PartRef));
        // In the tools table, only Quantity, AllocatedQty and CostEach are booked; an edit of any
        // other field is stored as a plain edit.
        if (is(T::Quantity)) {
            move.quantityChange = StockMoves::change(text(before), text(newValue));
        } else if (is(T::AllocatedQty)) {
            move.allocatedChange = StockMoves::change(text(before), text(newValue));
        } else if (is(T::CostEach)) {
            move.costBefore = StockMoves::figureValue(text(before));
            move.costAfter = StockMoves::figureValue(text(newValue));
            // A cost edit that leaves the figure's value the same books no move and is stored as a
            // plain edit.
            if (move.costBefore == move.costAfter)
                return std::nullopt;
        } else {
            return std::nullopt;
        }
        // For a quantity edit, the move carries the current cost both as its before and its after
        // value.
        if (!move.costBefore.isValid()) {
            move.costBefore = StockMoves::figureValue(text(valueOf(T::CostEach)));
            move.costAfter = move.costBefore;
        }
        return move;
    }
    if (m_table.compare(QLatin1String(Schema::OrderItems::Table), Qt::CaseInsensitive) == 0 &&
        is(Schema::OrderItems::OutstandingQuantity)) {
        namespace O = Schema::OrderItems;
        move.partRef = text(valueOf(O::PartRef));
        move.orderItemsId = text(valueOf(O::OrderItemsId));
        // The order line is identified by its row id; a row read without one converts its null
        // value to 0.
        move.orderLineId = row.rowId.toLongLong();
        move.outstandingChange = StockMoves::change(text(before), text(newValue));
        return move;
    }
    return std::nullopt;
}

} // namespace Marrowick
