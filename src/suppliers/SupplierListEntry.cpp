#include "suppliers/SupplierListEntry.h"

#include <algorithm>

namespace Marrowick::SupplierEntries {

QString nameEntry(const QString& companyName, const QString& supplierId) {
    return companyName + QLatin1String(" | ") + supplierId;
}

bool hasGroupEntry(const QString& group, const QString& companyName) {
    return !group.isEmpty() && !companyName.startsWith(group, Qt::CaseSensitive);
}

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
    std::sort(entries.begin(), entries.end(), [](const SupplierListEntry& a, const SupplierListEntry& b) {
        if (int byText = a.text.compare(b.text, Qt::CaseInsensitive); byText != 0)
            return byText < 0;
        if (int byCase = a.text.compare(b.text, Qt::CaseSensitive); byCase != 0)
            return byCase < 0;
        return a.supplierId < b.supplierId;
    });
}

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
