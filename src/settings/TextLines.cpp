/*
 * Decodes the bytes of the program's text files and splits the decoded text into lines.
 * TextLines::decode tries UTF-8 on the bytes behind a leading byte-order mark. On any decoding
 * error it falls back to the Windows-1252 decoding of all the bytes. split then cuts the text at
 * each CR, taking an LF straight after it as part of the same line end. The Windows1252 decoder
 * and encoder share one table for bytes 0x80 to 0x9F.
 */
#include "settings/TextLines.h"

#include <QStringDecoder>

namespace Marrowick {

namespace Windows1252 {

namespace {

// The characters of bytes 0x80 to 0x9F; the rest of the page is Latin-1.
constexpr char16_t upperControls[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

QString decode(const QByteArray& bytes) {
    // The text has one character per byte, so it is sized to the byte count and filled in place.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char b : bytes) {
        const auto byte = static_cast<unsigned char>(b);
        *out++ = QChar(byte >= 0x80 && byte < 0xA0 ? upperControls[byte - 0x80] : char16_t(byte));
    }
    return text;
}

std::optional<QByteArray> encode(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            bytes.append(char(u));
            continue;
        }
        int found = -1;
        // A linear search of the 32 entries gives the byte 0x80 plus the entry's index. A
        // character found nowhere makes the whole text unencodable.
        for (int i = 0; i < 32 && found < 0; ++i) {
            if (upperControls[i] == u)
                found = i;
        }
        if (found < 0)
            return std::nullopt;
        bytes.append(char(0x80 + found));
    }
    return bytes;
}

} // namespace Windows1252

namespace TextLines {

QString decode(const QByteArray& bytes, TextEncoding* encoding) {
    const bool marked = bytes.startsWith(Utf8Bom);
    // sizeof counts the terminating null, so subtracting one skips exactly the three bytes of the
    // mark.
    const QByteArray body = marked ? bytes.mid(qsizetype(sizeof(Utf8Bom) - 1)) : bytes;
    // Keep a byte-order mark inside the text as it stands: only the one at the start is the file's.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(body);
    TextEncoding found = marked ? TextEncoding::Utf8WithBom : TextEncoding::Utf8;
    // The fallback decodes the original bytes with any mark included, so a file that is not valid
    // UTF-8 is read as 8-bit text throughout.
    if (utf8.hasError()) {
        found = TextEncoding::EightBit;
        text = Windows1252::decode(bytes);
    }
    if (encoding)
        *encoding = found;
    return text;
}

QStringList split(const QString& text, int maxLines) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    // A negative maxLines drops the limit; zero returns an empty list straight away.
    while (start < size && (maxLines < 0 || lines.size() < maxLines)) {
        qsizetype end = text.indexOf(QLatin1Char('\r'), start);
        if (end < 0)
            end = size;
        lines.append(text.mid(start, end - start));
        // With "a\r\nb\r", the first line is "a" and start jumps past CR LF to 3. The next line is
        // "b" and start reaches 5, the size, so no empty third line follows.
        if (end + 1 < size && text[end + 1] == QLatin1Char('\n'))
            start = end + 2;
        else
            start = end + 1;
    }
    return lines;
}

} // namespace TextLines

} // namespace Marrowick
