/*
 * The model reads stock moves through StockMoves::list a page at a time, newest first, each page
 * continuing below the lowest MoveId held, and keeps them as compact Rows whose repeated texts are
 * stored once in m_texts and found through m_textIndexes. load() empties the model, checks that
 * the history tables exist, builds the query condition from the filter and reads the first page.
 * The view then calls canFetchMore and fetchMore while the user scrolls, until m_atEnd is set by a
 * short page or a failed read. data() formats each cell on demand. exportStockMoves uses the same
 * filter-to-condition step but writes every matching move into a QSaveFile, which replaces the
 * target only when all rows are written and flushed.
 */
#include "history/StockMovesModel.h"


#include "db/CountTables.h"
#include "db/NumberText.h"
#include "db/StockMoves.h"
#include "db/StoresDatabase.h"
#include "settings/FileReplace.h"
#include "tabletext/CsvWriter.h"

#include <QDateTime>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace Marrowick {

namespace {

// NaN marks a cost that was null in the database, so that it stays distinct from a cost of zero.
constexpr double Empty = std::numeric_limits<double>::quiet_NaN();
// Marks a MovedAt text that did not parse; such a time is shown empty.
constexpr qint64 NoTime = std::numeric_limits<qint64>::min();
// Every 4096 rows, at 4096, 8192 and so on, the export flushes and reports progress.
constexpr qint64 ExportProgressEvery = 4096;

// The error names the step and the file and keeps the failure's code.
Status failed(const QString& step, const QString& path, const Status& failure) {
    return Status::failure(QStringLiteral("%1 of %2 failed: %3").arg(step, path, failure.error()), failure.code());
}

// The start of a local day as MovedAt holds times (UTC, ISO 8601 with milliseconds), comparable as text.
QString movedAtText(const QDate& day) {
    // Local midnight is converted to UTC: at UTC+2 it becomes 22:00 of the day before in UTC,
    // which matches how MovedAt was written.
    return QDateTime(day, QTime(0, 0)).toUTC().toString(Qt::ISODateWithMs);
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
    // Any text that QDateTime cannot read as ISO 8601 with milliseconds becomes NoTime.
    return time.isValid() ? time.toMSecsSinceEpoch() : NoTime;
}

// A time for a spreadsheet: local, with its offset from UTC so that it stays unambiguous.
QString exportedTime(const QString& movedAt) {
    const QDateTime time = QDateTime::fromString(movedAt, Qt::ISODateWithMs);
    if (!time.isValid())
        return movedAt;
    const QDateTime local = time.toLocalTime();
    // Taking the local offset explicitly makes the text end with it, such as "+02:00", where local
    // time alone would carry no offset.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

// The moves a filter selects, on the stores database db.
Result<StockMoves::Condition> conditionOf(const QSqlDatabase& db, const QString& path, const StockMovesFilter& filter) {
    // Both time bounds start empty and are set only for a date that was given.
    StockMoves::Selection selection{filter.partRef, filter.orderItemsId, QString(), QString()};
    if (filter.from.isValid())
        selection.movedFrom = movedAtText(filter.from);
    // The upper bound is exclusive and is set to the start of the next day, so moves made during
    // the whole 'to' day are included.
    if (filter.to.isValid())
        selection.movedBefore = movedAtText(filter.to.addDays(1));
    Result<StockMoves::Condition> condition = StockMoves::condition(db, selection);
    if (!condition)
        return failed(QStringLiteral("Reading the stock history"), path, condition.status());
    return condition;
}

} // namespace

StockMovesModel::StockMovesModel(QObject* parent) : QAbstractTableModel(parent) {}

StockMovesModel::~StockMovesModel() = default;

void StockMovesModel::clear() {
    beginResetModel();
    m_rows.clear();
    // shrink_to_fit returns the memory of a long history that was scrolled through.
    m_rows.shrink_to_fit();
    m_texts.clear();
    m_textIndexes.clear();
    m_condition = StockMoves::Condition();
    m_hasHistory = false;
    // m_atEnd set to true keeps canFetchMore false, so the view reads nothing after a clear.
    m_atEnd = true;
    // With the path empty, StockHistory's file-closing check no longer matches this file.
    m_path.clear();
    endResetModel();
}

Status StockMovesModel::load(const QString& path, const StockMovesFilter& filter) {
    // Clearing first leaves the model empty whenever a later step fails; the filter is kept even
    // then.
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
    Result<StockMoves::Condition> condition = conditionOf(*db, path, filter);
    if (!condition)
        return condition.status();

    // The path is kept only once the condition is built, because readPage and fetchMore open the
    // database by it.
    m_path = path;
    m_hasHistory = true;
    m_condition = std::move(condition).value();
    // A condition that can match nothing skips the query altogether.
    m_atEnd = m_condition.matchesNothing;
    if (m_atEnd)
        return Status::success();
    std::vector<Row> page;
    if (Status read = readPage(page); !read) {
        // The first page is read into a local vector, so a failure leaves no rows; m_atEnd stops
        // any fetchMore.
        m_atEnd = true;
        return read;
    }
    beginResetModel();
    m_rows = std::move(page);
    endResetModel();
    return Status::success();
}

Status StockMovesModel::readPage(std::vector<Row>& into) {
    // Each page opens the connection by path again, so no statement stays open between pages.
    const Result<QSqlDatabase> db = StoresDatabase::connection(m_path);
    if (!db)
        return db.status();
    into.reserve(static_cast<size_t>(m_pageSize));
    const Status read = StockMoves::list(
        *db, m_condition, m_rows.empty() ? 0 : m_rows.back().moveId, m_pageSize, true,
        [&](const StockMoves::Listed& move) {
            // A count's move is shown with the number of its count.
            const QString kind = move.kind == QLatin1String(StockCounts::MoveKind)
                                     ? StockCounts::shownKind(move.note)
                                     : move.kind;
            into.push_back(Row{move.moveId, parsedTime(move.movedAt), textIndex(move.movedBy), textIndex(kind),
                               textIndex(move.partRef), textIndex(move.orderItemsId), move.quantityChange,
                               move.allocatedChange, move.outstandingChange, numberOrEmpty(move.costBefore),
                               numberOrEmpty(move.costAfter)});
            return true;
        });
    if (!read)
        return failed(QStringLiteral("Reading the stock history"), m_path, read);
    // A page shorter than the page size is the last: with 300 per page, a page of 120 ends the
    // reading, while a full page of 300 needs one more read, which may come back empty.
    m_atEnd = into.size() < static_cast<size_t>(m_pageSize);
    return Status::success();
}

// Each distinct text is stored once and a Row keeps its index into m_texts.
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
    // A row out of range gives 0 here and an empty kind below, so callers may pass the index of an
    // invalid current row.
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
    // An exponent form gives -1, which withDecimals leaves as it is; "12" gives 0 and "1.125"
    // gives 3.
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
    // "12" with 2 decimals becomes "12.00", "1.5" becomes "1.50"; an empty text stays empty.
    return text + (has == 0 ? QStringLiteral(".") : QString()) + QString(decimals - has, QLatin1Char('0'));
}

} // namespace

