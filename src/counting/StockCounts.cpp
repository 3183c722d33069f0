/*
 * Stock counts are kept in the StockCounts and StockCountLines tables, and every function reaches
 * them through the connection for a location. start takes, inside a booking, each tool's Quantity
 * as the Expected figure of a new open count, and refuses while another count is open.
 * enterCounted and addOne then store counted figures line by line, and adjustments works out what
 * posting would change. post books each non-zero adjustment as a stock move and marks the count
 * posted, while cancel only marks it cancelled. Each step that changes a count first reads it
 * under a write lock and refuses unless it is still open; exportCsv and sheetPages turn the lines
 * into a file or printable pages.
 */
#include "counting/StockCounts.h"

#include "db/Booking.h"
#include "db/NumberText.h"
#include "db/Schema.h"
#include "db/StockMoves.h"
#include "db/StoresDatabase.h"
#include "engine/BulkCopy.h"
#include "engine/Engine.h"
#include "engine/EngineErrors.h"
#include "tabletext/CsvWriter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace Marrowick::StockCounts {

namespace {

// Translation context "StockCounts", so every user-facing text in this file is looked up under
// that one context.
QString tr(const char* text) {
    return QCoreApplication::translate("StockCounts", text);
}

// The message reads "<step> failed: <database error>", and the engine's error code for that error
// travels with the failure so callers can tell kinds of failure apart.
Status failed(const QString& step, const QSqlQuery& query) {
    return Status::failure(QStringLiteral("%1 failed: %2").arg(step, query.lastError().text()),
                           EngineErrors::code(query.lastError()));
}

// UTC in ISO form with milliseconds, used for StartedAt, CountedAt and PostedAt, so two stamps
// taken within the same second still differ.
QString now() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// The Tools table name comes from the schema and is quoted, because it is pasted into SQL text
// rather than bound.
QString tools() {
    return quoteIdentifier(QString::fromLatin1(Schema::Tools::Table));
}

// A column of the Tools table as the SQL names it, qualified by alias.
QString toolField(const QString& alias, const char* field) {
    // For example, alias "t" and a field named Quantity give t. followed by the quoted Quantity
    // name.
    return alias + QLatin1Char('.') + quoteIdentifier(QString::fromLatin1(field));
}

// The text matched by "LIKE ? ESCAPE '\'" to find what starts with prefix, its wildcards taken as they are.
QString startsWithPattern(const QString& prefix) {
    // Backslashes are doubled first, so the backslashes added next for % and _ are not doubled
    // again. For example, "A_5%" becomes "A\_5\%" and then "A\_5\%%".
    QString escaped = prefix;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('%'), QLatin1String("\\%"));
    escaped.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return escaped + QLatin1Char('%');
}

// A NULL column gives no value, and so does a value that does not convert to a number, so an
// uncounted line never reads as 0.
std::optional<double> numberOf(const QVariant& value) {
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

// Every public function opens its own connection by location rather than keeping one, so callers
// only ever pass the location string.
Result<QSqlDatabase> connectionTo(const QString& location) {
    return StoresDatabase::connection(location);
}

// The count's state, read inside a write transaction and held until it ends.
Result<std::optional<Count>> readCount(const QSqlDatabase& db, qint64 countId, bool forWrite) {
    // When forWrite is set, the engine's write-lock clause is appended to the SELECT. Callers pass
    // true only inside a transaction that is about to change the count.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT CountId, StartedAt, StartedBy, Filter, State, PostedAt, PostedBy FROM "
                                 "StockCounts WHERE CountId = ?%1")
                      .arg(forWrite ? Engine::of(db).lockForWrite() : QString()));
    query.addBindValue(countId);
    if (!query.exec())
        return failed(tr("Reading the stock count"), query);
    // A missing count is not an error: the result is an empty optional, and notOpen turns that
    // into the "There is no stock count" text.
    if (!query.next())
        return std::optional<Count>();
    return std::optional<Count>(Count{query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
                                      query.value(3).toString(), query.value(4).toString(), query.value(5).toString(),
                                      query.value(6).toString()});
}

// Why a count that is not open takes no more counting; empty while it is open.
QString notOpen(const std::optional<Count>& count, qint64 countId) {
    // Only a state of open yields an empty text, so every change-making caller treats a non-empty
    // result as a refusal and stops.
    if (!count)
        return tr("There is no stock count %1.").arg(countId);
    if (count->state == QLatin1String(State::Posted))
        return tr("The stock count %1 was posted already, on %2 by %3.")
            .arg(countId)
            .arg(count->postedAt, count->postedBy.isEmpty() ? tr("an unknown user") : count->postedBy);
    if (count->state == QLatin1String(State::Cancelled))
        return tr("The stock count %1 was cancelled.").arg(countId);
    return QString();
}

