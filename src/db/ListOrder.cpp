#include "db/ListOrder.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <string>

namespace Marrowick::ListOrder {

namespace {

inline char foldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

// Appends the sort key of a text: case-folded, as UTF-8, whose bytes compare in code point order. Plain
// ASCII text, nearly every tool ID and company name, is folded byte by byte without Unicode tables.
void appendFoldedKey(const QString& text, std::string& keys) {
    const size_t start = keys.size();
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit >= 0x80) {
            keys.resize(start);
            keys += text.toCaseFolded().toStdString();
            return;
        }
        keys += foldAscii(char(unit));
    }
}

void appendFoldedKeyUtf8(std::string_view text, std::string& keys) {
    const size_t start = keys.size();
    keys.resize(start + text.size());
    char* out = keys.data() + start;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            keys.resize(start);
            keys += QString::fromUtf8(text.data(), qsizetype(text.size())).toCaseFolded().toStdString();
            return;
        }
        *out++ = foldAscii(c);
    }
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// One text's place in a sort: the first 24 bytes of its key as three numbers, which settle nearly every
// comparison without reaching into the key buffer (texts often share a long beginning: a group and a
// company name, a tool family), and where the rest of its key lies.
constexpr quint32 WordBytes = 8;
constexpr quint32 HeldBytes = 3 * WordBytes;

struct Keyed {
    quint64 words[3];
    quint64 offset;
    quint32 length;
    quint32 position;
};

quint64 bigEndianWord(const char* bytes, size_t count) {
    if (count >= 8) {
        quint64 word;
        std::memcpy(&word, bytes, 8);
        return qFromBigEndian(word);
    }
    quint64 word = 0;
    for (size_t i = 0; i < 8; ++i)
        word = (word << 8) | (i < count ? static_cast<unsigned char>(bytes[i]) : 0u);
    return word;
}

// Sorts texts through their folded keys; caseBefore(a, b) orders two positions whose keys are equal by code
// unit, tieBreak then orders texts equal in every letter, then their positions.
template <typename AppendKey, typename CaseCompare>
std::vector<qsizetype> sortKeyed(qsizetype count, AppendKey appendKey, CaseCompare caseCompare,
                                 const std::function<bool(qsizetype, qsizetype)>& tieBreak) {
    std::string keys;
    keys.reserve(size_t(count) * 16);
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(count));
    for (qsizetype position = 0; position < count; ++position) {
        const size_t offset = keys.size();
        appendKey(position, keys);
        keyed.push_back({{0, 0, 0}, offset, quint32(keys.size() - offset), quint32(position)});
    }
    for (Keyed& entry : keyed) {
        const char* key = keys.data() + entry.offset;
        for (quint32 word = 0; word < 3; ++word) {
            const quint32 start = std::min(word * WordBytes, entry.length);
            entry.words[word] = bigEndianWord(key + start, entry.length - start);
        }
    }
    const std::string_view all(keys);
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        for (int word = 0; word < 3; ++word) {
            if (a.words[word] != b.words[word])
                return a.words[word] < b.words[word];
        }
        if (a.length > HeldBytes || b.length > HeldBytes) {
            // The first bytes are equal, a shorter key padded with zeros: the rest decides.
            const quint32 heldA = std::min(HeldBytes, a.length);
            const quint32 heldB = std::min(HeldBytes, b.length);
            const std::string_view restA = all.substr(a.offset + heldA, a.length - heldA);
            const std::string_view restB = all.substr(b.offset + heldB, b.length - heldB);
            if (const int byRest = restA.compare(restB); byRest != 0)
                return byRest < 0;
        }
        if (a.length != b.length)
            return a.length < b.length;
        if (const int byCase = caseCompare(qsizetype(a.position), qsizetype(b.position)); byCase != 0)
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
        positions.push_back(qsizetype(entry.position));
    return positions;
}

} // namespace

int compare(const QString& a, const QString& b) {
    // Plain ASCII is compared as it is folded; the first letter beyond it sends both texts to their
    // folded keys.
    const qsizetype common = std::min(a.size(), b.size());
    const QChar* unitsA = a.constData();
    const QChar* unitsB = b.constData();
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t unitA = unitsA[i].unicode();
        const char16_t unitB = unitsB[i].unicode();
        if (unitA >= 0x80 || unitB >= 0x80) {
            std::string keyA;
            std::string keyB;
            appendFoldedKey(a, keyA);
            appendFoldedKey(b, keyB);
            if (const int byText = keyA.compare(keyB); byText != 0)
                return byText;
            return QString::compare(a, b, Qt::CaseSensitive);
        }
        const char foldedA = foldAscii(char(unitA));
        const char foldedB = foldAscii(char(unitB));
        if (foldedA != foldedB)
            return foldedA < foldedB ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return QString::compare(a, b, Qt::CaseSensitive);
}

int compareUtf8(std::string_view a, std::string_view b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const char byteA = a[i];
        const char byteB = b[i];
        if (static_cast<unsigned char>(byteA) >= 0x80 || static_cast<unsigned char>(byteB) >= 0x80)
            return compare(QString::fromUtf8(a.data(), qsizetype(a.size())),
                           QString::fromUtf8(b.data(), qsizetype(b.size())));
        const char foldedA = foldAscii(byteA);
        const char foldedB = foldAscii(byteB);
        if (foldedA != foldedB)
            return foldedA < foldedB ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    // Equal but for letter case, all ASCII: code unit order is byte order.
    const int byCase = a.compare(b);
    return byCase < 0 ? -1 : byCase > 0 ? 1 : 0;
}

std::vector<qsizetype> sortedPositions(qsizetype count, const std::function<const QString&(qsizetype)>& textAt,
                                       const std::function<bool(qsizetype, qsizetype)>& tieBreak) {
    return sortKeyed(
        count, [&](qsizetype position, std::string& keys) { appendFoldedKey(textAt(position), keys); },
        [&](qsizetype a, qsizetype b) { return QString::compare(textAt(a), textAt(b), Qt::CaseSensitive); },
        tieBreak);
}

std::vector<qsizetype> sortedPositionsUtf8(qsizetype count, const std::function<std::string_view(qsizetype)>& textAt,
                                           const std::function<bool(qsizetype, qsizetype)>& tieBreak) {
    return sortKeyed(
        count, [&](qsizetype position, std::string& keys) { appendFoldedKeyUtf8(textAt(position), keys); },
        [&](qsizetype a, qsizetype b) {
            const std::string_view textA = textAt(a);
            const std::string_view textB = textAt(b);
            if (isAscii(textA) && isAscii(textB)) {
                const int byCase = textA.compare(textB);
                return byCase < 0 ? -1 : byCase > 0 ? 1 : 0;
            }
            return QString::compare(QString::fromUtf8(textA.data(), qsizetype(textA.size())),
                                    QString::fromUtf8(textB.data(), qsizetype(textB.size())), Qt::CaseSensitive);
        },
        tieBreak);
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