QString StockMovesModel::costText(const QVariant& before, const QVariant& after) {
    // Money reads with the same digits on both sides, at least the pence: "108.00 -> 110.50", and every digit
    // written beyond them ("1.125").
    QString beforeText = before.isNull() ? QString() : NumberText::format(before.toDouble());
    QString afterText = after.isNull() ? QString() : NumberText::format(after.toDouble());
    // Both sides are padded to the larger count of decimals, at least 2: before "1.125" and after
    // "1.5" give "1.125" and "1.500".
    const int decimals = std::max({2, decimalsOf(beforeText), decimalsOf(afterText)});
    beforeText = withDecimals(beforeText, decimals);
    afterText = withDecimals(afterText, decimals);
    // When the cost did not change, a single value is shown; a side that was null is shown as "-".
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
        // Columns from QuantityChange onward hold figures and cost, and are right aligned.
        const bool number = index.column() >= QuantityChange;
        return int(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    // NaN goes back to a null QVariant, which costText takes as an empty side.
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
    // Vertical headers and other roles are left to the base class.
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
    // Only the top level has rows, and nothing more is read once a short page or a failed read set
    // m_atEnd.
    return !parent.isValid() && !m_atEnd;
}

void StockMovesModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    std::vector<Row> page;
    if (Status read = readPage(page); !read) {
        // m_atEnd is set so the view stops asking for the page that failed, and the signal is sent
        // only once.
        m_atEnd = true;
        Q_EMIT pageFailed(read.error());
        return;
    }
    // A page comes back empty when the page before it was exactly full.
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
    // Without the history tables, or below with a condition that matches nothing, the result is 0
    // and no file is created.
    if (!*there)
        return qint64(0);
    const Result<StockMoves::Condition> condition = conditionOf(*db, path, filter);
    if (!condition)
        return condition.status();
    if (condition->matchesNothing)
        return qint64(0);

    // QSaveFile writes to a temporary file; cancelWriting discards it and leaves any existing
    // csvPath untouched.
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
    std::optional<Result<qint64>> stopped;
    // Each move is written as it is read, so the export holds no rows in memory; returning false
    // from the callback stops the read.
    const Status read = StockMoves::list(*db, *condition, 0, 0, true, [&](const StockMoves::Listed& move) {
        writer.addCell(QString::number(move.moveId));
        writer.addCell(exportedTime(move.movedAt));
        for (const QString* text : {&move.movedBy, &move.kind, &move.partRef, &move.orderItemsId})
            writer.addCell(*text);
        writer.addCell(NumberText::format(move.quantityChange));
        writer.addCell(NumberText::format(move.allocatedChange));
        writer.addCell(NumberText::format(move.outstandingChange));
        writer.addCell(number(move.costBefore));
        writer.addCell(number(move.costAfter));
        writer.addCell(move.undoesMoveId.isNull() ? QString() : move.undoesMoveId.toString());
        writer.addCell(move.note);
        writer.endRow();
        ++written;
        if (written % ExportProgressEvery == 0) {
            // Flushing at the same points as progress brings a write error out early instead of at
            // the end.
            if (Status flushed = writer.flush(); !flushed) {
                stopped = cannotWrite(flushed.error());
                return false;
            }
            if (progress && !progress(written)) {
                stopped = qint64(-1);
                return false;
            }
        }
        return true;
    });
    if (!read || stopped) {
        file.cancelWriting();
        // A stop from the callback, cancel or write error, decides the result; otherwise the
        // result is the read failure.
        return stopped ? *stopped : failed(QStringLiteral("Reading the stock history"), path, read);
    }
    // With no rows the heading alone is not kept; the temporary file is discarded.
    if (written == 0) {
        file.cancelWriting();
        return qint64(0);
    }
    // The rows written since the last periodic flush, fewer than 4096, are flushed here before the
    // file is committed.
    if (Status flushed = writer.flush(); !flushed) {
        file.cancelWriting();
        return cannotWrite(flushed.error());
    }
    // FileReplace::commit puts the temporary file in place of csvPath.
    if (Status committed = FileReplace::commit(file); !committed)
        return cannotWrite(committed.error());
    return written;
}

} // namespace Marrowick
