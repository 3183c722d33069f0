#include "utilities/HelpText.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace Marrowick::HelpText {

namespace {

const QByteArray utf8Bom("\xEF\xBB\xBF");

// A line ends at CR LF, a lone CR or a lone LF; a line end at the very end starts no further line.
QStringList splitText(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
            ++end;
        lines.append(text.mid(start, end - start));
        if (end + 1 < size && text[end] == QLatin1Char('\r') && text[end + 1] == QLatin1Char('\n'))
            start = end + 2;
        else
            start = end + 1;
    }
    return lines;
}

QString decode(const QByteArray& bytes, Encoding* encoding) {
    Encoding found = Encoding::Utf8;
    QByteArray body = bytes;
    if (body.startsWith(utf8Bom)) {
        found = Encoding::Utf8WithBom;
        body.remove(0, utf8Bom.size());
    }
    // Keep a byte-order mark inside the text as it stands: only the one at the start is the file's.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(body);
    if (utf8.hasError()) {
        // 8-bit text carried over from older installations.
        found = Encoding::EightBit;
        text = QString::fromLatin1(bytes);
    }
    if (encoding)
        *encoding = found;
    return text;
}

bool fitsEightBit(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}

} // namespace

int markerLine(const QStringList& lines, const QString& marker) {
    if (marker.isEmpty())
        return 0;
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (lines.at(i).contains(marker, Qt::CaseSensitive))
            return int(i);
    }
    return 0;
}

QString editorText(const QByteArray& bytes, Encoding* encoding) {
    return splitText(decode(bytes, encoding)).join(QLatin1Char('\n'));
}

QByteArray fileBytes(const QString& editorText, Encoding encoding) {
    QString text;
    text.reserve(editorText.size() + editorText.count(QLatin1Char('\n')) + 2);
    for (const QChar c : editorText) {
        if (c == QLatin1Char('\n'))
            text += QLatin1String("\r\n");
        else
            text += c;
    }
    text += QLatin1String("\r\n");
    switch (encoding) {
    case Encoding::EightBit:
        // Text typed since that the 8-bit page cannot hold makes the whole file UTF-8, which reads back.
        return fitsEightBit(text) ? text.toLatin1() : text.toUtf8();
    case Encoding::Utf8WithBom:
        return utf8Bom + text.toUtf8();
    case Encoding::Utf8:
        break;
    }
    return text.toUtf8();
}

Result<QStringList> readLines(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return Status::failure(QStringLiteral("The help text file %1 is missing.").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        return Status::failure(
            QStringLiteral("The help text file %1 cannot be read: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return Status::failure(QStringLiteral("The help text file %1 is empty.").arg(path));
    return splitText(decode(bytes, nullptr));
}

EditorText loadForEditing(const QString& path) {
    EditorText loaded;
    QFile file(path);
    if (!QFileInfo::exists(path)) {
        loaded.outcome = EditorText::Outcome::Missing;
        loaded.problem =
            QStringLiteral("The help text file %1 is missing. Type the help text and click Save to create it.")
                .arg(path);
        return loaded;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        loaded.outcome = EditorText::Outcome::Unreadable;
        loaded.problem = QStringLiteral("The help text file %1 cannot be read: %2").arg(path, file.errorString());
        return loaded;
    }
    // Read one byte past the limit: that is enough to know the file is too large, whatever size it claims.
    const QByteArray bytes = file.read(editorSizeLimit + 1);
    if (bytes.size() > editorSizeLimit) {
        loaded.outcome = EditorText::Outcome::TooLarge;
        loaded.problem = QStringLiteral("The file is too large to open.");
        return loaded;
    }
    if (bytes.isEmpty()) {
        loaded.outcome = EditorText::Outcome::Empty;
        loaded.problem = QStringLiteral("The help text file %1 is empty.").arg(path);
        return loaded;
    }
    loaded.text = editorText(bytes, &loaded.encoding);
    return loaded;
}

Status save(const QString& path, const QString& editorText, Encoding encoding) {
    QSaveFile file(path);
    const QByteArray bytes = fileBytes(editorText, encoding);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return Status::failure(
            QStringLiteral("The help text file %1 cannot be written: %2").arg(path, file.errorString()));
    return Status::success();
}

} // namespace Marrowick::HelpText
