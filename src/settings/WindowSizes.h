#pragma once

#include "common/Result.h"

#include <QSize>
#include <QString>

#include <optional>

namespace Marrowick {

class ProgramFolder;

// The sizes the resizable windows had when they were last closed, one line a window in the program
// folder's WindowSizes.ini: the window's name, its width and its height ("StockHistory 1100 600").
// A missing file or line, or one that cannot be read, just means the window opens at its own size.
namespace WindowSizes {

inline constexpr char FileName[] = "WindowSizes.ini";

std::optional<QSize> read(const ProgramFolder& folder, const QString& window);
// Keeps size for window, replacing its earlier line and keeping the other windows' lines.
Status write(const ProgramFolder& folder, const QString& window, const QSize& size);

} // namespace WindowSizes
} // namespace Marrowick