// The Quantity changes of the line's tool after the count began and at or before it was counted.
QString changedMeanwhileTerm(const Engine& engine) {
    // This SQL relies on the alias l for StockCountLines and binds one "?" for the count's
    // StartedAt. Because of that, every query using it binds StartedAt before its own parameters.
    // SUM over no moves is NULL, which later reads as 0.
    return QStringLiteral("(SELECT SUM(m.QuantityChange) FROM StockMoves m WHERE %1 = %2 AND m.MovedAt > ? AND "
                          "m.MovedAt <= l.CountedAt)")
        .arg(engine.caseBlind(QStringLiteral("m.PartRef")), engine.caseBlind(QStringLiteral("l.PartRef")));
}

// Counted less the figure the tool had when it was counted, each step kept to the digits figures are written
// with, so that decimal fractions compare as written (0.1 + 0.2 is 0.3).
double adjustmentOf(double expected, double changedMeanwhile, double counted) {
    // For example, expected 10 with -2 moved meanwhile gives had 8, so counted 7 gives -1. Moves
    // after CountedAt are left out, since they happened after the shelf was seen.
    const double had = NumberText::asWritten(expected + NumberText::asWritten(changedMeanwhile));
    return NumberText::asWritten(counted - had);
}

// Only the first term of the engine's bin ordering is kept. Ties are broken by case-blind tool ID
// and then the exact PartRef, so the order is fixed even for IDs that differ only in case.
QString lineOrder(const Engine& engine) {
    return QStringLiteral("%1, %2, l.PartRef")
        .arg(engine.keyOrder(QStringLiteral("l.Bin"), false).section(QLatin1Char(','), 0, 0),
             engine.caseBlind(QStringLiteral("l.PartRef")));
}

} // namespace

// This is the raw gap between counted and Expected and ignores moves during the count. Counted 7
// against expected 10 gives -3, while adjustments may give a different figure.
std::optional<double> Line::difference() const {
    if (!counted)
        return std::nullopt;
    return NumberText::asWritten(*counted - expected);
}

// --- counts ----------------------------------------------------------------------------------------------

Result<std::optional<Count>> openCount(const QString& location) {
    // When withCountTables yields no database, there is no count to show, so that case returns an
    // empty optional rather than a failure.
    const Result<std::optional<QSqlDatabase>> db = withCountTables(location);
    if (!db)
        return db.status();
    if (!*db)
        return std::optional<Count>();
    QSqlQuery query(**db);
    query.setForwardOnly(true);
    // Only the first open row is read. start refuses to add a second open count, so normally there
    // is at most one.
    if (!query.exec(QStringLiteral("SELECT CountId FROM StockCounts WHERE State = 'open'")))
        return failed(tr("Reading the open stock count"), query);
    if (!query.next())
        return std::optional<Count>();
    // This is a plain read without a lock, meant for display.
    return readCount(**db, query.value(0).toLongLong(), false);
}

Result<std::optional<Count>> read(const QString& location, qint64 countId) {
    const Result<std::optional<QSqlDatabase>> db = withCountTables(location);
    if (!db)
        return db.status();
    if (!*db)
        return std::optional<Count>();
    return readCount(**db, countId, false);
}

