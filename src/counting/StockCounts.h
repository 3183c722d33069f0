#pragma once

#include "common/Result.h"
#include "db/CountTables.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace Marrowick {

// Stock counts: a count fixes, for every tool it takes in, the Quantity the tool had when the count began
// (Expected); the storekeepers then enter what they find (Counted) tool by tool, each stamped with the
// time it was entered (CountedAt); posting adds to each tool's Quantity as it stands then
//
//     adjustment = Counted - (Expected + the Quantity changes of the tool's moves after the count began
//                             and at or before CountedAt)
//
// so that every booking made before, during and after the counting is kept. The moves come from the stock
// history; posting is one booking that writes one move of kind "count" per adjusted tool.
//
// Tables (db/CountTables: made with the stock history, and on a file also when a count or a bin needs them):
//   ToolBins        PartRef, Bin: where a tool is kept in the stores, free text; one row per tool at most
//   StockCounts     CountId, StartedAt, StartedBy, Filter, State (open, posted, cancelled), PostedAt, PostedBy;
//                   one count is open at most
//   StockCountLines CountId, PartRef, Bin, Expected, Counted, CountedAt, CountedBy, MoveId (the move that
//                   posted the line's adjustment; empty when it needed none)
// Times are UTC ISO 8601 text with milliseconds, as the stock history stamps its moves.
namespace StockCounts {

// --- counts ------------------------------------------------------------------------------------------
struct Count {
    qint64 id = 0;
    QString startedAt;
    QString startedBy;
    QString filter;
    QString state;
    QString postedAt;
    QString postedBy;
};
// The count that is open, if any (none also where the tables are not there yet).
Result<std::optional<Count>> openCount(const QString& location);
Result<std::optional<Count>> read(const QString& location, qint64 countId);

// What a count takes in: every tool, or those whose ID, or whose bin, starts with the text (letter case
// aside).
enum class FilterBy { ToolId, Bin };
struct Started {
    qint64 countId = 0;
    qint64 lines = 0;
    QString refusal; // not empty: nothing was started, and this says why
};
Result<Started> start(const QString& location, const QString& filter, FilterBy by);

struct Line {
    QString bin;
    QString partRef;
    QString description; // as the tool holds it now; empty when the tool is gone
    double expected = 0;
    std::optional<double> counted;
    QString countedAt;
    QString countedBy;
    qint64 moveId = 0;
    bool toolGone = false;
    // Counted - Expected; none while not counted.
    std::optional<double> difference() const;
};
// The lines of a count, sorted by bin (lines without one first) then tool ID, letter case aside.
Result<QList<Line>> lines(const QString& location, qint64 countId);

// Enters what was counted of a tool of the open count (none: not counted), stamped with the time and the
// login name. Gives a refusal text (nothing stored) when the count is not open or has no line for the tool.
Result<QString> enterCounted(const QString& location, qint64 countId, const QString& partRef,
                             std::optional<double> counted);
// Raises the Counted of the tool by 1 (not counted yet: 1), stamped as above. Gives the new figure, or the
// refusal.
struct Added {
    double counted = 0;
    QString refusal;
};
Result<Added> addOne(const QString& location, qint64 countId, const QString& partRef);

// A line with what posting it adds to the tool: Counted minus the figure the tool had when it was counted,
// that is Expected plus the Quantity changes of its moves between the count's start and CountedAt.
struct Adjusted {
    Line line;
    double changedMeanwhile = 0;
    std::optional<double> adjustment; // none while not counted
};
Result<QList<Adjusted>> adjustments(const QString& location, qint64 countId);

// How many lines of the count are not counted.
Result<qint64> uncountedLines(const QString& location, qint64 countId);

struct Posted {
    QString refusal;          // not empty: nothing was written, and this says why
    qint64 moves = 0;         // lines whose adjustment was booked
    qint64 unchanged = 0;     // counted lines needing none
    qint64 countedAsZero = 0; // uncounted lines counted as 0
    qint64 leftUncounted = 0; // uncounted lines left alone
    QStringList skipped;      // tools deleted since the count began: skipped
};
// Posts the count: one booking, one move of kind "count" per line with an adjustment, each line getting its
// MoveId. Uncounted lines are counted as 0 when uncountedAsZero, else left alone. Refused as a whole when
// the count is no longer open (posted or cancelled, here or by another program) or when an adjustment would
// make a Quantity negative (the refusal names those lines).
Result<Posted> post(const QString& location, qint64 countId, bool uncountedAsZero);
// Cancels the open count: nothing of the tools changes. A refusal when it is not open.
Result<QString> cancel(const QString& location, qint64 countId);

// The heading of a count's CSV export, and the export itself (Bin, Tool ID, Description, Expected, Counted,
// Difference, Adjustment), in the CsvWriter layout. Gives the number of lines written.
QStringList exportColumns();
Result<qint64> exportCsv(const QString& location, qint64 countId, const QString& path);

// The count sheet: a blind count, so no Expected figure is printed. Its lines cut into sheets, each with
// the heading (company heading lines, the count's number and date, the page number), and the lines sorted
// by bin with an empty Counted column to write in.
struct Sheet {
    QStringList companyHeading;
    qint64 countId = 0;
    QString date;
    QList<Line> lines;
};
inline constexpr int SheetLinesPerPage = 45;
QList<QStringList> sheetPages(const Sheet& sheet);

// The note a count move carries, naming its count ("stock count 12"; the history shows its kind through
// shownKind).
QString moveNote(qint64 countId);

} // namespace StockCounts
} // namespace Marrowick
