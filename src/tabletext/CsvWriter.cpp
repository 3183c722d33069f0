#include "tabletext/CsvWriter.h"

#include <QIODevice>
#include <QString>

namespace Marrowick {

namespace {

constexpr qsizetype FlushSize = 1 << 16;

bool isSpecial(char16_t c) {
    return c == u',' || c == u'"' || c == u'\r' || c == u'\n';
}

} // namespace

CsvWriter::CsvWriter(QIODevice* device) : m_device(device) {
    m_buffer.reserve(FlushSize + 4096);
}

CsvWriter::~CsvWriter() = default;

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
    } else if (!quote) {
        m_buffer.append(text.toUtf8());
        m_buffer.append(',');
    } else {
        m_buffer.append(cellField(text).toUtf8());
        m_buffer.append(',');
    }
}

void CsvWriter::endRow() {
    m_buffer.append("\r\n", 2);
    ++m_rows;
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
        if (m_error.isEmpty() || m_error == QLatin1String("Unknown error"))
            m_error = QStringLiteral("the device did not take all of the text");
        return Status::failure(m_error);
    }
    m_buffer.resize(0); // keeps its capacity for the next block
    return Status::success();
}

} // namespace Marrowick
