#pragma once

#include "engine/SqlText.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Marrowick::Schema {

// Names of the stores database's tables, fields and indexes, as the windows use them.
namespace Tools {
inline constexpr char Table[] = "Tools";
inline constexpr char PartRef[] = "PartRef";
inline constexpr char Description[] = "Description";
inline constexpr char CostEach[] = "CostEach";
inline constexpr char Quantity[] = "Quantity";
inline constexpr char AllocatedQty[] = "AllocatedQty";
inline constexpr char Index[] = "PartRef";
// The longest text the tool ID field of a stores file from the Jet engine holds, where the stores come
// from: a scan longer than that names no tool.
inline constexpr int PartRefMaxLength = 255;
} // namespace Tools

namespace IDFormat {
inline constexpr char Table[] = "IDFormat";
inline constexpr char FormatID[] = "FormatID";
inline constexpr char Word2[] = "Word2";
inline constexpr char Word3[] = "Word3";
inline constexpr char Word4[] = "Word4";
inline constexpr char DescWord1[] = "DescWord1";
inline constexpr char DescWord2[] = "DescWord2";
inline constexpr char DescWord3[] = "DescWord3";
inline constexpr char DescWord4[] = "DescWord4";
inline constexpr char Index[] = "FormatID";
} // namespace IDFormat

namespace Supplier {
inline constexpr char Table[] = "Supplier";
inline constexpr char SupplierID[] = "SupplierID";
inline constexpr char Group[] = "Group";
inline constexpr char AddressLine1[] = "AddressLine1";
inline constexpr char AddressLine2[] = "AddressLine2";
inline constexpr char AddressLine3[] = "AddressLine3";
inline constexpr char AddressLine4[] = "AddressLine4";
inline constexpr char AddressLine5[] = "AddressLine5";
inline constexpr char Telephone[] = "Telephone";
inline constexpr char Fax[] = "Fax";
inline constexpr char Index[] = "SupplierID";
} // namespace Supplier

namespace OrderItems {
inline constexpr char Table[] = "OrderItems";
inline constexpr char OrderItemsId[] = "OrderItemsId";
inline constexpr char Date[] = "Date";
inline constexpr char RqDate[] = "RqDate";
inline constexpr char ClockNo[] = "ClockNo";
inline constexpr char Quantity[] = "Quantity";
inline constexpr char OutstandingQuantity[] = "OutstandingQuantity";
inline constexpr char Comment[] = "Comment";
inline constexpr char PartRef[] = "PartRef";
inline constexpr char UnitValue[] = "UnitValue";
inline constexpr char Index[] = "OrderItemsID"; // the index ends in a capital D, its field does not
} // namespace OrderItems

enum class FieldKind { Text, Number };

struct FieldSpec {
    QString name;
    FieldKind kind;
};

struct IndexSpec {
    QString name;
    QString field;
    bool unique;
};

struct TableSpec {
    QString name;
    QList<FieldSpec> fields;
    IndexSpec index;

    const FieldSpec* field(const QString& fieldName) const;
};

// The four tables of the stores database, their fields and their named indexes.
const QList<TableSpec>& storesTables();
QStringList storesTableNames();
const TableSpec* table(const QString& tableName);

} // namespace Marrowick::Schema

namespace Marrowick {

// Quotes a table, field or index name as an SQL identifier, so any name read from a file is safe.
inline QString quoteIdentifier(const QString& name) {
    return SqlText::quotedName(name);
}

} // namespace Marrowick
