#pragma once

#include <QString>

namespace Marrowick::SqlText {

// A table, field or function name as an SQL identifier, whatever it holds.
inline QString quotedName(const QString& name) {
    QString text = name;
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// A text as an SQL string literal, whatever it holds.
inline QString textLiteral(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

} // namespace Marrowick::SqlText
