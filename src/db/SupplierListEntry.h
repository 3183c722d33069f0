#pragma once

#include "common/Result.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace Marrowick {

class TableCursor;

// One entry of a supplier drop-down (the supplier window's list, the order form's supplier choice).
// The entry keeps its supplier's ID beside its text, so the supplier is found again whatever the
// company name holds, a "|" included.
struct SupplierListEntry {
    QString text;
    QString supplierId;

    bool operator==(const SupplierListEntry& other) const {
        return text == other.text && supplierId == other.supplierId;
    }
};

} // namespace Marrowick

Q_DECLARE_TYPEINFO(Marrowick::SupplierListEntry, Q_RELOCATABLE_TYPE);

namespace Marrowick {
namespace SupplierEntries {

// "Company Name | Supplier ID": every supplier has one.
QString nameEntry(const QString& companyName, const QString& supplierId);

// A supplier is listed under its group too when it has a group and its company name does not already
// begin with it, letter case counting: "CUT" and "Northern Cutters Ltd" do, "CUT" and "CUTTING Co" do not,
// "cut" and "CUTTING Co" do.
bool hasGroupEntry(const QString& group, const QString& companyName);

// The group immediately followed by the name entry: "CUTNorthern Cutters Ltd | NC01".
QString groupEntry(const QString& group, const QString& companyName, const QString& supplierId);

// The entries of one supplier in the order they are listed: the group entry where there is one, then
// the name entry.
QList<SupplierListEntry> entriesOf(const QString& supplierId, const QString& group, const QString& companyName);

// Sorts entries in the order of every sorted list (ListOrder), entries of equal text by supplier ID.
void sortEntries(QList<SupplierListEntry>& entries);

// The supplier ID written in an entry's text: everything after its first "|" and the space that
// follows it. A company name holding "|" makes this the wrong text; use supplierIdOf() with the ID
// kept beside the entry wherever there is one.
QString supplierIdFromText(const QString& entryText);

// The supplier ID of an entry: the ID kept with it (a valid keptId, even an empty text), else the one
// written in its text.
QString supplierIdOf(const QString& entryText, const QVariant& keptId);

// The entries of every supplier of the table the cursor is open on, unsorted, read in one pass.
// The cursor does not move.
Result<QList<SupplierListEntry>> readAll(TableCursor& suppliers);

} // namespace SupplierEntries
} // namespace Marrowick
