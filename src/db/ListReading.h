#pragma once

#include "common/Result.h"
#include "db/SupplierListEntry.h"
#include "db/TextList.h"

#include <QList>
#include <QString>

#include <memory>

namespace Marrowick {

class TableCursor;

// The long lists of the windows (every tool ID, every ID format, every supplier entry) read in one pass
// beside a table cursor, which does not move, and handed over sorted in list order (ListOrder), as bound
// fields show the texts. Pending edits of the cursor are stored first, as TableCursor::readColumns does.
//
// On a file the texts are read through the engine itself, in the order of the table's case-blind index,
// straight into compact storage: the list is then nearly always in list order already; on a server through
// the cursor. The sorted list is kept for the next reader: while nothing was stored in the database since
// (by this program or any other; Engine::storedMark), the next read of the same list hands out the same
// list again, and the Tool Stock window and the Order Form share one list of tools. A server busy with
// other databases moves its mark often, and its lists are then simply read again.
//
// A failure is the one TableCursor::readColumns gives.
namespace ListReading {

// Every record's field (a text field) in list order.
Result<std::shared_ptr<const TextList>> sortedColumn(TableCursor& cursor, const QString& field);

// Whether sortedColumn() would hand out the list it keeps, reading nothing; a caller holding an older list
// lets go of it first when not, so that a long list is not held twice while it is read again.
bool isKept(TableCursor& cursor, const QString& field);

// The entries of every supplier of the table the cursor on Supplier is open on, sorted as
// SupplierEntries::sortEntries sorts them.
Result<QList<SupplierListEntry>> supplierEntries(TableCursor& suppliers);

// Whether supplierEntries() would hand out the entries it keeps, reading nothing (as isKept()).
bool supplierEntriesKept(TableCursor& suppliers);

// Forgets every list kept: the next reads go to the database.
void forgetKeptLists();

} // namespace ListReading
} // namespace Marrowick
