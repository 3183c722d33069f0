#pragma once

#include "common/Result.h"

#include <QString>
#include <QStringList>

namespace Marrowick {

// The small settings files of the program folder: one value per line, every line ended by CR LF.
// Files are written as UTF-8 and read as TextLines reads them (UTF-8, else the Windows-1252 text of
// older installations; a line ends at CR LF or a lone CR), so every text the program writes reads back
// as it was.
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

// The bytes of a settings file holding lines.
QByteArray encodeLines(const QStringList& lines);

} // namespace SettingsFile

// Names of the files the program keeps in its program folder.
namespace FileNames {
inline constexpr char StoresPos[] = "StoresPos.ini";
inline constexpr char CurrentOrder[] = "CurrentOrder.ini";
inline constexpr char CurrentSupplier[] = "CurrentSupplier.ini";
inline constexpr char HeadingAddress[] = "HeadingAddress.ini";
inline constexpr char HelpModuleItem[] = "HelpModuleItem.ini";
inline constexpr char HelpText[] = "MarrowickHelp.txt";
// The SHA-256 (hex) of the shipped help text last put in the folder: a help text that still has it is unedited.
inline constexpr char HelpTextShipped[] = "MarrowickHelp.shipped";
inline constexpr char ProductDescriptor[] = "Marrowick.desc";
inline constexpr char DefaultDatabase[] = "Stores.mdb";
} // namespace FileNames

} // namespace Marrowick
