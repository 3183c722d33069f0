#include "utilities/HelpText.h"

#include "settings/FileReplace.h"
#include "settings/SettingsFile.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace Marrowick::HelpText {

namespace {

const QByteArray utf8Bom("\xEF\xBB\xBF");

// A line ends at CR LF or a lone CR; a line end at the very end starts no further line.
QStringList splitText(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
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
        text = Windows1252::decode(bytes);
    }
    if (encoding)
        *encoding = found;
    return text;
}

// The stand-ins for the characters of the lines that the editor field would take for paragraph breaks.
QList<QPair<QChar, QChar>> standInsFor(const QStringList& lines) {
    const auto held = [&lines](QChar c) {
        return std::any_of(lines.begin(), lines.end(), [c](const QString& line) { return line.contains(c); });
    };
    QList<QPair<QChar, QChar>> standIns;
    char16_t privateUse = 0xE000;
    const auto unused = [&](char16_t preferred) {
        if (preferred && !held(QChar(preferred)))
            return QChar(preferred);
        while (held(QChar(privateUse)))
            ++privateUse;
        return QChar(privateUse++);
    };
    if (held(QLatin1Char('\n')))
        standIns.append({QLatin1Char('\n'), unused(QChar::LineSeparator)});
    for (const char16_t breaking : {char16_t(QChar::ParagraphSeparator), char16_t(0xFDD0), char16_t(0xFDD1)}) {
        if (held(QChar(breaking)))
            standIns.append({QChar(breaking), unused(0)});
    }
    return standIns;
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

QString editorText(const QByteArray& bytes, TextForm* form) {
    TextForm found;
    QStringList lines = splitText(decode(bytes, &found.encoding));
    // A line feed still in a line after the split is a lone one, a character of its line.
    found.standIns = standInsFor(lines);
    for (QString& line : lines) {
        for (const auto& [fileChar, shown] : found.standIns)
            line.replace(fileChar, shown);
    }
    if (form)
        *form = found;
    return lines.join(QLatin1Char('\n'));
}

QByteArray fileBytes(const QString& editorText, const TextForm& form) {
    QString text;
    text.reserve(editorText.size() + editorText.count(QLatin1Char('\n')) + 2);
    for (const QChar c : editorText) {
        if (c == QLatin1Char('\n')) {
            text += QLatin1String("\r\n");
            continue;
        }
        QChar stored = c;
        for (const auto& [fileChar, shown] : form.standIns) {
            if (c == shown)
                stored = fileChar;
        }
        text += stored;
    }
    text += QLatin1String("\r\n");
    switch (form.encoding) {
    case Encoding::EightBit:
        // Text typed since that the 8-bit page cannot hold makes the whole file UTF-8, which reads back.
        return Windows1252::encode(text).value_or(text.toUtf8());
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
    loaded.text = editorText(bytes, &loaded.form);
    return loaded;
}

Status save(const QString& path, const QString& editorText, const TextForm& form) {
    return FileReplace::replace(path, fileBytes(editorText, form), QStringLiteral("The help text file"));
}

} // namespace Marrowick::HelpText
