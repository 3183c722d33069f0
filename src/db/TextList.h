#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

namespace Marrowick {

// A long list of short texts (the tool IDs of a stores database) kept compactly: every text in one UTF-8
// buffer, each found by where it ends. A million tool IDs take some twenty megabytes, not the hundreds a
// list of strings or of list widget items takes; a text becomes a QString only when it is shown.
// A null text (an empty field, as a cursor reads it) stays null, apart from an empty one: it is listed and
// ordered as an empty text.
class TextList {
public:
    TextList() = default;
    explicit TextList(const QStringList& texts);

    qsizetype size() const { return qsizetype(m_ends.size()); }
    bool isEmpty() const { return m_ends.empty(); }
    std::string_view utf8(qsizetype row) const {
        const size_t start = row == 0 ? 0 : m_ends[size_t(row) - 1];
        return std::string_view(m_bytes).substr(start, m_ends[size_t(row)] - start);
    }
    QString text(qsizetype row) const {
        if (isNull(row))
            return QString();
        const std::string_view bytes = utf8(row);
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    }
    bool isNull(qsizetype row) const { return !m_null.empty() && m_null[size_t(row)]; }
    void setNull(qsizetype row, bool null);
    QStringList texts() const;

    void reserve(qsizetype count, size_t bytes);
    void append(std::string_view utf8) {
        m_bytes.append(utf8);
        m_ends.push_back(m_bytes.size());
        if (!m_null.empty())
            m_null.push_back(false);
    }
    void appendNull();
    void append(const QString& text);
    void insert(qsizetype row, const QString& text);
    void remove(qsizetype row);
    // Gives back memory reserved beyond what the texts take.
    void squeeze();

    // The row of the first text that is exactly text (letter case counting), else -1.
    qsizetype indexOf(const QString& text) const;
    // Where text would go in a list in list order: after every text that is not after it.
    qsizetype insertionRow(const QString& text) const;

    // Puts the texts in list order (ListOrder). Texts read in the case-blind order of an index are found
    // in order already in one pass; only a list that is not is sorted.
    void sort();
    // Whether the texts are in list order.
    bool isSorted() const;

private:
    std::string m_bytes;
    std::vector<size_t> m_ends;
    // Which texts are null; empty while none is.
    std::vector<bool> m_null;
};

} // namespace Marrowick
