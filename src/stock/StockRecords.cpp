#include "stock/StockRecords.h"

#include "db/Schema.h"
#include "db/StoresDatabase.h"
#include "db/TableCursor.h"
#include "settings/ProgramFolder.h"

namespace Marrowick::StockRecords {

Status reopenOnStoresDatabase(TableCursor& cursor, const ProgramFolder& folder) {
    const Result<QString> path = folder.databasePath();
    if (!path)
        return path.status();
    cursor.setDatabaseName(*path);
    return cursor.refresh();
}

Result<QStringList> readColumn(TableCursor& cursor, const QString& field) {
    Result<QList<QStringList>> columns = cursor.readColumns({field});
    if (!columns)
        return columns.status();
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

IdFormatWords currentIdFormat(const TableCursor& idFormats) {
    namespace F = Schema::IDFormat;
    auto field = [&idFormats](const char* name) { return idFormats.text(QString::fromLatin1(name)); };
    return IdFormatWords{field(F::FormatID),  field(F::Word2),     field(F::Word3),     field(F::Word4),
                         field(F::DescWord1), field(F::DescWord2), field(F::DescWord3), field(F::DescWord4)};
}

} // namespace Marrowick::StockRecords