Result<Started> start(const QString& location, const QString& filter, FilterBy by) {
    // The connection is opened before the booking so the lambda can use it. Failing to open it
    // returns that status without starting anything.
    const Result<QSqlDatabase> opened = connectionTo(location);
    if (!opened)
        return opened.status();
    const QSqlDatabase db = *opened;
    Started started;
    // A booking, though it changes no figure: the stock history must be there before the count begins, so that
    // every move after its start is a change the counting has to allow for (on a file the history's first
    // moves bring the figures across, and are then part of the count's start).
    const Result<Booking::Done> done =
        Booking::run(location, tr("Starting a stock count"), [&]() -> Result<Booking::Outcome> {
            // The count tables are made sure of inside the booking, so a first count on a fresh
            // database creates them in the same unit of work.
            if (Status made = ensure(db); !made)
                return made;
            const Engine& engine = Engine::of(db);
            // No tool's figures change while the count takes them; bookings waiting meanwhile come after its start.
            if (Status held = BulkCopy::holdAgainstAdding(db, {tools()}); !held)
                return held;
            QSqlQuery query(db);
            // The check for an open count runs inside the same booking as the insert that follows.
            if (!query.exec(QStringLiteral("SELECT CountId FROM StockCounts WHERE State = 'open'")))
                return failed(tr("Reading the open stock count"), query);
            // A refusal is not a failure: it reaches the caller as a Started with count 0 and the
            // text.
            if (query.next())
                return Booking::refused(tr("The stock count %1 is open: post it or cancel it before starting another.")
                                            .arg(query.value(0).toLongLong()));
            // finish releases the open-count result before the same query object is prepared for
            // the insert.
            query.finish();
            // Engine::returning makes the insert yield the new CountId, which query.next() then
            // reads.
            query.prepare(
                Engine::returning(QStringLiteral("INSERT INTO StockCounts (StartedAt, StartedBy, Filter, State) "
                                                 "VALUES (?, ?, ?, ?)"),
                                  QStringLiteral("CountId")));
            // The filter is stored as readable text, such as "bin starts with A1". With no filter
            // it is stored as NULL.
            const QString shownFilter =
                filter.isEmpty()
                    ? QString()
                    : (by == FilterBy::Bin ? tr("bin starts with %1") : tr("tool ID starts with %1")).arg(filter);
            query.addBindValue(now());
            query.addBindValue(StockMoves::movedBy());
            query.addBindValue(shownFilter.isEmpty() ? QVariant() : QVariant(shownFilter));
            query.addBindValue(QString::fromLatin1(State::Open));
            if (!query.exec() || !query.next())
                return failed(tr("Starting the stock count"), query);
            started.countId = query.value(0).toLongLong();
            query.finish();

            const QString partRef = toolField(QStringLiteral("t"), Schema::Tools::PartRef);
            // Tools with no ID, or an empty one, are never taken into a count, because lines are
            // keyed by PartRef.
            QString where = QStringLiteral("%1 IS NOT NULL AND %1 <> ''").arg(partRef);
            if (!filter.isEmpty())
                where += QStringLiteral(" AND %1 LIKE %2 ESCAPE '\\'")
                             .arg(engine.caseBlind(by == FilterBy::Bin ? QStringLiteral("b.Bin") : partRef),
                                  engine.caseBlindValue());
            // The LEFT JOIN keeps tools that have no ToolBins row, and their lines get a NULL Bin.
            // A NULL Quantity is taken as 0 Expected.
            query.prepare(
                QStringLiteral("INSERT INTO StockCountLines (CountId, PartRef, Bin, Expected) "
                               "SELECT ?, %1, b.Bin, %2 FROM %3 t LEFT JOIN ToolBins b ON %4 = %5 WHERE %6")
                    .arg(partRef, engine.numberOrZero(toolField(QStringLiteral("t"), Schema::Tools::Quantity)), tools(),
                         engine.caseBlind(QStringLiteral("b.PartRef")), engine.caseBlind(partRef), where));
            // Bind order follows the text: the CountId "?" in the SELECT list comes before the
            // pattern "?" in the WHERE clause.
            query.addBindValue(started.countId);
            if (!filter.isEmpty())
                query.addBindValue(startsWithPattern(filter));
            if (!query.exec())
                return failed(tr("Taking the tools into the stock count"), query);
            // No affected rows means the filter matched no tool. The message then names the field
            // filtered on and the text typed.
            started.lines = query.numRowsAffected();
            if (started.lines <= 0)
                return Booking::refused(filter.isEmpty()
                                            ? tr("There are no tools to count.")
                                            : tr("No tool's %1 starts with \"%2\": there is nothing to count.")
                                                  .arg(by == FilterBy::Bin ? tr("bin") : tr("ID"), filter));
            // Stamped once the figures are taken: every move of an earlier booking is older, every later one newer.
            query.prepare(QStringLiteral("UPDATE StockCounts SET StartedAt = ? WHERE CountId = ?"));
            // StartedAt is written a second time, now that the snapshot is taken, and this later
            // stamp is the one changedMeanwhileTerm compares move times against.
            query.addBindValue(now());
            query.addBindValue(started.countId);
            if (!query.exec())
                return failed(tr("Starting the stock count"), query);
            return Booking::moved(StockMove());
        });
    if (!done)
        return done.status();
    // A refusal yields zero count and zero lines along with its reason, so the caller can tell it
    // apart from a real start by the text.
    if (!done->refusal.isEmpty())
        return Started{0, 0, done->refusal};
    return started;
}

