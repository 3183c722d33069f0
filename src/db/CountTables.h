#pragma once

#include "common/Result.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace Marrowick {

// The tables of the tools' bins and the stock counts (see counting/StockCounts for what they hold), made
// with the stock history, whose home they share; the bins as every window reads and stores them, and
// the name of a count's moves as the history shows it.
namespace StockCounts {

inline constexpr char BinsTable[] = "ToolBins";
inline constexpr char Table[] = "StockCounts";
inline constexpr char LinesTable[] = "StockCountLines";
// The kind of the moves a count posts.
inline constexpr char MoveKind[] = "count";

namespace State {
inline constexpr char Open[] = "open";
inline constexpr char Posted[] = "posted";
inline constexpr char Cancelled[] = "cancelled";
} // namespace State

// Whether the database holds the count tables.
Result<bool> exists(const QSqlDatabase& db);
// The shared connection to the stores database at location when it holds the count tables; none when it
// does not (nothing counted, no bins).
Result<std::optional<QSqlDatabase>> withCountTables(const QString& location);
// Creates the count tables that are missing, inside the transaction open on db.
Status createTables(const QSqlDatabase& db);
// Inside a write transaction: creates the count tables on a file that has none; a server database without
// them is refused (nothing is created on a server unasked).
Status ensure(const QSqlDatabase& db);

// --- bins --------------------------------------------------------------------------------------------
// The bin of the tool (its ID compared without letter case); empty when it has none.
Result<QString> binOf(const QString& location, const QString& partRef);
// Every tool's bin, by the tool's ID with its letter case folded; none when the database holds no bins.
Result<QHash<QString, QString>> bins(const QString& location);
// Gives the tool that bin (empty: none), and the lines of the open count for it the same bin.
Status setBin(const QString& location, const QString& partRef, const QString& bin);

// The kind a list of the history shows for a count move with that note ("stock count 12" gives "count 12").
QString shownKind(const QString& note);

} // namespace StockCounts
} // namespace Marrowick
