#include "db/ListOrder.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace Marrowick::ListOrder {

// Appends the sort key of a text: case-folded, as UTF-8, whose bytes compare in code point order. Plain
// ASCII text, nearly every tool ID and company name, is folded byte by byte without Unicode tables.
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

int compare(const QString& a, const QString& b) {
    std::string keyA;
    std::string keyB;
    appendFoldedKey(a, keyA);
    appendFoldedKey(b, keyB);
    if (const int byText = keyA.compare(keyB); byText != 0)
        return byText;
    return QString::compare(a, b, Qt::CaseSensitive);
}

std::vector<qsizetype> sortedPositions(qsizetype count, const std::function<const QString&(qsizetype)>& textAt,
                                       const std::function<bool(qsizetype, qsizetype)>& tieBreak) {
    // Every key goes into one shared buffer, so the sort compares plain bytes.
    struct Keyed {
        size_t offset;
        size_t length;
        qsizetype position;
    };
    std::string keys;
    keys.reserve(size_t(count) * 24);
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(count));
    for (qsizetype position = 0; position < count; ++position) {
        const size_t offset = keys.size();
        appendFoldedKey(textAt(position), keys);
        keyed.push_back({offset, keys.size() - offset, position});
    }
    const std::string_view all(keys);
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        if (const int byText = all.substr(a.offset, a.length).compare(all.substr(b.offset, b.length)); byText != 0)
            return byText < 0;
        if (const int byCase = QString::compare(textAt(a.position), textAt(b.position), Qt::CaseSensitive); byCase != 0)
            return byCase < 0;
        if (tieBreak) {
            if (tieBreak(a.position, b.position))
                return true;
            if (tieBreak(b.position, a.position))
                return false;
        }
        return a.position < b.position;
    });
    std::vector<qsizetype> positions;
    positions.reserve(keyed.size());
    for (const Keyed& entry : keyed)
        positions.push_back(entry.position);
    return positions;
}

void sort(QStringList& texts) {
    const std::vector<qsizetype> order =
        sortedPositions(texts.size(), [&texts](qsizetype position) -> const QString& { return texts.at(position); });
    QStringList sorted;
    sorted.reserve(texts.size());
    for (const qsizetype position : order)
        sorted.append(std::move(texts[position]));
    texts = std::move(sorted);
}

} // namespace Marrowick::ListOrder