Result<QList<Line>> lines(const QString& location, qint64 countId) {
    // This read takes no lock and needs no open count, so posted and cancelled counts can be
    // listed as well.
    const Result<QSqlDatabase> db = connectionTo(location);
    if (!db)
        return db.status();
    const Engine& engine = Engine::of(*db);
    const QString partRef = toolField(QStringLiteral("t"), Schema::Tools::PartRef);
    QSqlQuery query(*db);
    query.setForwardOnly(true);
    // The LEFT JOIN to Tools keeps lines whose tool has since been deleted. For those, t.PartRef
    // (column 8) reads NULL and marks toolGone.
    query.prepare(QStringLiteral("SELECT l.Bin, l.PartRef, %1, l.Expected, l.Counted, l.CountedAt, l.CountedBy, "
                                 "l.MoveId, %2 FROM StockCountLines l LEFT JOIN %3 t ON %4 = %5 "
                                 "WHERE l.CountId = ? ORDER BY %6")
                      .arg(toolField(QStringLiteral("t"), Schema::Tools::Description), partRef, tools(),
                           engine.caseBlind(partRef), engine.caseBlind(QStringLiteral("l.PartRef")),
                           lineOrder(engine)));
    query.addBindValue(countId);
    if (!query.exec())
        return failed(tr("Reading the lines of the stock count %1").arg(countId), query);
    QList<Line> read;
    while (query.next()) {
        Line line;
        line.bin = query.value(0).toString();
        line.partRef = query.value(1).toString();
        line.description = query.value(2).toString();
        // Expected was stored as a number when the count started, so it is read directly. Counted
        // may be NULL and goes through numberOf.
        line.expected = query.value(3).toDouble();
        line.counted = numberOf(query.value(4));
        line.countedAt = query.value(5).toString();
        line.countedBy = query.value(6).toString();
        line.moveId = query.value(7).toLongLong();
        line.toolGone = query.value(8).isNull();
        read.append(line);
    }
    // Checked after the loop so that a failure while stepping through rows is not taken as a short
    // but complete list.
    if (query.lastError().isValid())
        return failed(tr("Reading the lines of the stock count %1").arg(countId), query);
    return read;
}

namespace {

// Stores Counted (none: not counted) of the line, refused unless the count is open and has the line.
Result<QString> storeCounted(const QString& location, qint64 countId, const QString& partRef,
                             const std::function<QVariant()>& counted, const QString& operation,
                             std::optional<double>* stored) {
    // counted is called only after the count is known to be open. An invalid QVariant means add
    // one, a null QVariant means clear the line, and any other value is stored as given.
    const Result<QSqlDatabase> db = connectionTo(location);
    if (!db)
        return db.status();
    QString refusal;
    // Refusals return success, so the transaction ends without error and only the refusal text
    // tells the caller that nothing was stored.
    const Status done = StoresDatabase::inTransaction(location, operation, [&]() -> Status {
        const Result<std::optional<Count>> count = readCount(*db, countId, true);
        if (!count)
            return count.status();
        refusal = notOpen(*count, countId);
        if (!refusal.isEmpty())
            return Status::success();
        const QVariant value = counted();
        QSqlQuery query(*db);
        query.prepare(QStringLiteral("UPDATE StockCountLines SET Counted = %1, CountedAt = ?, CountedBy = ? "
                                     "WHERE CountId = ? AND PartRef = ?")
                          .arg(value.isValid() ? QStringLiteral("?") : QStringLiteral("COALESCE(Counted, 0) + 1")));
        if (value.isValid())
            query.addBindValue(value);
        // Clearing a count also clears who counted it and when, so the line looks as it did at the
        // start.
        const bool none = value.isValid() && value.isNull();
        query.addBindValue(none ? QVariant() : QVariant(now()));
        query.addBindValue(none ? QVariant() : QVariant(StockMoves::movedBy()));
        query.addBindValue(countId);
        query.addBindValue(partRef);
        if (!query.exec())
            return failed(operation, query);
        // When the count has no line for this tool, zero rows change. Reporting it as a refusal
        // lets a scanner tell the user the tool is not in this count.
        if (query.numRowsAffected() != 1) {
            refusal = tr("The tool \"%1\" is not part of the stock count %2.").arg(partRef).arg(countId);
            return Status::success();
        }
        // Counted is read back inside the same transaction, so addOne reports the total the
        // increment produced, including scans from other programs.
        query.prepare(QStringLiteral("SELECT Counted FROM StockCountLines WHERE CountId = ? AND PartRef = ?"));
        query.addBindValue(countId);
        query.addBindValue(partRef);
        if (!query.exec() || !query.next())
            return failed(operation, query);
        *stored = numberOf(query.value(0));
        return Status::success();
    });
    if (!done)
        return done;
    return refusal;
}

} // namespace

