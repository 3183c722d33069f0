#include "settings/SettingsFile.h"

#include "settings/FileReplace.h"

#include <QFile>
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

namespace SettingsFile {

namespace {

const QByteArray utf8Bom("\xEF\xBB\xBF");
constexpr QChar byteOrderMark(0xFEFF);

} // namespace

QString decodeText(const QByteArray& bytes) {
    // A byte-order mark that an editor put in front is not part of the first value; one behind it is.
    const QByteArray body = bytes.startsWith(utf8Bom) ? bytes.mid(utf8Bom.size()) : bytes;
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(body);
    if (!utf8.hasError())
        return text;
    return Windows1252::decode(bytes);
}

QStringList splitLines(const QByteArray& bytes, int maxLines) {
    const QString text = decodeText(bytes);
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size && (maxLines < 0 || lines.size() < maxLines)) {
        qsizetype end = text.indexOf(QLatin1Char('\r'), start);
        if (end < 0)
            end = size;
        lines.append(text.mid(start, end - start));
        if (end + 1 < size && text[end + 1] == QLatin1Char('\n'))
            start = end + 2;
        else
            start = end + 1;
    }
    return lines;
}

QByteArray encodeLines(const QStringList& lines) {
    QByteArray bytes;
    // A first value that starts with a byte-order mark keeps it behind the one that reading drops.
    if (!lines.isEmpty() && lines.first().startsWith(byteOrderMark))
        bytes += utf8Bom;
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

static Result<QByteArray> readWhole(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return Status::failure(QStringLiteral("The settings file %1 is missing.").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        return Status::failure(QStringLiteral("The settings file %1 cannot be read: %2").arg(path, file.errorString()));
    return file.readAll();
}

Result<QStringList> readLines(const QString& path, int maxLines) {
    Result<QByteArray> bytes = readWhole(path);
    if (!bytes)
        return bytes.status();
    return splitLines(*bytes, maxLines);
}

Result<QString> readFirstLine(const QString& path) {
    Result<QStringList> lines = readLines(path, 1);
    if (!lines)
        return lines.status();
    return lines->isEmpty() ? QString() : lines->first();
}

Result<QStringList> readPadded(const QString& path, int count) {
    Result<QStringList> lines = readLines(path, count);
    if (!lines)
        return lines;
    QStringList values = *lines;
    while (values.size() < count)
        values.append(QString());
    return values;
}

Status replace(const QString& path, const QStringList& lines) {
    for (const QString& line : lines) {
        if (line.contains(QLatin1Char('\r')))
            return Status::failure(
                QStringLiteral("The settings file %1 was not written: a value holds a line break.").arg(path));
    }
    return FileReplace::replace(path, encodeLines(lines), QStringLiteral("The settings file"));
}

} // namespace SettingsFile

} // namespace Marrowick
