#include "db/SupplierListEntry.h"

#include "db/Schema.h"
#include "db/TableCursor.h"

#include <QStringBuilder>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace Marrowick::SupplierEntries {

// Entries are built in one allocation each: lists of thousands of suppliers are built at every
// activation.
QString nameEntry(const QString& companyName, const QString& supplierId) {
    return companyName % QLatin1String(" | ") % supplierId;
}

bool hasGroupEntry(const QString& group, const QString& companyName) {
    return !group.isEmpty() && !companyName.startsWith(group, Qt::CaseSensitive);
}

QString groupEntry(const QString& group, const QString& companyName, const QString& supplierId) {
    return group % companyName % QLatin1String(" | ") % supplierId;
}

QList<SupplierListEntry> entriesOf(const QString& supplierId, const QString& group, const QString& companyName) {
    QList<SupplierListEntry> entries;
    if (hasGroupEntry(group, companyName))
        entries.append({groupEntry(group, companyName, supplierId), supplierId});
    entries.append({nameEntry(companyName, supplierId), supplierId});
    return entries;
}

// Appends the sort key of an entry text: case-folded, as UTF-8, whose bytes compare in code point
// order. Plain ASCII text, nearly every company name, is folded byte by byte without Unicode tables.
static void appendFoldedKey(const QString& text, std::string& keys) {
    const size_t start = keys.size();
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit >= 0x80) {
            keys.resize(start);
            keys += text.toCaseFolded().toStdString();
            return;
        }
        keys += char(unit >= 'A' && unit <= 'Z' ? unit + ('a' - 'A') : unit);
    }
}

void sortEntries(QList<SupplierListEntry>& entries) {
    // Each text is folded once into one shared buffer, so the sort compares plain bytes instead of
    // folding both sides of every comparison.
    struct Keyed {
        size_t offset;
        size_t length;
        qsizetype position;
    };
    std::string keys;
    keys.reserve(size_t(entries.size()) * 32);
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const size_t offset = keys.size();
        appendFoldedKey(entries.at(i).text, keys);
        keyed.push_back({offset, keys.size() - offset, i});
    }
    const std::string_view all(keys);
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        if (int byText = all.substr(a.offset, a.length).compare(all.substr(b.offset, b.length)); byText != 0)
            return byText < 0;
        const SupplierListEntry& first = entries.at(a.position);
        const SupplierListEntry& second = entries.at(b.position);
        if (int byCase = QString::compare(first.text, second.text, Qt::CaseSensitive); byCase != 0)
            return byCase < 0;
        return first.supplierId < second.supplierId;
    });
    // Entries are moved into their places in the list itself, following each cycle of the order.
    std::vector<qsizetype> target(keyed.size());
    for (size_t place = 0; place < keyed.size(); ++place)
        target[size_t(keyed[place].position)] = qsizetype(place);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        while (target[size_t(i)] != i) {
            const qsizetype j = target[size_t(i)];
            std::swap(entries[i], entries[j]);
            std::swap(target[size_t(i)], target[size_t(j)]);
        }
    }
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