Result<QString> enterCounted(const QString& location, qint64 countId, const QString& partRef,
                             std::optional<double> counted) {
    // NaN, infinity and negative figures are refused before any database work. An empty optional
    // is allowed, and it clears the line.
    if (counted && (!std::isfinite(*counted) || *counted < 0))
        return tr("A counted figure is a number of 0 or more.");
    std::optional<double> stored;
    return storeCounted(
        location, countId, partRef,
        [&] { return counted ? QVariant(NumberText::asWritten(*counted)) : QVariant(QMetaType(QMetaType::Double)); },
        tr("Storing the count of the tool \"%1\"").arg(partRef), &stored);
}

Result<Added> addOne(const QString& location, qint64 countId, const QString& partRef) {
    std::optional<double> stored;
    const Result<QString> refusal = storeCounted(
        location, countId, partRef, [] { return QVariant(); }, tr("Counting one more of the tool \"%1\"").arg(partRef),
        &stored);
    if (!refusal)
        return refusal.status();
    // When the scan was refused, stored was never set, so the figure shown is 0 and the refusal
    // says why.
    return Added{stored.value_or(0), *refusal};
}

Result<QList<Adjusted>> adjustments(const QString& location, qint64 countId) {
    const Result<QSqlDatabase> db = connectionTo(location);
    if (!db)
        return db.status();
    // A missing count is a failure here rather than an empty result, because there is nothing to
    // adjust.
    const Result<std::optional<Count>> count = readCount(*db, countId, false);
    if (!count)
        return count.status();
    if (!*count)
        return Status::failure(tr("There is no stock count %1.").arg(countId));
    const Result<QList<Line>> read = lines(location, countId);
    if (!read)
        return read.status();
    // Without a stock history table there can be no moves during the count, so every line's
    // meanwhile change stays 0.
    const Result<bool> history = StockMoves::exists(*db);
    if (!history)
        return history.status();
    QHash<QString, double> meanwhile;
    if (*history) {
        const Engine& engine = Engine::of(*db);
        QSqlQuery query(*db);
        query.setForwardOnly(true);
        // Only counted lines get a meanwhile figure, because uncounted lines get no adjustment.
        query.prepare(QStringLiteral("SELECT l.PartRef, %1 FROM StockCountLines l WHERE l.CountId = ? AND "
                                     "l.Counted IS NOT NULL")
                          .arg(changedMeanwhileTerm(engine)));
        // StartedAt is bound first because the "?" inside changedMeanwhileTerm comes before the
        // CountId "?" in the SQL text.
        query.addBindValue((*count)->startedAt);
        query.addBindValue(countId);
        if (!query.exec())
            return failed(tr("Reading the stock history of the stock count %1").arg(countId), query);
        while (query.next())
            meanwhile.insert(query.value(0).toString(), query.value(1).toDouble());
    }
    QList<Adjusted> adjusted;
    adjusted.reserve(read->size());
    for (const Line& line : *read) {
        // QHash::value returns 0 for a tool with no entry, which is the right change for an
        // uncounted line or an empty history.
        Adjusted one{line, meanwhile.value(line.partRef), std::nullopt};
        if (line.counted)
            one.adjustment = adjustmentOf(line.expected, one.changedMeanwhile, *line.counted);
        adjusted.append(one);
    }
    return adjusted;
}

Result<qint64> uncountedLines(const QString& location, qint64 countId) {
    const Result<QSqlDatabase> db = connectionTo(location);
    if (!db)
        return db.status();
    QSqlQuery query(*db);
    query.setForwardOnly(true);
    // These are lines with no Counted figure at all. A line counted as 0 is not among them.
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM StockCountLines WHERE CountId = ? AND Counted IS NULL"));
    query.addBindValue(countId);
    if (!query.exec() || !query.next())
        return failed(tr("Reading the stock count %1").arg(countId), query);
    return query.value(0).toLongLong();
}

QString moveNote(qint64 countId) {
    // This note marks the moves a posting books, and post finds them again by kind and note to
    // link them to their lines.
    return QStringLiteral("stock count %1").arg(countId);
}

