/*
 * Turns stored values into display text. cellText picks a form by the value's type, handing
 * doubles to plainNumberText and floats to shortestFloatText. sortTableNames orders table names on
 * its own.
 */
#include "tabletext/CellText.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Marrowick {

QString plainNumberText(double value) {
    if (!std::isfinite(value))
        return QString::number(value);
    // Zero, negative zero included, is "0" and never reaches the exponent step, where log10(0) has
    // no finite value.
    if (value == 0)
        return QStringLiteral("0");
    // Fifteen significant digits, as printf's "%.15g" gives them (and quicker than QString::number).
    char digits[64];
    const auto written = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 15);
    const QLatin1String general(digits, static_cast<qsizetype>(written.ptr - digits));
    if (!general.contains(QLatin1Char('e')))
        return general;
    // Very large or very small: write the same 15 digits out in full.
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    QString text = QString::number(value, 'f', std::max(0, 14 - exponent));
    // Zeros are trimmed only after a decimal point, so an integer such as 100000000000000000000
    // keeps all its digits.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

QString shortestFloatText(float value) {
    if (!std::isfinite(value))
        return QString::number(static_cast<double>(value));
    // The fewest digits that read back as the same single-precision number: 0.7, not 0.699999988.
    char digits[64];
    const auto written = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
    return QString::fromLatin1(digits, static_cast<qsizetype>(written.ptr - digits));
}

QString cellText(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Double:
        return plainNumberText(value.toDouble());
    case QMetaType::Float:
        return shortestFloatText(value.toFloat());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime when = value.toDateTime();
        // A time of exactly midnight counts as no time of day, so such a value prints as a date
        // only.
        if (when.time() == QTime(0, 0))
            return when.date().toString(QStringLiteral("yyyy-MM-dd"));
        return when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::QByteArray:
        return QString::fromLatin1(value.toByteArray().toHex()).toUpper();
    default:
        return value.toString();
    }
}

void sortTableNames(QStringList& names) {
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        // Names equal but for case are ordered by code unit, capitals first: "Apple", "apple",
        // "banana".
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
}

} // namespace Marrowick
