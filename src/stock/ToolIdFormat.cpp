/*
 * Builds the two display texts of an ID format and checks a new tool ID against it. Each function
 * only reads the IdFormatWords it is given.
 */
#include "stock/ToolIdFormat.h"

namespace Marrowick::ToolIdFormat {

QString toolIdTemplate(const IdFormatWords& format) {
    const QChar space(u' ');
    return format.formatId + space + format.word2 + space + format.word3 + space + format.word4;
}

QString formatDescription(const IdFormatWords& format) {
    const QString separator = QStringLiteral(" , ");
    return format.descWord1 + separator + format.descWord2 + separator + format.descWord3 + separator +
           format.descWord4;
}

bool passesRule(const QString& newToolId, const IdFormatWords& format) {
    if (!newToolId.startsWith(format.formatId, Qt::CaseSensitive))
        return false;
    const QChar point(u'.');
    if (!format.word2.contains(point))
        return true;
    // The template holds a "." here; an ID without one (index -1) fails.
    const qsizetype templatePoint = (format.formatId + QChar(u' ') + format.word2).indexOf(point);
    // With family "DRILL" and pattern "00.00", the template's point stands at index 8. So "DRILL
    // 12.50" passes and "DRILL 1.50", whose point is at 7, fails.
    return newToolId.indexOf(point) == templatePoint;
}

} // namespace Marrowick::ToolIdFormat
