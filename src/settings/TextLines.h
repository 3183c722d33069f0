#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace Marrowick {

// How a text file of the program folder (a settings file, the help text) was stored.
enum class TextEncoding {
    Utf8,
    Utf8WithBom, // UTF-8 behind the byte-order mark an editor put in front
    EightBit,    // not valid UTF-8: the Windows-1252 text of older installations
};

// Reading the program's line-based text files. A file whose bytes are valid UTF-8 (behind a byte-order
// mark or not) is UTF-8, any other the 8-bit text of older installations. A line ends at CR LF or at a
// lone CR; a lone LF is a character of its line like any other.
namespace TextLines {

// The UTF-8 byte-order mark.
inline constexpr char Utf8Bom[] = "\xEF\xBB\xBF";

// The text of a file's bytes, without the byte-order mark in front (one further in stays in the text).
QString decode(const QByteArray& bytes, TextEncoding* encoding = nullptr);

// Up to maxLines lines of text (all of them when maxLines is negative); a line end at the very end
// starts no further line.
QStringList split(const QString& text, int maxLines = -1);

} // namespace TextLines

// The 8-bit code page of the older installations' text files. Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D,
// which the code page leaves undefined, stand for the control characters of the same number (as
// Windows reads them), so every byte has a character and every such character its byte.
namespace Windows1252 {
QString decode(const QByteArray& bytes);
// The bytes of text, or nothing when a character has no place in the code page.
std::optional<QByteArray> encode(const QString& text);
} // namespace Windows1252

} // namespace Marrowick
