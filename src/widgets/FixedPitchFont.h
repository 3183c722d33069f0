#pragma once

#include <QFont>
#include <QStringList>

namespace Marrowick {

// Courier 9.75 where it is installed; otherwise the nearest fixed-pitch face. Texts laid out in columns
// (the help text, a tool ID under its template) stay aligned in it.
inline QFont fixedPitchFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Courier"), QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                      QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(9.75);
    return font;
}

} // namespace Marrowick