Result<Posted> post(const QString& location, qint64 countId, bool uncountedAsZero) {
    const Result<QSqlDatabase> opened = connectionTo(location);
    if (!opened)
        return opened.status();
    const QSqlDatabase db = *opened;
    Posted posted;
    const QString operation = tr("Posting the stock count %1").arg(countId);
    // The booking is driven by hand here, not through Booking::run, so each early exit must roll
    // it back through refuse or fail.
    Booking booking(location, operation);
    if (!booking.started())
        return booking.started();
    // Refusals roll everything back, the lines counted as 0 with the rest.
    const auto refuse = [&](const QString& why) -> Result<Posted> {
        booking.rollback();
        Posted refused;
        refused.refusal = why;
        return refused;
    };
    const auto fail = [&](const Status& failure) -> Result<Posted> {
        booking.rollback();
        return failure;
    };
    if (Status made = ensure(db); !made)
        return fail(made);
    const Engine& engine = Engine::of(db);

    // The count first: a second program posting it waits here, then finds it posted.
    const Result<std::optional<Count>> count = readCount(db, countId, true);
    if (!count)
        return fail(count.status());
    if (const QString closed = notOpen(*count, countId); !closed.isEmpty())
        return refuse(closed);
    const QString stamp = now();
    const QString by = StockMoves::movedBy();

    QSqlQuery query(db);
    // With uncountedAsZero, each uncounted line is stamped 0 and takes part in the posting.
    // Otherwise the uncounted lines are only counted for the report and are left out of every step
    // below.
    if (uncountedAsZero) {
        query.prepare(QStringLiteral("UPDATE StockCountLines SET Counted = 0, CountedAt = ?, CountedBy = ? "
                                     "WHERE CountId = ? AND Counted IS NULL"));
        query.addBindValue(stamp);
        query.addBindValue(by);
        query.addBindValue(countId);
        if (!query.exec())
            return fail(failed(operation, query));
        posted.countedAsZero = query.numRowsAffected();
    } else {
        const Result<qint64> uncounted = uncountedLines(location, countId);
        if (!uncounted)
            return fail(uncounted.status());
        posted.leftUncounted = *uncounted;
    }

    // Lines whose tool was deleted since the count began are skipped.
    const QString partRef = toolField(QStringLiteral("t"), Schema::Tools::PartRef);
    // These lines are only reported. The plan query below uses an inner JOIN to Tools, so deleted
    // tools never reach it.
    query.prepare(
        QStringLiteral("SELECT l.PartRef FROM StockCountLines l WHERE l.CountId = ? AND l.Counted IS NOT "
                       "NULL AND NOT EXISTS (SELECT 1 FROM %1 t WHERE %2 = %3) ORDER BY %4")
            .arg(tools(), engine.caseBlind(partRef), engine.caseBlind(QStringLiteral("l.PartRef")), lineOrder(engine)));
    query.addBindValue(countId);
    if (!query.exec())
        return fail(failed(operation, query));
    while (query.next())
        posted.skipped.append(query.value(0).toString());

    // Every counted line with its tool, the tool's record held until the booking ends, and what its moves
    // changed while the count was open up to the moment the line was counted.
    struct Planned {
        QString partRef;
        qint64 toolRowId = 0;
        double quantityBefore = 0;
        double adjustment = 0;
    };
    QList<Planned> planned;
    QStringList negative;
    query.setForwardOnly(true);
    // Rows come in tool rowid order, and the engine's write-lock clause holds each tool record
    // until the booking ends. Bind order is StartedAt for the meanwhile term, then CountId.
    query.prepare(
        QStringLiteral("SELECT l.PartRef, l.Expected, l.Counted, %1, t.rowid, %2 FROM StockCountLines l "
                       "JOIN %3 t ON %4 = %5 WHERE l.CountId = ? AND l.Counted IS NOT NULL ORDER BY t.rowid%6")
            .arg(changedMeanwhileTerm(engine),
                 engine.numberOrZero(toolField(QStringLiteral("t"), Schema::Tools::Quantity)), tools(),
                 engine.caseBlind(partRef), engine.caseBlind(QStringLiteral("l.PartRef")), engine.lockForWrite()));
    query.addBindValue((*count)->startedAt);
    query.addBindValue(countId);
    if (!query.exec())
        return fail(failed(operation, query));
    while (query.next()) {
        const double expected = query.value(1).toDouble();
        const double counted = query.value(2).toDouble();
        const double meanwhile = query.value(3).toDouble();
        const double adjustment = adjustmentOf(expected, meanwhile, counted);
        // An exact 0 is meaningful because adjustmentOf keeps its steps to written digits. For
        // example, expected 0.3 with nothing moved, counted 0.1+0.2, counts as unchanged.
        if (adjustment == 0) {
            ++posted.unchanged;
            continue;
        }
        Planned line{query.value(0).toString(), query.value(4).toLongLong(), query.value(5).toDouble(), adjustment};
        // A Quantity negative already (typed so) may still be raised towards 0; none is taken below 0.
        const double after = NumberText::asWritten(line.quantityBefore + adjustment);
        // For example, Quantity 3 with adjustment -5 is refused, while Quantity -4 with adjustment
        // +2 passes even though it ends at -2. All such lines are gathered first, so one message
        // names every one.
        if (after < 0 && adjustment < 0)
            negative.append(
                tr("%1 (Quantity %2, adjustment %3)")
                    .arg(line.partRef, NumberText::format(line.quantityBefore), NumberText::format(adjustment)));
        planned.append(line);
    }
    if (query.lastError().isValid())
        return fail(failed(operation, query));
    query.finish();
    if (!negative.isEmpty())
        return refuse(tr("Posting the stock count %1 would make the Quantity of %2 tool(s) negative: %3.\n\nCount "
                         "them again; nothing was posted.")
                          .arg(countId)
                          .arg(negative.size())
                          .arg(negative.join(QStringLiteral(", "))));

    // The tool's Quantity as it stands now, plus the adjustment; AllocatedQty is left as it is.
    QSqlQuery update(db);
    // Rows are updated by the rowid read under lock. The new Quantity is built on the current
    // Quantity, not on Expected, so moves after counting are kept.
    update.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?")
                       .arg(tools(), quoteIdentifier(QString::fromLatin1(Schema::Tools::Quantity))));
    const QString note = moveNote(countId);
    for (const Planned& line : std::as_const(planned)) {
        // For example, expected 10, -2 moved before counting, counted 7, and a later issue left
        // Quantity at 5: the adjustment is -1, so Quantity becomes 4.
        update.bindValue(0, NumberText::asWritten(line.quantityBefore + line.adjustment));
        update.bindValue(1, line.toolRowId);
        if (!update.exec())
            return fail(failed(operation, update));
        StockMove move;
        move.kind = QString::fromLatin1(MoveKind);
        move.partRef = line.partRef;
        move.quantityChange = line.adjustment;
        move.note = note;
        // Every Quantity change is recorded as a move with this count's note, which the MoveId
        // update below depends on.
        const Result<qint64> recorded = StockMoves::record(db, move);
        if (!recorded)
            return fail(recorded.status());
        ++posted.moves;
    }
    update.finish();
    // Each adjusted line names the move that booked it.
    if (posted.moves > 0) {
        // This update touches every counted line. A line with no adjustment finds no matching
        // move, and its MoveId becomes NULL from the subquery.
        query.prepare(QStringLiteral("UPDATE StockCountLines SET MoveId = (SELECT MAX(m.MoveId) FROM StockMoves m "
                                     "WHERE %1 = %2 AND m.Kind = ? AND m.Note = ?) WHERE CountId = ? AND "
                                     "Counted IS NOT NULL")
                          .arg(engine.caseBlind(QStringLiteral("m.PartRef")),
                               engine.caseBlind(QStringLiteral("StockCountLines.PartRef"))));
        query.addBindValue(QString::fromLatin1(MoveKind));
        query.addBindValue(note);
        query.addBindValue(countId);
        if (!query.exec())
            return fail(failed(operation, query));
    }
    // The count is marked posted in the same booking as the quantity changes, so either all of
    // this is kept or none of it is.
    query.prepare(QStringLiteral("UPDATE StockCounts SET State = ?, PostedAt = ?, PostedBy = ? WHERE CountId = ?"));
    query.addBindValue(QString::fromLatin1(State::Posted));
    query.addBindValue(stamp);
    query.addBindValue(by);
    query.addBindValue(countId);
    if (!query.exec())
        return fail(failed(operation, query));
    // Commit is the last step. Its failure is returned as is, with no rollback call.
    const Result<qint64> committed = booking.commit(StockMove());
    if (!committed)
        return committed.status();
    return posted;
}

