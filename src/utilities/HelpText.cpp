#include "utilities/HelpText.h"

#include "settings/FileReplace.h"
#include "settings/TextLines.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>

namespace Marrowick::HelpText {

namespace {

// The stand-ins for the characters of the lines that the editor field would take for paragraph breaks.
QList<QPair<QChar, QChar>> standInsFor(const QStringList& lines) {
    const auto held = [&lines](QChar c) {
        return std::any_of(lines.begin(), lines.end(), [c](const QString& line) { return line.contains(c); });
    };
    QList<QPair<QChar, QChar>> standIns;
    char16_t privateUse = 0xE000;
    const auto unused = [&](char16_t preferred) {
        // A preferred value of 0 means no preference, so that call takes a private-use character.
        if (preferred && !held(QChar(preferred)))
            return QChar(preferred);
        while (held(QChar(privateUse)))
            ++privateUse;
        return QChar(privateUse++);
    };
    if (held(QLatin1Char('\n')))
        standIns.append({QLatin1Char('\n'), unused(QChar::LineSeparator)});
    // These are the paragraph separator and the two frame marks named in TextForm's comment; each
    // one found takes the next free private-use character.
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
    // decode reports the encoding it found into the form, so that fileBytes can write the file
    // back in that encoding.
    QStringList lines = TextLines::split(TextLines::decode(bytes, &found.encoding));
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
    // Each "\n" grows to two characters, and a final CR LF is added, hence the extra room.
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
    // The last line ends with CR LF too; an editor text of "a\nb" gives "a\r\nb\r\n".
    text += QLatin1String("\r\n");
    switch (form.encoding) {
    case TextEncoding::EightBit:
        // Text typed since that the 8-bit page cannot hold makes the whole file UTF-8, which reads back.
        return Windows1252::encode(text).value_or(text.toUtf8());
    case TextEncoding::Utf8WithBom:
        // The byte order mark is put back in front so the file starts as it did.
        return TextLines::Utf8Bom + text.toUtf8();
    case TextEncoding::Utf8:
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
    return TextLines::split(TextLines::decode(bytes));
}

EditorText loadForEditing(const QString& path) {
    EditorText loaded;
    QFile file(path);
    // The checks run in order: missing, unreadable, too large, then empty. The outcome stays
    // Loaded unless one of them returns first.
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
    // With a limit of 65000, a 65001-byte read means TooLarge, while a file of exactly 65000 bytes
    // loads.
    if (bytes.size() > editorSizeLimit) {
        loaded.outcome = EditorText::Outcome::TooLarge;
        loaded.problem = QStringLiteral("The file is too large to open.");
        return loaded;
    }
    // Checked after the size limit. An empty file leaves the text empty and the form at its
    // defaults, so a later save writes UTF-8 without a byte order mark.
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
