/*
 * Builds the texts of supplier drop-down entries and recovers supplier IDs from them. entriesOf
 * and readAll apply the same rule to each supplier: a group entry when hasGroupEntry allows one,
 * then the name entry, each with the supplier ID kept beside its text. readAll takes the three
 * needed columns in a single readColumns pass, and sortEntries orders the result through
 * ListOrder. supplierIdOf prefers the kept ID and falls back to parsing the text.
 */
#include "db/SupplierListEntry.h"

#include "db/ListOrder.h"
#include "db/Schema.h"
#include "db/TableCursor.h"

#include <QStringBuilder>

#include <vector>

namespace Marrowick::SupplierEntries {

// Entries are built in one allocation each: lists of thousands of suppliers are built at every
// activation.
QString nameEntry(const QString& companyName, const QString& supplierId) {
    return companyName % QLatin1String(" | ") % supplierId;
}

bool hasGroupEntry(const QString& group, const QString& companyName) {
    // An empty group never gives a group entry; the prefix test counts letter case.
    return !group.isEmpty() && !companyName.startsWith(group, Qt::CaseSensitive);
}

QString groupEntry(const QString& group, const QString& companyName, const QString& supplierId) {
    return group % companyName % QLatin1String(" | ") % supplierId;
}

// This must stay in step with the loop in readAll, which builds the same entries without a list
// for each supplier.
QList<SupplierListEntry> entriesOf(const QString& supplierId, const QString& group, const QString& companyName) {
    QList<SupplierListEntry> entries;
    if (hasGroupEntry(group, companyName))
        entries.append({groupEntry(group, companyName, supplierId), supplierId});
    entries.append({nameEntry(companyName, supplierId), supplierId});
    return entries;
}

void sortEntries(QList<SupplierListEntry>& entries) {
    // ListOrder is given each entry's text plus a tie-break on supplier ID, and returns positions
    // in sorted order; the entries are then moved out into that order.
    const std::vector<qsizetype> order = ListOrder::sortedPositions(
        entries.size(), [&entries](qsizetype position) -> const QString& { return entries.at(position).text; },
        [&entries](qsizetype a, qsizetype b) { return entries.at(a).supplierId < entries.at(b).supplierId; });
    QList<SupplierListEntry> sorted;
    sorted.reserve(entries.size());
    for (const qsizetype position : order)
        sorted.append(std::move(entries[position]));
    entries = std::move(sorted);
}

QString supplierIdFromText(const QString& entryText) {
    // The text after the first "|" and one space is the ID: in "Acme | A1" the bar stands at 5, so
    // mid(7) gives "A1". A text with no bar gives an empty ID.
    const qsizetype bar = entryText.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return QString();
    return entryText.mid(bar + 2);
}

QString supplierIdOf(const QString& entryText, const QVariant& keptId) {
    // A valid kept ID wins even when it is empty, and the text is then never parsed.
    if (keptId.isValid())
        return keptId.toString();
    return supplierIdFromText(entryText);
}

Result<QList<SupplierListEntry>> readAll(TableCursor& suppliers) {
    namespace Field = Schema::Supplier;
    Result<QList<QStringList>> columns =
        suppliers.readColumns({QString::fromLatin1(Field::SupplierID), QString::fromLatin1(Field::Group),
                               QString::fromLatin1(Field::AddressLine1)});
    if (!columns)
        return columns.status();
    const QStringList& supplierIds = columns->at(0);
    const QStringList& groups = columns->at(1);
    const QStringList& companyNames = columns->at(2);
    QList<SupplierListEntry> entries;
    // Room for two entries per supplier covers the case where every supplier has a group entry.
    entries.reserve(supplierIds.size() * 2);
    for (qsizetype record = 0; record < supplierIds.size(); ++record) {
        const QString& supplierId = supplierIds.at(record);
        const QString& group = groups.at(record);
        const QString& companyName = companyNames.at(record);
        if (hasGroupEntry(group, companyName))
            entries.append({groupEntry(group, companyName, supplierId), supplierId});
        entries.append({nameEntry(companyName, supplierId), supplierId});
    }
    return entries;
}

} // namespace Marrowick::SupplierEntries
