/*
 * Carries out cursor steps that several windows share: reopening cursors on the stores database
 * path from the program folder, reading one column, seeking a key with exact letter case, and
 * finding or adding a record by key. Each step sets the cursor's index before seeking and passes
 * the first failing Status straight back, leaving the cursor where that step stopped.
 */
#include "db/CursorSteps.h"

#include "db/TableCursor.h"
#include "settings/ProgramFolder.h"

namespace Marrowick::CursorSteps {

Status reopenOnStoresDatabase(std::initializer_list<TableCursor*> cursors, const ProgramFolder& folder) {
    // The path is read once for all the cursors; a failure here returns before any cursor is
    // touched.
    const Result<QString> path = folder.databasePath();
    if (!path)
        return path.status();
    for (TableCursor* cursor : cursors) {
        cursor->setDatabaseName(*path);
        // Returning here leaves every later cursor on its former database name.
        if (Status opened = cursor->refresh(); !opened)
            return opened;
    }
    return Status::success();
}

Status reopenOnStoresDatabase(TableCursor& cursor, const ProgramFolder& folder) {
    return reopenOnStoresDatabase({&cursor}, folder);
}

Result<QStringList> readColumn(TableCursor& cursor, const QString& field) {
    Result<QList<QStringList>> columns = cursor.readColumns({field});
    if (!columns)
        return columns.status();
    // Only one field is asked for, so the first list is that field's column.
    return columns->first();
}

Result<bool> seekExactly(TableCursor& cursor, const QString& index, const QString& field, const QString& key) {
    cursor.setIndex(index);
    if (Status sought = cursor.seek(key); !sought)
        return sought;
    if (cursor.noMatch())
        return false;
    // Records whose keys differ only in case stand next to each other in index order.
    while (!cursor.eof() && cursor.text(field).compare(key, Qt::CaseInsensitive) == 0) {
        // Example: seeking "ABC" can land on "abc"; the loop steps on while the text still matches
        // without case, and returns true once it reaches "ABC".
        if (cursor.text(field) == key)
            return true;
        if (Status moved = cursor.moveNext(); !moved)
            return moved;
    }
    if (!cursor.eof()) {
        // Standing on another record: step past the last so that nothing is shown.
        if (Status moved = cursor.moveLast(); !moved)
            return moved;
        if (Status moved = cursor.moveNext(); !moved)
            return moved;
    }
    return false;
}

Result<FoundOrAdded> findOrAdd(TableCursor& cursor, const QString& index, const QString& keyField, const QString& key,
                               const QList<QPair<QString, QString>>& initialFields,
                               const std::function<bool()>& mayAdd) {
    if (key.isEmpty())
        return FoundOrAdded::Found;
    cursor.setIndex(index);
    if (Status sought = cursor.seek(key); !sought)
        return sought;
    if (!cursor.noMatch())
        return FoundOrAdded::Found;
    // An empty mayAdd means adding is allowed.
    if (mayAdd && !mayAdd())
        return FoundOrAdded::NotAdded;
    if (Status added = cursor.addNew(); !added)
        return added;
    cursor.setText(keyField, key);
    for (const auto& [field, text] : initialFields)
        cursor.setText(field, text);
    // The seek stores the new record and makes it current.
    cursor.setIndex(index);
    if (Status sought = cursor.seek(key); !sought)
        return sought;
    // When the stored key cannot be found again, the result is an error naming the key, the table
    // and the database, not NotAdded.
    if (cursor.noMatch())
        return Status::failure(
            QStringLiteral("Cannot add \"%1\" to table %2 of %3: it cannot be found after it was stored")
                .arg(key, cursor.recordSource(), cursor.databaseName()));
    return FoundOrAdded::Added;
}

} // namespace Marrowick::CursorSteps
