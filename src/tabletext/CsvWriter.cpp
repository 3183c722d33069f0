/*
 * Builds CSV text in a byte buffer and hands it to the device in blocks. Each add call appends one
 * cell's bytes and a comma, and endRow adds CR LF, flushing once the buffer reaches FlushSize.
 * Whatever is left below that size reaches the device only through a later flush(). A failed write
 * is kept in m_failed and m_error, and every later flush returns it without writing.
 */
#include "tabletext/CsvWriter.h"

#include "tabletext/CellText.h"

#include <QIODevice>
#include <QString>

#include <charconv>
#include <cmath>
#include <cstring>

namespace Marrowick {

namespace {

// Written to the device in blocks of about this size.
constexpr qsizetype FlushSize = 1 << 20;

bool isSpecial(char16_t c) {
    return c == u',' || c == u'"' || c == u'\r' || c == u'\n';
}

} // namespace

CsvWriter::CsvWriter(QIODevice* device) : m_device(device) {
    // Reserves a little over one block, since endRow flushes only after a row has taken the buffer
    // to FlushSize or beyond.
    m_buffer.reserve(FlushSize + 4096);
}

CsvWriter::~CsvWriter() = default;

// The whole cell is quoted, with its quotation marks doubled, when it holds any special character:
// a"b becomes "a""b".
QString CsvWriter::cellField(QStringView text) {
    bool quote = false;
    for (QChar c : text)
        quote = quote || isSpecial(c.unicode());
    if (!quote)
        return text.toString();
    QString field = text.toString();
    field.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

void CsvWriter::addCell(QStringView text) {
    // Most cells are plain ASCII without separators: copy them byte for byte.
    bool ascii = true;
    bool quote = false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        ascii = ascii && u < 0x80;
        quote = quote || isSpecial(u);
    }
    if (ascii && !quote) {
        const qsizetype at = m_buffer.size();
        m_buffer.resize(at + text.size() + 1);
        char* out = m_buffer.data() + at;
        for (QChar c : text)
            *out++ = static_cast<char>(c.unicode());
        *out = ',';
        return;
    }
    // Every special character is ASCII, and UTF-8 multibyte sequences use only bytes of 0x80 and
    // above, so a byte scan finds the same specials.
    const QByteArray utf8 = text.toUtf8();
    addUtf8Cell(utf8.constData(), utf8.size());
}

void CsvWriter::addUtf8Cell(const char* text, qsizetype size) {
    bool quote = false;
    for (qsizetype i = 0; i < size && !quote; ++i)
        quote = isSpecial(static_cast<unsigned char>(text[i]));
    if (!quote) {
        const qsizetype at = m_buffer.size();
        m_buffer.resize(at + size + 1);
        char* out = m_buffer.data() + at;
        if (size > 0)
            std::memcpy(out, text, static_cast<size_t>(size));
        out[size] = ',';
        return;
    }
    // Reserves for the text, a quarter more for doubled quotes, and the enclosing marks; more
    // quotes than that just grow the buffer.
    m_buffer.reserve(m_buffer.size() + size + size / 4 + 4);
    m_buffer.append('"');
    const char* end = text + size;
    // Copies up to and including each quotation mark, then adds a second one: a"b becomes "a""b",.
    for (const char* from = text; from < end;) {
        const char* mark = static_cast<const char*>(std::memchr(from, '"', static_cast<size_t>(end - from)));
        const char* upTo = mark ? mark + 1 : end;
        m_buffer.append(from, upTo - from);
        if (mark)
            m_buffer.append('"');
        from = upTo;
    }
    m_buffer.append("\",", 2);
}

void CsvWriter::addNumberCell(double value) {
    // The common case of plainNumberText() (finite, not zero, no exponent in 15 significant digits) is
    // written here; the rest takes its text from there.
    if (std::isfinite(value) && value != 0) {
        char digits[64];
        const auto written = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 15);
        const qsizetype size = written.ptr - digits;
        // Text with an exponent, or a failed conversion, goes to plainNumberText. Zero and
        // non-finite values never enter this branch and take their text from there too.
        if (written.ec == std::errc() && !std::memchr(digits, 'e', static_cast<size_t>(size))) {
            digits[size] = ',';
            m_buffer.append(digits, size + 1);
            return;
        }
    }
    const QString text = plainNumberText(value);
    addCell(text);
}

void CsvWriter::addIntegerCell(qint64 value) {
    char digits[24];
    // The last byte is held back for the comma; 23 bytes fit the longest qint64 text,
    // -9223372036854775808, which has 20 characters.
    const auto written = std::to_chars(digits, digits + sizeof digits - 1, value);
    const qsizetype size = written.ptr - digits;
    digits[size] = ',';
    m_buffer.append(digits, size + 1);
}

void CsvWriter::addHexCell(const char* bytes, qsizetype size) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    const qsizetype at = m_buffer.size();
    m_buffer.resize(at + 2 * size + 1);
    char* out = m_buffer.data() + at;
    for (qsizetype i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        *out++ = Hex[byte >> 4];
        *out++ = Hex[byte & 0xf];
    }
    *out = ',';
}

void CsvWriter::endRow() {
    m_buffer.append("\r\n", 2);
    ++m_rows;
    // The result is dropped here, but a failed write stays in m_failed and is returned by the next
    // flush(); the row is counted even then.
    if (m_buffer.size() >= FlushSize)
        (void)flush();
}

Status CsvWriter::flush() {
    if (m_failed)
        return Status::failure(m_error);
    if (m_buffer.isEmpty())
        return Status::success();
    const qint64 written = m_device->write(m_buffer);
    if (written != m_buffer.size()) {
        m_failed = true;
        m_error = m_device->errorString();
        // A device with no useful error text still gets a message saying it took fewer bytes than
        // it was given.
        if (m_error.isEmpty() || m_error == QLatin1String("Unknown error"))
            m_error = QStringLiteral("the device did not take all of the text");
        return Status::failure(m_error);
    }
    m_buffer.resize(0); // keeps its capacity for the next block
    return Status::success();
}

} // namespace Marrowick
