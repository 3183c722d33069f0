#pragma once

#include <QFont>
#include <QStringList>

namespace Marrowick {

// Courier 9.75 where it is installed; otherwise the nearest fixed-pitch face, so that the help text's
// own column layout stays aligned.
inline QFont helpTextFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Courier"), QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                      QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(9.75);
    return font;
}

} // namespace Marrowick