Result<QString> cancel(const QString& location, qint64 countId) {
    // This runs the same open check as storeCounted under a write lock. Only the state changes, so
    // a cancelled count's lines stay readable.
    const Result<QSqlDatabase> db = connectionTo(location);
    if (!db)
        return db.status();
    QString refusal;
    const Status done =
        StoresDatabase::inTransaction(location, tr("Cancelling the stock count %1").arg(countId), [&]() -> Status {
            const Result<std::optional<Count>> count = readCount(*db, countId, true);
            if (!count)
                return count.status();
            refusal = notOpen(*count, countId);
            if (!refusal.isEmpty())
                return Status::success();
            QSqlQuery query(*db);
            query.prepare(QStringLiteral("UPDATE StockCounts SET State = ? WHERE CountId = ?"));
            query.addBindValue(QString::fromLatin1(State::Cancelled));
            query.addBindValue(countId);
            if (!query.exec())
                return failed(tr("Cancelling the stock count"), query);
            return Status::success();
        });
    if (!done)
        return done;
    return refusal;
}

// The header order must match the order of the cells written for each line in exportCsv.
QStringList exportColumns() {
    return {QStringLiteral("Bin"),       QStringLiteral("Tool ID"), QStringLiteral("Description"),
            QStringLiteral("Expected"),  QStringLiteral("Counted"), QStringLiteral("Difference"),
            QStringLiteral("Adjustment")};
}

