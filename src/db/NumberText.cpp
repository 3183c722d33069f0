/*
 * Reads and writes numbers as plain decimal text in the system locale, without group separators.
 * toNumber parses trimmed text that yields a finite value. format writes at most 15 significant
 * digits with no exponent. asWritten passes a value through both, so it equals the number its text
 * shows.
 */
#include "db/NumberText.h"

#include <QLocale>

#include <cmath>
#include <cstdio>

namespace Marrowick::NumberText {

static QLocale numberLocale() {
    QLocale locale = QLocale::system();
    // RejectGroupSeparator makes parsing refuse text with thousands separators; OmitGroupSeparator
    // keeps them out of the locale's own number text.
    locale.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
    return locale;
}

std::optional<double> toNumber(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = numberLocale().toDouble(trimmed, &ok);
    // Infinite or NaN results are refused even when the locale parses them.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool isNumeric(const QString& text) {
    return toNumber(text).has_value();
}

QString format(double value) {
    if (!std::isfinite(value))
        return QString();
    if (value == 0)
        return QStringLiteral("0"); // -0 too
    // Whole numbers of up to 15 digits, most stock figures, are already what the rounding below gives.
    if (std::fabs(value) < 1e15 && std::trunc(value) == value) {
        const qint64 whole = static_cast<qint64>(value);
        // A negative whole is written as the locale's sign before its magnitude, as the fractional
        // path below does.
        return whole > 0 ? QString::number(whole) : numberLocale().negativeSign() + QString::number(-whole);
    }
    // Round to 15 significant digits first, then lay the digits out without an exponent.
    char buffer[64];
    // %.14e writes one digit before the point and 14 after, 15 significant digits already rounded:
    // 0.1 + 0.2 prints as 3.00000000000000e-01.
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    const QByteArray scientific(buffer); // d.dddddddddddddde[+-]xx
    const int ePos = scientific.indexOf('e');
    QByteArray digits = scientific.left(ePos);
    digits.remove(1, 1); // the decimal point
    const int exponent = scientific.mid(ePos + 1).toInt();
    // Trailing zeros go but one digit stays: 3.00000000000000e-01 leaves digits "3" and exponent
    // -1.
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);

    QByteArray integerPart;
    QByteArray fraction;
    // Exponent -1 with digits "3" gives 0 and fraction "3" (0.3); exponent -3 with digits "1"
    // gives fraction "001".
    if (exponent < 0) {
        integerPart = "0";
        fraction = QByteArray(-exponent - 1, '0') + digits;
    } else if (exponent + 1 >= digits.size()) {
        integerPart = digits + QByteArray(exponent + 1 - digits.size(), '0');
    } else {
        // 12.5 gives digits "125" and exponent 1, so integer part "12" and fraction "5".
        integerPart = digits.left(exponent + 1);
        fraction = digits.mid(exponent + 1);
    }
    const QLocale locale = numberLocale();
    QString result;
    if (value < 0)
        result += locale.negativeSign();
    result += QString::fromLatin1(integerPart);
    if (!fraction.isEmpty())
        result += locale.decimalPoint() + QString::fromLatin1(fraction);
    return result;
}

double asWritten(double value) {
    // A non-finite value formats as empty text, which fails to parse, so the value itself comes
    // back.
    return toNumber(format(value)).value_or(value);
}

} // namespace Marrowick::NumberText
