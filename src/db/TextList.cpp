/*
 * Keeps every text's UTF-8 bytes back to back in m_bytes, with m_ends[row] holding the offset one
 * past that row's last byte, so row r spans from m_ends[r-1] (or 0) to m_ends[r]. Insert and
 * remove splice the bytes and shift every later end by the byte count. Null flags live in m_null
 * only once some row is null. Searching compares bytes: indexOf is exact, while insertionRow and
 * sort use ListOrder's comparison.
 */
#include "db/TextList.h"

#include "db/ListOrder.h"

namespace Marrowick {

TextList::TextList(const QStringList& texts) {
    m_ends.reserve(size_t(texts.size()));
    for (const QString& text : texts)
        append(text);
}

QStringList TextList::texts() const {
    QStringList all;
    all.reserve(size());
    for (qsizetype row = 0; row < size(); ++row)
        all.append(text(row));
    return all;
}

void TextList::reserve(qsizetype count, size_t bytes) {
    m_ends.reserve(size_t(count));
    m_bytes.reserve(bytes);
}

// A null QString is flagged null rather than stored as an empty text; both hold no bytes.
void TextList::append(const QString& text) {
    if (text.isNull()) {
        appendNull();
        return;
    }
    const QByteArray bytes = text.toUtf8();
    append(std::string_view(bytes.constData(), size_t(bytes.size())));
}

void TextList::appendNull() {
    append(std::string_view());
    setNull(size() - 1, true);
}

// m_null is created, as all false, only when a row first becomes null, so a list without nulls
// pays nothing; clearing a flag while it is empty is a no-op.
void TextList::setNull(qsizetype row, bool null) {
    if (m_null.empty()) {
        if (!null)
            return;
        m_null.assign(m_ends.size(), false);
    }
    m_null[size_t(row)] = null;
}

// Example: ends [3,5], inserting "xy" at row 1: start is 3, ends become [3,3,5] and then, from row
// 1 on, add 2, giving [3,5,7].
void TextList::insert(qsizetype row, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const size_t start = row == 0 ? 0 : m_ends[size_t(row) - 1];
    m_bytes.insert(start, bytes.constData(), size_t(bytes.size()));
    m_ends.insert(m_ends.begin() + row, start);
    for (size_t later = size_t(row); later < m_ends.size(); ++later)
        m_ends[later] += size_t(bytes.size());
    if (!m_null.empty())
        m_null.insert(m_null.begin() + row, false);
    setNull(row, text.isNull());
}

void TextList::remove(qsizetype row) {
    const size_t start = row == 0 ? 0 : m_ends[size_t(row) - 1];
    const size_t length = m_ends[size_t(row)] - start;
    m_bytes.erase(start, length);
    m_ends.erase(m_ends.begin() + row);
    for (size_t later = size_t(row); later < m_ends.size(); ++later)
        m_ends[later] -= length;
    if (!m_null.empty())
        m_null.erase(m_null.begin() + row);
}

void TextList::squeeze() {
    m_bytes.shrink_to_fit();
    m_ends.shrink_to_fit();
    m_null.shrink_to_fit();
}

// A linear byte comparison, so letter case counts; a null row matches an empty text, since it
// holds no bytes.
qsizetype TextList::indexOf(const QString& text) const {
    const QByteArray bytes = text.toUtf8();
    const std::string_view wanted(bytes.constData(), size_t(bytes.size()));
    for (qsizetype row = 0; row < size(); ++row) {
        if (utf8(row) == wanted)
            return row;
    }
    return -1;
}

// An upper-bound binary search: equal texts move low past them, so the row lands after them. It
// assumes the list is already in list order.
qsizetype TextList::insertionRow(const QString& text) const {
    const QByteArray bytes = text.toUtf8();
    const std::string_view wanted(bytes.constData(), size_t(bytes.size()));
    qsizetype low = 0;
    qsizetype high = size();
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        if (ListOrder::compareUtf8(wanted, utf8(middle)) < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

bool TextList::isSorted() const {
    for (qsizetype row = 1; row < size(); ++row) {
        if (ListOrder::compareUtf8(utf8(row - 1), utf8(row)) > 0)
            return false;
    }
    return true;
}

// The sorted list is rebuilt row by row, because the bytes must lie in the new order; null flags
// are carried over with their rows.
void TextList::sort() {
    if (isSorted())
        return;
    const std::vector<qsizetype> order =
        ListOrder::sortedPositionsUtf8(size(), [this](qsizetype row) { return utf8(row); });
    TextList sorted;
    sorted.reserve(size(), m_bytes.size());
    for (const qsizetype row : order) {
        if (isNull(row))
            sorted.appendNull();
        else
            sorted.append(utf8(row));
    }
    *this = std::move(sorted);
}

} // namespace Marrowick
