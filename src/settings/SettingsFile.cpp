/*
 * Reads and writes the small line-per-value settings files. Reading loads the whole file, decodes
 * it through TextLines and splits it into at most the requested number of lines; the first-line
 * and padded readers build on that. Writing refuses any value holding a CR, encodes the lines as
 * UTF-8 with CR LF after each, and hands the bytes to FileReplace.
 */
#include "settings/SettingsFile.h"

#include "settings/FileReplace.h"
#include "settings/TextLines.h"

#include <QFile>

namespace Marrowick {

namespace SettingsFile {

QByteArray encodeLines(const QStringList& lines) {
    QByteArray bytes;
    // A first value that starts with a byte-order mark keeps it behind the one that reading drops.
    if (!lines.isEmpty() && lines.first().startsWith(QChar::ByteOrderMark))
        bytes += TextLines::Utf8Bom;
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        // Every line, the last included, gets CR LF. Because split starts no line after a final
        // line end, the values "a" and "b" give "a\r\nb\r\n" and read back as exactly two lines.
        bytes += "\r\n";
    }
    return bytes;
}

static Result<QByteArray> readWhole(const QString& path) {
    QFile file(path);
    // Checking for the file first gives a missing file its own message rather than the open error.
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
    return TextLines::split(TextLines::decode(*bytes), maxLines);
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
    // With count 3 and a file of one line, the result is that line followed by two empty texts.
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
