#pragma once

#include <QString>

namespace Marrowick {

// One standard tool ID format: the family name every tool ID of the format begins with, the pattern of
// the second, third and fourth words, and what each of the four words stands for.
struct IdFormatWords {
    QString formatId;
    QString word2;
    QString word3;
    QString word4;
    QString descWord1;
    QString descWord2;
    QString descWord3;
    QString descWord4;
};

namespace ToolIdFormat {

// The four words joined by single spaces, always with all three spaces, so that a new tool ID typed
// under it in the same fixed-pitch font lines up word for word: "DRILL 00.00 HSS ".
QString toolIdTemplate(const IdFormatWords& format);

// The four word descriptions joined by " , ", always with all three separators.
QString formatDescription(const IdFormatWords& format);

// The rule a new tool ID must pass before it is added under the current format:
// - it begins with the family name, letter case counting;
// - when the second word's pattern holds a ".", the new ID's first "." stands at the same position as
//   the first "." of the template (family name, one space, second word).
// Nothing else is checked. With no current format (empty family name and pattern) every ID passes.
bool passesRule(const QString& newToolId, const IdFormatWords& format);

} // namespace ToolIdFormat
} // namespace Marrowick
