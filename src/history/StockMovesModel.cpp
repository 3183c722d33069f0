#include "history/StockMovesModel.h"

#include "db/NumberText.h"
#include "db/StockMoves.h"
#include "db/StoresDatabase.h"
#include "engine/Engine.h"
#include "settings/FileReplace.h"
#include "tabletext/CsvWriter.h"

#include <QDateTime>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Marrowick {

namespace {

constexpr double Empty = std::numeric_limits<double>::quiet_NaN();
constexpr qint64 NoTime = std::numeric_limits<qint64>::min();
constexpr qint64 ExportProgressEvery = 4096;

Status failed(const QString& step, const QString& path, const QSqlQuery& query) {
    return Status::failure(QStringLiteral("%1 of %2 failed: %3").arg(step, path, query.lastError().text()));
}

// The start of a local day as MovedAt holds times (UTC, ISO 8601 with milliseconds), comparable as text.
QString movedAtText(const QDate& day) {
    return QDateTime(day, QTime(0, 0)).toUTC().toString(Qt::ISODateWithMs);
}

bool prepareAndBind(QSqlQuery& query, const QString& sql, const QVariantList& values) {
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return false;
    for (const QVariant& value : values)
        query.addBindValue(value);
    return true;
}

double numberOrEmpty(const QVariant& value) {
    return value.isNull() ? Empty : value.toDouble();
}

QString localTimeText(qint64 utcMs, const QString& format) {
    if (utcMs == NoTime)
        return QString();
    return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC).toLocalTime().toString(format);
}

qint64 parsedTime(const QString& text) {
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    return time.isValid() ? time.toMSecsSinceEpoch() : NoTime;
}

// A time for a spreadsheet: local, with its offset from UTC so that it stays unambiguous.
QString exportedTime(const QString& movedAt) {
    const QDateTime time = QDateTime::fromString(movedAt, Qt::ISODateWithMs);
    if (!time.isValid())
        return movedAt;
    const QDateTime local = time.toLocalTime();
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

const QString selectedFields = QStringLiteral(
    "MoveId, MovedAt, MovedBy, Kind, PartRef, OrderItemsId, QuantityChange, AllocatedChange, OutstandingChange, "
    "CostBefore, CostAfter");

} // namespace

Result<StockMovesCondition> stockMovesCondition(const QSqlDatabase& db, const StockMovesFilter& filter) {
    StockMovesCondition condition;
    QStringList terms;
    if (!filter.partRef.isEmpty()) {
        terms.append(QStringLiteral("%1 = %2").arg(Engine::of(db).caseBlind(QStringLiteral("PartRef")),
                                                   Engine::of(db).caseBlindValue()));
        condition.values.append(filter.partRef);
    }
    if (!filter.orderItemsId.isEmpty()) {
        terms.append(QStringLiteral("%1 = %2").arg(Engine::of(db).caseBlind(QStringLiteral("OrderItemsId")),
                                                   Engine::of(db).caseBlindValue()));
        condition.values.append(filter.orderItemsId);
    }
    if (filter.from.isValid()) {
        terms.append(QStringLiteral("MovedAt >= ?"));
        condition.values.append(movedAtText(filter.from));
    }
    if (filter.to.isValid()) {
        terms.append(QStringLiteral("MovedAt < ?"));
        condition.values.append(movedAtText(filter.to.addDays(1)));
    }
    if (filter.from.isValid() && filter.to.isValid() && filter.from > filter.to)
        condition.matchesNothing = true;

    if ((filter.from.isValid() || filter.to.isValid()) && !condition.matchesNothing) {
        // The moves of a range of days lie between two MoveIds; clocks of several computers may disagree a
        // little, so the bounds are read, not guessed from the times.
        QSqlQuery bounds(db);
        if (!prepareAndBind(bounds,
                            QStringLiteral("SELECT MIN(MoveId), MAX(MoveId) FROM StockMoves WHERE %1")
                                .arg(terms.join(QStringLiteral(" AND "))),
                            condition.values) ||
            !bounds.exec())
            return failed(QStringLiteral("Reading the stock history"), db.databaseName(), bounds);
        if (!bounds.next() || bounds.value(0).isNull()) {
            condition.matchesNothing = true;
        } else {
            terms.append(QStringLiteral("MoveId >= ?"));
            terms.append(QStringLiteral("MoveId <= ?"));
            condition.values.append(bounds.value(0).toLongLong());
            condition.values.append(bounds.value(1).toLongLong());
        }
    }
    condition.where = terms.isEmpty() ? QStringLiteral("1 = 1") : terms.join(QStringLiteral(" AND "));
    return condition;
}

StockMovesModel::StockMovesModel(QObject* parent) : QAbstractTableModel(parent) {}

StockMovesModel::~StockMovesModel() = default;

void StockMovesModel::clear() {
    beginResetModel();
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_texts.clear();
    m_textIndexes.clear();
    m_condition = StockMovesCondition();
    m_hasHistory = false;
    m_atEnd = true;
    m_path.clear();
    endResetModel();
}

