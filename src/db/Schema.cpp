/*
 * Holds the one description of the stores database's four tables, built on the first call and kept
 * for the life of the program, and looks tables and fields up in it by name without regard to
 * letter case. The lookups return pointers into that static list, so they stay valid and need no
 * freeing; a name not found gives nullptr.
 */
#include "db/Schema.h"

namespace Marrowick::Schema {

const FieldSpec* TableSpec::field(const QString& fieldName) const {
    for (const FieldSpec& candidate : fields) {
        // A case-insensitive match, so a field name as a file reports it, in any letter case,
        // finds its spec.
        if (candidate.name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &candidate;
    }
    return nullptr;
}

const QList<TableSpec>& storesTables() {
    // Built in a function-local static, initialized once on first use, and the lambda runs only
    // then.
    static const QList<TableSpec> tables = [] {
        const auto text = [](const char* name) { return FieldSpec{QString::fromLatin1(name), FieldKind::Text}; };
        const auto number = [](const char* name) { return FieldSpec{QString::fromLatin1(name), FieldKind::Number}; };
        // The flag marks whether the index is unique: true for Tools, IDFormat and Supplier, false
        // for OrderItems, where many lines share one order number.
        const auto index = [](const char* name, const char* field, bool unique) {
            return IndexSpec{QString::fromLatin1(name), QString::fromLatin1(field), unique};
        };
        QList<TableSpec> all;
        all.append({QString::fromLatin1(Tools::Table),
                    {text(Tools::PartRef), text(Tools::Description), number(Tools::CostEach), number(Tools::Quantity),
                     number(Tools::AllocatedQty)},
                    index(Tools::Index, Tools::PartRef, true)});
        all.append({QString::fromLatin1(IDFormat::Table),
                    {text(IDFormat::FormatID), text(IDFormat::Word2), text(IDFormat::Word3), text(IDFormat::Word4),
                     text(IDFormat::DescWord1), text(IDFormat::DescWord2), text(IDFormat::DescWord3),
                     text(IDFormat::DescWord4)},
                    index(IDFormat::Index, IDFormat::FormatID, true)});
        all.append({QString::fromLatin1(Supplier::Table),
                    {text(Supplier::SupplierID), text(Supplier::Group), text(Supplier::AddressLine1),
                     text(Supplier::AddressLine2), text(Supplier::AddressLine3), text(Supplier::AddressLine4),
                     text(Supplier::AddressLine5), text(Supplier::Telephone), text(Supplier::Fax)},
                    index(Supplier::Index, Supplier::SupplierID, true)});
        all.append({QString::fromLatin1(OrderItems::Table),
                    {text(OrderItems::OrderItemsId), text(OrderItems::Date), text(OrderItems::RqDate),
                     text(OrderItems::ClockNo), number(OrderItems::Quantity), number(OrderItems::OutstandingQuantity),
                     text(OrderItems::Comment), text(OrderItems::PartRef), number(OrderItems::UnitValue)},
                    index(OrderItems::Index, OrderItems::OrderItemsId, false)});
        return all;
    }();
    return tables;
}

// Names in the order of storesTables: Tools, IDFormat, Supplier, OrderItems.
QStringList storesTableNames() {
    QStringList names;
    for (const TableSpec& table : storesTables())
        names.append(table.name);
    return names;
}

const TableSpec* table(const QString& tableName) {
    for (const TableSpec& candidate : storesTables()) {
        // The same case-insensitive match as TableSpec::field.
        if (candidate.name.compare(tableName, Qt::CaseInsensitive) == 0)
            return &candidate;
    }
    return nullptr;
}

} // namespace Marrowick::Schema
