#include "settings/SettingsFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace Marrowick::SettingsFile {

QString decodeText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

QStringList splitLines(const QByteArray& bytes, int maxLines) {
    const QString text = decodeText(bytes);
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size && (maxLines < 0 || lines.size() < maxLines)) {
        qsizetype end = start;
        while (end < size && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
            ++end;
        lines.append(text.mid(start, end - start));
        if (end < size && text[end] == QLatin1Char('\r') && end + 1 < size && text[end + 1] == QLatin1Char('\n'))
            start = end + 2;
        else
            start = end + 1;
    }
    return lines;
}

QByteArray encodeLines(const QStringList& lines) {
    QByteArray bytes;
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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(
            QStringLiteral("The settings file %1 cannot be written: %2").arg(path, file.errorString()));
    const QByteArray bytes = encodeLines(lines);
    if (file.write(bytes) != bytes.size() || !file.commit())
        return Status::failure(
            QStringLiteral("The settings file %1 cannot be written: %2").arg(path, file.errorString()));
    return Status::success();
}

} // namespace Marrowick::SettingsFile
