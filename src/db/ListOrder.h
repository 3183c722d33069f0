#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <string_view>
#include <vector>

namespace Marrowick::ListOrder {

// The one order of every sorted list the storekeeper reads (tools, ID formats, suppliers): alphabetical
// without letter case, as a person reads such a list, so "atool" stands before "ZTOOL" and "é" beside "É".
// Texts are compared by their case-folded form in code point order; texts that differ only in letter
// case then stand in a fixed order, by code unit ("DRILL" before "Drill" before "drill").
int compare(const QString& a, const QString& b);
inline bool before(const QString& a, const QString& b) {
    return compare(a, b) < 0;
}
// The same comparison of two texts held as UTF-8: the order of QString::fromUtf8 of each. Texts of plain
// ASCII, nearly every tool ID, are compared byte by byte, without making a QString.
int compareUtf8(std::string_view a, std::string_view b);

// The positions 0 .. count - 1 in list order of the texts textAt(position). Positions whose texts are
// the same in every letter go by tieBreak ("a before b") when one is given, then by position, so the
// order never depends on the sort. Each text is folded once, not at every comparison: lists of a
// hundred thousand tools are sorted at every activation.
std::vector<qsizetype> sortedPositions(qsizetype count, const std::function<const QString&(qsizetype)>& textAt,
                                       const std::function<bool(qsizetype, qsizetype)>& tieBreak = {});
// The same for texts held as UTF-8.
std::vector<qsizetype> sortedPositionsUtf8(qsizetype count, const std::function<std::string_view(qsizetype)>& textAt,
                                           const std::function<bool(qsizetype, qsizetype)>& tieBreak = {});

// Puts texts in list order.
void sort(QStringList& texts);

} // namespace Marrowick::ListOrder
