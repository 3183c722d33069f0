#pragma once

// What the writer of the interrupted-writes test writes in its round n, so that the test can tell
// every file's old and new content from a half-written one.

#include <QString>
#include <QStringList>

namespace Marrowick::Testing::InterruptedWrites {

inline constexpr int ToolCount = 40;
inline constexpr int QuantityEach = 100;

inline QStringList orderLines(qint64 n) {
    return {QStringLiteral("ORDER-%1").arg(n)};
}

// Long lines, so that a write takes more than one block of the file system.
inline QStringList headingLines(qint64 n) {
    QStringList lines;
    for (int k = 1; k <= 5; ++k)
        lines.append(QStringLiteral("Heading %1 line %2 ").arg(n).arg(k) + QString(3000, QLatin1Char('a' + k)));
    return lines;
}

inline QString helpText(qint64 n) {
    QStringList lines{QStringLiteral("Help %1").arg(n)};
    for (int k = 0; k < 400; ++k)
        lines.append(QStringLiteral("** Topic %1 ** of help round %2, with text enough to fill a line").arg(k).arg(n));
    return lines.join(QLatin1Char('\n'));
}

} // namespace Marrowick::Testing::InterruptedWrites
