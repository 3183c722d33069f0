#pragma once

#include "common/Result.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>

namespace Marrowick {

// One change of a tool's stock figures: a line added or removed, a receipt, figures typed or edited in
// the table viewer, an undo. Changes are differences (after minus before); a cost is a before and an
// after, empty (QVariant()) where the field was empty.
struct StockMove {
    QString kind;
    QString partRef;
    QString orderItemsId; // the order list involved, if any
    qint64 orderLineId = 0; // the order line's record id, where one line is involved
    double quantityChange = 0;
    double allocatedChange = 0;
    double outstandingChange = 0; // the sum over the lines it changed
    QVariant costBefore;
    QVariant costAfter;
    qint64 undoesMoveId = 0;
    QString note;

    // A receipt (or its undo) changes several lines of an order list: each is kept with what it changed,
    // so that the receipt can be undone line by line.
    struct Line {
        qint64 orderLineId = 0;
        double outstandingChange = 0;
        QVariant unitValueBefore;
        QVariant unitValueAfter;
    };
    QList<Line> lines;

    // Nothing of the figures changes: no move is kept.
    bool changesNothing() const;
};

// The stock history of a stores database: the table StockMoves, one row per tool per booking, and
// StockMoveLines, the order lines a move changed. Moves are only ever added: an undo is a move of its
// own that names the move it undoes. Rows are never changed or deleted (the tables refuse it).
//
// A file that has no history yet gets it at its first change of a stock figure, with one move of kind
// "brought across" per tool holding the figures it had at that moment, so that for every tool the sum
// of its QuantityChange (and of its AllocatedChange) is its Quantity (AllocatedQty) now.
namespace StockMoves {

namespace Kind {
inline constexpr char LineAdded[] = "line added";
inline constexpr char LineRemoved[] = "line removed";
inline constexpr char Receipt[] = "receipt";
inline constexpr char Typed[] = "typed";
inline constexpr char TableEdit[] = "table edit";
inline constexpr char Undo[] = "undo";
inline constexpr char BroughtAcross[] = "brought across";
} // namespace Kind

inline constexpr char Table[] = "StockMoves";
inline constexpr char LinesTable[] = "StockMoveLines";

// Whether the file holds the history tables.
Result<bool> exists(const QSqlDatabase& db);

// Inside a write transaction, before any stock figure of it changes: creates the history tables when the
// file has none, with the "brought across" moves. Does nothing on a file that has them. On a server, where
// nothing is created unasked, a database without them is refused.
Status ensure(const QSqlDatabase& db);
// Creates the history tables, with a "brought across" move for every tool, inside the transaction open on db.
Status create(const QSqlDatabase& db);
// The two halves of create(): the empty history tables, and a "brought across" move for every tool.
Status createTables(const QSqlDatabase& db);
Status bringAcross(const QSqlDatabase& db);

// Inside the write transaction of the change it records (after ensure()): adds the move and its lines,
// stamped with the time (UTC) and the login name. Gives the new MoveId. A move that changes nothing is
// not added (0).
Result<qint64> record(const QSqlDatabase& db, StockMove move);

// The same on the shared connection to the stores database at path, where the bookings' cursors work.
Status ensure(const QString& path);
Result<qint64> record(const QString& path, StockMove move);

// The move MoveId as it was recorded, with the order lines it changed (by record id); none when there is no
// such move. A failure gives the engine's own words.
Result<std::optional<StockMove>> read(const QSqlDatabase& db, qint64 moveId);
// The move that undid the move MoveId, or 0 while it is not undone.
Result<qint64> undoneBy(const QSqlDatabase& db, qint64 moveId);

// Which moves a list of the history shows: a tool and an order list (compared without letter case, as the
// history's indexes compare them) and a range of MovedAt (UTC ISO 8601 text, compared as text); each left
// open when empty.
struct Selection {
    QString partRef;
    QString orderItemsId;
    QString movedFrom;   // at or after
    QString movedBefore; // before
};

// The part of a reading of StockMoves that a selection makes, read once for every page of a list.
struct Condition {
    QString where; // always something, "1 = 1" when nothing is left out
    QVariantList values;
    bool matchesNothing = false; // the range holds no move: nothing needs reading
};
// A range of times is turned into the lowest and highest MoveId inside it, read once through the
// StockMovesByTime index: pages then walk MoveId between those bounds instead of sorting every move of the
// range by MoveId at every page.
Result<Condition> condition(const QSqlDatabase& db, const Selection& selection);

// A move as a list of the history shows it.
struct Listed {
    qint64 moveId = 0;
    QString movedAt;
    QString movedBy;
    QString kind;
    QString partRef;
    QString orderItemsId;
    double quantityChange = 0;
    double allocatedChange = 0;
    double outstandingChange = 0;
    QVariant costBefore; // empty: QVariant()
    QVariant costAfter;
    QVariant undoesMoveId; // read only with the notes
    QString note;
};
// The moves that condition selects, newest (highest MoveId) first: below MoveId below (0: from the newest),
// at most limit of them (0: all), with the move each undoes and its note when withNotes. Each is handed to
// take as it is read; take stops the reading by returning false. A failure gives the engine's own words.
Status list(const QSqlDatabase& db, const Condition& condition, qint64 below, int limit, bool withNotes,
            const std::function<bool(const Listed&)>& take);

// The login name that moves are recorded under.
QString movedBy();

// Difference of two figures as stock fields hold them (text, empty counting as 0), kept to the 15
// significant digits the fields are written with.
double change(const QString& before, const QString& after);
// A figure as a move keeps it: its number, or empty.
QVariant figureValue(const QString& text);

} // namespace StockMoves
} // namespace Marrowick
