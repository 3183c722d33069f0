#pragma once

#include "common/Result.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>

namespace Marrowick {

class ProgramFolder;
class TableCursor;

// Steps on table cursors that several windows take in the same way.
namespace CursorSteps {

// Points the cursors at the stores database that StoresPos.ini names (read afresh, once) and reopens
// each on its first record, in the order given. Stops at the first that fails; the error names the file.
Status reopenOnStoresDatabase(std::initializer_list<TableCursor*> cursors, const ProgramFolder& folder);
Status reopenOnStoresDatabase(TableCursor& cursor, const ProgramFolder& folder);

// Every record's field as its bound field shows it, in stored order, read in one pass. The cursor does
// not move.
Result<QStringList> readColumn(TableCursor& cursor, const QString& field);

// Makes the record whose field holds exactly key (letter case counting) the cursor's current record,
// through the named index. The cursor's own seek ignores letter case, so a list entry could otherwise
// show a record that differs from it in case. True when found; when no record holds the key exactly,
// no record is current (the bound fields are blank) and the result is false.
Result<bool> seekExactly(TableCursor& cursor, const QString& index, const QString& field, const QString& key);

enum class FoundOrAdded { Found, Added, NotAdded };

// Find-or-add: seeks key through the named index; when nothing matches, adds a record holding key in
// keyField (and the given initial fields) and seeks key again, which stores the new record and makes it
// current. The key is used as typed. An empty key does nothing and gives Found with no record made
// current by it; callers check for an empty key first. When mayAdd is given and answers false once
// nothing matched, nothing is added (NotAdded; no record is current).
Result<FoundOrAdded> findOrAdd(TableCursor& cursor, const QString& index, const QString& keyField, const QString& key,
                               const QList<QPair<QString, QString>>& initialFields = {},
                               const std::function<bool()>& mayAdd = {});

} // namespace CursorSteps
} // namespace Marrowick
