/*
 * Reads the current record of an IDFormat cursor into an IdFormatWords, one field text per member
 * in the struct's order.
 */
#include "stock/StockRecords.h"

#include "db/Schema.h"
#include "db/TableCursor.h"

namespace Marrowick::StockRecords {

IdFormatWords currentIdFormat(const TableCursor& idFormats) {
    namespace F = Schema::IDFormat;
    auto field = [&idFormats](const char* name) { return idFormats.text(QString::fromLatin1(name)); };
    return IdFormatWords{field(F::FormatID),  field(F::Word2),     field(F::Word3),     field(F::Word4),
                         field(F::DescWord1), field(F::DescWord2), field(F::DescWord3), field(F::DescWord4)};
}

} // namespace Marrowick::StockRecords
