#pragma once

#include "common/Result.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace Marrowick {

// The small settings files of the program folder: one value per line, every line ended by CR LF.
// A line ends at CR LF or at a lone CR; a lone LF is a character of its line like any other.
// Files are written as UTF-8. A file whose bytes are valid UTF-8 is read as UTF-8, any other as the
// Windows-1252 text of older installations, so every text the program writes reads back as it was.
namespace SettingsFile {

// The text of the file's first line; an empty file gives empty text. Fails when the file cannot be read.
Result<QString> readFirstLine(const QString& path);

// Up to maxLines lines from the start of the file (fewer when the file ends sooner).
Result<QStringList> readLines(const QString& path, int maxLines);

// Exactly count values: the file's lines, then empty text once the file has ended.
Result<QStringList> readPadded(const QString& path, int count);

// Replaces the file by the given lines, each followed by CR LF. The new content is written to a
// temporary file that is renamed over the old one, so the file is either old or new, never half-written.
// A value holding a CR would not read back as one line: it is refused and the file left as it was.
Status replace(const QString& path, const QStringList& lines);

// Splitting and joining, shared with the other line-based files of the program.
QStringList splitLines(const QByteArray& bytes, int maxLines = -1);
QString decodeText(const QByteArray& bytes);
QByteArray encodeLines(const QStringList& lines);

} // namespace SettingsFile

// The 8-bit code page of the older installations' text files. Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D,
// which the code page leaves undefined, stand for the control characters of the same number (as
// Windows reads them), so every byte has a character and every such character its byte.
namespace Windows1252 {
QString decode(const QByteArray& bytes);
// The bytes of text, or nothing when a character has no place in the code page.
std::optional<QByteArray> encode(const QString& text);
} // namespace Windows1252

// Names of the files the program keeps in its program folder.
namespace FileNames {
inline constexpr char StoresPos[] = "StoresPos.ini";
inline constexpr char CurrentOrder[] = "CurrentOrder.ini";
inline constexpr char CurrentSupplier[] = "CurrentSupplier.ini";
inline constexpr char HeadingAddress[] = "HeadingAddress.ini";
inline constexpr char HelpModuleItem[] = "HelpModuleItem.ini";
inline constexpr char HelpText[] = "MarrowickHelp.txt";
inline constexpr char ProductDescriptor[] = "Marrowick.desc";
inline constexpr char DefaultDatabase[] = "Stores.mdb";
} // namespace FileNames

} // namespace Marrowick
