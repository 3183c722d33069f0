/*
 * Builds the supplier drop-down's entries and reads an ID back from a chosen one. entriesOf gives
 * each supplier a name entry, and sometimes a group entry too, both carrying its ID. sortEntries
 * orders the whole list. supplierIdOf prefers the ID kept with an entry over one parsed from its
 * text.
 */
#include "suppliers/SupplierListEntry.h"

#include <algorithm>
#include <vector>

namespace Marrowick::SupplierEntries {

QString nameEntry(const QString& companyName, const QString& supplierId) {
    return companyName + QLatin1String(" | ") + supplierId;
}

// No group entry is made for an empty group, or for a company name that already starts with the
// group, letter case counting.
bool hasGroupEntry(const QString& group, const QString& companyName) {
    return !group.isEmpty() && !companyName.startsWith(group, Qt::CaseSensitive);
}

// The group and the name entry join with no separator: "G", "Bolt Co" and S1 give "GBolt Co | S1".
QString groupEntry(const QString& group, const QString& companyName, const QString& supplierId) {
    return group + nameEntry(companyName, supplierId);
}

QList<SupplierListEntry> entriesOf(const QString& supplierId, const QString& group, const QString& companyName) {
    QList<SupplierListEntry> entries;
    if (hasGroupEntry(group, companyName))
        entries.append({groupEntry(group, companyName, supplierId), supplierId});
    entries.append({nameEntry(companyName, supplierId), supplierId});
    return entries;
}

void sortEntries(QList<SupplierListEntry>& entries) {
    // Each text is case-folded once, so the sort compares plain strings instead of folding both
    // sides of every comparison.
    struct Keyed {
        QString folded;
        const SupplierListEntry* entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(entries.size()));
    for (const SupplierListEntry& entry : entries)
        keyed.push_back({entry.text.toCaseFolded(), &entry});
    // Ties on the folded text fall back to the exact text, then to the ID, so entries that are
    // equal but for case still get one fixed order.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (int byText = QString::compare(a.folded, b.folded, Qt::CaseSensitive); byText != 0)
            return byText < 0;
        if (int byCase = QString::compare(a.entry->text, b.entry->text, Qt::CaseSensitive); byCase != 0)
            return byCase < 0;
        return a.entry->supplierId < b.entry->supplierId;
    });
    QList<SupplierListEntry> sorted;
    sorted.reserve(entries.size());
    for (const Keyed& k : keyed)
        sorted.append(*k.entry);
    entries = std::move(sorted);
}

// The ID starts two characters past the first "|". In "Bolt Co | S1" the bar is at 8, so mid(10)
// is "S1"; text without a bar gives empty.
QString supplierIdFromText(const QString& entryText) {
    const qsizetype bar = entryText.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return QString();
    return entryText.mid(bar + 2);
}

QString supplierIdOf(const QString& entryText, const QVariant& keptId) {
    if (keptId.isValid())
        return keptId.toString();
    return supplierIdFromText(entryText);
}

} // namespace Marrowick::SupplierEntries