Status StockMovesModel::load(const QString& path, const StockMovesFilter& filter) {
    clear();
    m_filter = filter;
    const Result<QSqlDatabase> db = StoresDatabase::connection(path);
    if (!db)
        return db.status();
    const Result<bool> there = StockMoves::exists(*db);
    if (!there)
        return there.status();
    if (!*there)
        return Status::success();
    Result<StockMovesCondition> condition = stockMovesCondition(*db, filter);
    if (!condition)
        return condition.status();

    m_path = path;
    m_hasHistory = true;
    m_condition = std::move(condition).value();
    m_atEnd = m_condition.matchesNothing;
    if (m_atEnd)
        return Status::success();
    std::vector<Row> page;
    if (Status read = readPage(page); !read) {
        m_atEnd = true;
        return read;
    }
    beginResetModel();
    m_rows = std::move(page);
    endResetModel();
    return Status::success();
}

Status StockMovesModel::readPage(std::vector<Row>& into) {
    const Result<QSqlDatabase> db = StoresDatabase::connection(m_path);
    if (!db)
        return db.status();
    QVariantList values = m_condition.values;
    QString where = m_condition.where;
    if (!m_rows.empty()) {
        where += QStringLiteral(" AND MoveId < ?");
        values.append(m_rows.back().moveId);
    }
    QSqlQuery query(*db);
    if (!prepareAndBind(query,
                        QStringLiteral("SELECT %1 FROM StockMoves WHERE %2 ORDER BY MoveId DESC LIMIT %3")
                            .arg(selectedFields, where)
                            .arg(m_pageSize),
                        values) ||
        !query.exec())
        return failed(QStringLiteral("Reading the stock history"), m_path, query);
    into.reserve(static_cast<size_t>(m_pageSize));
    while (query.next()) {
        into.push_back(Row{query.value(0).toLongLong(), parsedTime(query.value(1).toString()),
                           textIndex(query.value(2).toString()), textIndex(query.value(3).toString()),
                           textIndex(query.value(4).toString()), textIndex(query.value(5).toString()),
                           query.value(6).toDouble(), query.value(7).toDouble(), query.value(8).toDouble(),
                           numberOrEmpty(query.value(9)), numberOrEmpty(query.value(10))});
    }
    if (query.lastError().isValid())
        return failed(QStringLiteral("Reading the stock history"), m_path, query);
    m_atEnd = into.size() < static_cast<size_t>(m_pageSize);
    return Status::success();
}

int StockMovesModel::textIndex(const QString& text) {
    const auto found = m_textIndexes.constFind(text);
    if (found != m_textIndexes.constEnd())
        return found.value();
    const int index = static_cast<int>(m_texts.size());
    m_texts.append(text);
    m_textIndexes.insert(text, index);
    return index;
}

qint64 StockMovesModel::moveId(int row) const {
    return row >= 0 && row < rowCount() ? m_rows[static_cast<size_t>(row)].moveId : 0;
}

QString StockMovesModel::kind(int row) const {
    return row >= 0 && row < rowCount() ? text(m_rows[static_cast<size_t>(row)].kind) : QString();
}

int StockMovesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int StockMovesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString StockMovesModel::figureText(double value) {
    return std::isnan(value) ? QString() : NumberText::format(value);
}

namespace {

// The digits after the point of a plain decimal number's text; none in an exponent form.
int decimalsOf(const QString& text) {
    if (text.contains(QLatin1Char('e'), Qt::CaseInsensitive))
        return -1;
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : int(text.size() - point - 1);
}

// text with at least decimals digits after the point (a text in exponent form as it is).
QString withDecimals(const QString& text, int decimals) {
    const int has = decimalsOf(text);
    if (text.isEmpty() || has < 0 || has >= decimals)
        return text;
    return text + (has == 0 ? QStringLiteral(".") : QString()) + QString(decimals - has, QLatin1Char('0'));
}

} // namespace

QString StockMovesModel::costText(const QVariant& before, const QVariant& after) {
    // Money reads with the same digits on both sides, at least the pence: "108.00 -> 110.50", and every digit
    // written beyond them ("1.125").
    QString beforeText = before.isNull() ? QString() : NumberText::format(before.toDouble());
    QString afterText = after.isNull() ? QString() : NumberText::format(after.toDouble());
    const int decimals = std::max({2, decimalsOf(beforeText), decimalsOf(afterText)});
    beforeText = withDecimals(beforeText, decimals);
    afterText = withDecimals(afterText, decimals);
    if (beforeText == afterText)
        return afterText;
    return QStringLiteral("%1 \u2192 %2")
        .arg(beforeText.isEmpty() ? QStringLiteral("-") : beforeText,
             afterText.isEmpty() ? QStringLiteral("-") : afterText);
}

