/*
 * Keeps the last sizes of the resizable windows in one settings file of the program folder, one
 * line per window. read scans the leading lines for the first valid line that names the window.
 * write reads the same lines, drops blank ones and any whose first word is the window, appends the
 * new line and replaces the file.
 */
#include "settings/WindowSizes.h"

#include "settings/ProgramFolder.h"
#include "settings/SettingsFile.h"

#include <QFileInfo>

namespace Marrowick::WindowSizes {

namespace {

// A window of this program is never wider or taller than this many pixels; more is a damaged line.
constexpr int LargestSide = 100000;

// Both read and write look at no more than this many lines, so a rewrite keeps at most this many
// earlier lines.
constexpr int KeptWindows = 50;

QString pathIn(const ProgramFolder& folder) {
    return folder.filePath(QString::fromLatin1(FileName));
}

std::optional<QSize> sizeOf(const QString& line, const QString& window) {
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // "StockHistory 1100 600" gives 1100 by 600. A fourth word, another window's name or a word
    // that is not a number makes the line count as absent.
    if (words.size() != 3 || words.at(0) != window)
        return std::nullopt;
    bool wide = false;
    bool tall = false;
    const int width = words.at(1).toInt(&wide);
    const int height = words.at(2).toInt(&tall);
    if (!wide || !tall || width <= 0 || height <= 0 || width > LargestSide || height > LargestSide)
        return std::nullopt;
    return QSize(width, height);
}

} // namespace

std::optional<QSize> read(const ProgramFolder& folder, const QString& window) {
    const QString path = pathIn(folder);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const Result<QStringList> lines = SettingsFile::readLines(path, KeptWindows);
    if (!lines)
        return std::nullopt;
    for (const QString& line : *lines) {
        if (const std::optional<QSize> size = sizeOf(line, window))
            return size;
    }
    return std::nullopt;
}

Status write(const ProgramFolder& folder, const QString& window, const QSize& size) {
    const QString path = pathIn(folder);
    QStringList kept;
    if (QFileInfo::exists(path)) {
        const Result<QStringList> lines = SettingsFile::readLines(path, KeptWindows);
        // A file that cannot be read is rewritten holding only the new line.
        if (lines) {
            for (const QString& line : *lines) {
                if (!line.trimmed().isEmpty() && line.section(QLatin1Char(' '), 0, 0) != window)
                    kept.append(line);
            }
        }
    }
    kept.append(QStringLiteral("%1 %2 %3").arg(window).arg(size.width()).arg(size.height()));
    return SettingsFile::replace(path, kept);
}

} // namespace Marrowick::WindowSizes