Result<qint64> exportCsv(const QString& location, qint64 countId, const QString& path) {
    // Adjustments are worked out before the file is opened, so a database failure leaves nothing
    // half-written.
    const Result<QList<Adjusted>> adjusted = adjustments(location, countId);
    if (!adjusted)
        return adjusted.status();
    // QSaveFile writes to a temporary file and replaces path only on commit, so any failure below
    // leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(tr("The file %1 cannot be written: %2").arg(path, file.errorString()));
    CsvWriter csv(&file);
    for (const QString& column : exportColumns())
        csv.addCell(column);
    csv.endRow();
    // Uncounted lines get empty Counted, Difference and Adjustment cells rather than 0.
    const auto figure = [](const std::optional<double>& value) {
        return value ? NumberText::format(*value) : QString();
    };
    for (const Adjusted& line : *adjusted) {
        csv.addCell(line.line.bin);
        csv.addCell(line.line.partRef);
        csv.addCell(line.line.description);
        csv.addCell(NumberText::format(line.line.expected));
        csv.addCell(figure(line.line.counted));
        csv.addCell(figure(line.line.difference()));
        csv.addCell(figure(line.adjustment));
        csv.endRow();
    }
    if (Status flushed = csv.flush(); !flushed)
        return Status::failure(tr("The file %1 cannot be written: %2").arg(path, flushed.error()));
    if (!file.commit())
        return Status::failure(tr("The file %1 cannot be written: %2").arg(path, file.errorString()));
    // The count returned is of data lines only; the header row is not included.
    return qint64(adjusted->size());
}

QList<QStringList> sheetPages(const Sheet& sheet) {
    // Bin and Tool ID columns widen to their longest value, from at least 8 and 20. Description is
    // cut to 30, so rows line up on every page.
    int binWidth = 8;
    int toolWidth = 20;
    for (const Line& line : sheet.lines) {
        binWidth = std::max(binWidth, int(line.bin.size()));
        toolWidth = std::max(toolWidth, int(line.partRef.size()));
    }
    constexpr int DescriptionWidth = 30;
    // With the minimum widths the rule is 8 + 20 + 30 + 6 + 12 = 76 dashes long.
    const QString rule = QString(binWidth + toolWidth + DescriptionWidth + 6 + 12, QLatin1Char('-'));
    // Pages are rounded up, and there is at least one, so a count with no lines still prints a
    // sheet with its headings.
    const int pages = std::max<int>(1, int((sheet.lines.size() + SheetLinesPerPage - 1) / SheetLinesPerPage));
    QList<QStringList> cut;
    for (int page = 0; page < pages; ++page) {
        QStringList lines;
        for (const QString& heading : sheet.companyHeading) {
            // Blank company heading lines are dropped, so an unset heading leaves no gaps at the
            // top of each page.
            if (!heading.trimmed().isEmpty())
                lines << heading;
        }
        lines << QString();
        lines << tr("Stock Count Sheet  Count %1  %2").arg(sheet.countId).arg(sheet.date) +
                     tr("    Page %1 of %2").arg(page + 1).arg(pages);
        lines << QString();
        lines << tr("Bin").leftJustified(binWidth) + QStringLiteral(" | ") + tr("Tool ID").leftJustified(toolWidth) +
                     QStringLiteral(" | ") + tr("Description").leftJustified(DescriptionWidth) + QStringLiteral(" | ") +
                     tr("Counted");
        lines << rule;
        // Each page takes the next SheetLinesPerPage lines, and the last page stops at the end of
        // the list.
        const qsizetype first = qsizetype(page) * SheetLinesPerPage;
        for (qsizetype at = first; at < std::min<qsizetype>(first + SheetLinesPerPage, sheet.lines.size()); ++at) {
            const Line& line = sheet.lines.at(at);
            // The Counted column is a blank rule to be filled in by hand. Figures already entered
            // are not printed.
            lines << line.bin.leftJustified(binWidth) + QStringLiteral(" | ") + line.partRef.leftJustified(toolWidth) +
                         QStringLiteral(" | ") +
                         line.description.leftJustified(DescriptionWidth, QLatin1Char(' '), true) +
                         QStringLiteral(" | ") + QStringLiteral("__________");
        }
        cut.append(lines);
    }
    return cut;
}

} // namespace Marrowick::StockCounts