QVariant StockMovesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const Row& row = m_rows[static_cast<size_t>(index.row())];
    if (role == Qt::TextAlignmentRole) {
        const bool number = index.column() >= QuantityChange;
        return int(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    const auto cost = [](double value) { return std::isnan(value) ? QVariant() : QVariant(value); };
    switch (index.column()) {
    case MovedAt:
        return localTimeText(row.movedAtMs, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case MovedBy:
        return text(row.movedBy);
    case Kind:
        return text(row.kind);
    case PartRef:
        return text(row.partRef);
    case OrderItemsId:
        return text(row.orderItemsId);
    case QuantityChange:
        return figureText(row.quantityChange);
    case AllocatedChange:
        return figureText(row.allocatedChange);
    case OutstandingChange:
        return figureText(row.outstandingChange);
    case Cost:
        return costText(cost(row.costBefore), cost(row.costAfter));
    default:
        return QVariant();
    }
}

QVariant StockMovesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case MovedAt:
        return tr("Time");
    case MovedBy:
        return tr("Who");
    case Kind:
        return tr("Kind");
    case PartRef:
        return tr("Tool");
    case OrderItemsId:
        return tr("Order list");
    case QuantityChange:
        return tr("Quantity");
    case AllocatedChange:
        return tr("Allocated");
    case OutstandingChange:
        return tr("Outstanding");
    case Cost:
        return tr("Cost");
    default:
        return QVariant();
    }
}

bool StockMovesModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !m_atEnd;
}

void StockMovesModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    std::vector<Row> page;
    if (Status read = readPage(page); !read) {
        m_atEnd = true;
        Q_EMIT pageFailed(read.error());
        return;
    }
    if (page.empty())
        return;
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(page.size()) - 1);
    m_rows.insert(m_rows.end(), page.begin(), page.end());
    endInsertRows();
}

Result<qint64> exportStockMoves(const QString& path, const StockMovesFilter& filter, const QString& csvPath,
                                const std::function<bool(qint64 written)>& progress) {
    const Result<QSqlDatabase> db = StoresDatabase::connection(path);
    if (!db)
        return db.status();
    const Result<bool> there = StockMoves::exists(*db);
    if (!there)
        return there.status();
    if (!*there)
        return qint64(0);
    const Result<StockMovesCondition> condition = stockMovesCondition(*db, filter);
    if (!condition)
        return condition.status();
    if (condition->matchesNothing)
        return qint64(0);

    QSqlQuery query(*db);
    if (!prepareAndBind(query,
                        QStringLiteral("SELECT %1, UndoesMoveId, Note FROM StockMoves WHERE %2 ORDER BY MoveId DESC")
                            .arg(selectedFields, condition->where),
                        condition->values) ||
        !query.exec())
        return failed(QStringLiteral("Reading the stock history"), path, query);

    QSaveFile file(csvPath);
    const auto cannotWrite = [&csvPath](const QString& reason) {
        return Result<qint64>::failure(QStringLiteral("The file %1 cannot be written: %2").arg(csvPath, reason));
    };
    if (!file.open(QIODevice::WriteOnly))
        return cannotWrite(file.errorString());
    CsvWriter writer(&file);
    for (const char* heading :
         {"MoveId", "MovedAt", "MovedBy", "Kind", "PartRef", "OrderItemsId", "QuantityChange", "AllocatedChange",
          "OutstandingChange", "CostBefore", "CostAfter", "UndoesMoveId", "Note"})
        writer.addCell(QString::fromLatin1(heading));
    writer.endRow();
    const auto number = [](const QVariant& value) {
        return value.isNull() ? QString() : NumberText::format(value.toDouble());
    };
    qint64 written = 0;
    while (query.next()) {
        writer.addCell(query.value(0).toString());
        writer.addCell(exportedTime(query.value(1).toString()));
        for (int field = 2; field <= 5; ++field)
            writer.addCell(query.value(field).toString());
        for (int field = 6; field <= 10; ++field)
            writer.addCell(number(query.value(field)));
        // A server gives an empty number field as a typed empty value, which would read as 0.
        writer.addCell(query.value(11).isNull() ? QString() : query.value(11).toString());
        writer.addCell(query.value(12).toString());
        writer.endRow();
        ++written;
        if (written % ExportProgressEvery == 0) {
            if (Status flushed = writer.flush(); !flushed) {
                file.cancelWriting();
                return cannotWrite(flushed.error());
            }
            if (progress && !progress(written)) {
                file.cancelWriting();
                return qint64(-1);
            }
        }
    }
    if (query.lastError().isValid()) {
        file.cancelWriting();
        return failed(QStringLiteral("Reading the stock history"), path, query);
    }
    if (written == 0) {
        file.cancelWriting();
        return qint64(0);
    }
    if (Status flushed = writer.flush(); !flushed) {
        file.cancelWriting();
        return cannotWrite(flushed.error());
    }
    if (Status committed = FileReplace::commit(file); !committed)
        return cannotWrite(committed.error());
    return written;
}

} // namespace Marrowick
