#pragma once

#include "common/Result.h"

#include <QSqlDatabase>

namespace Marrowick {

// The tables of the tools' bins and the stock counts (see counting/StockCounts for what they hold), made
// with the stock history, whose home they share.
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
// Creates the count tables that are missing, inside the transaction open on db.
Status createTables(const QSqlDatabase& db);
// Inside a write transaction: creates the count tables on a file that has none; a server database without
// them is refused (nothing is created on a server unasked).
Status ensure(const QSqlDatabase& db);

} // namespace StockCounts
} // namespace Marrowick
