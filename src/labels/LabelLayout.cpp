/*
 * Checks a label layout, places labels page by page, and writes the layout to and reads it from
 * "Name value" lines. labelSize and pageSize choose the roll or the sheet dimensions by the
 * medium. check() rejects sizes that are not finite and positive, labels that run off the sheet
 * and a first position that is off the sheet. pages() lays labels out row by row, starting a new
 * sheet each time the positions wrap. A single table of setting names and member pointers drives
 * both toLines and fromLines, so the two keep the same names.
 */
#include "labels/LabelLayout.h"

#include <QCoreApplication>
#include <QLocale>

#include <cmath>

namespace Marrowick {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("LabelLayout", text);
}

// Lengths are typed to a tenth of a millimetre; sums of them may miss by rounding.
constexpr double Slack = 0.001;

// Uses the C locale so the decimal point is always a dot and fromLines can read it back. Format
// 'g' with 10 digits drops trailing zeros: 63.5 gives "63.5" and 210 gives "210".
QString mm(double value) {
    return QLocale::c().toString(value, 'g', 10);
}

} // namespace

// firstPosition is compared too, although the settings file does not keep it.
bool LabelLayout::operator==(const LabelLayout& other) const {
    return code == other.code && medium == other.medium && pageWidth == other.pageWidth &&
           pageHeight == other.pageHeight && rows == other.rows && columns == other.columns &&
           labelWidth == other.labelWidth && labelHeight == other.labelHeight && topMargin == other.topMargin &&
           leftMargin == other.leftMargin && columnGap == other.columnGap && rowGap == other.rowGap &&
           firstPosition == other.firstPosition && rollWidth == other.rollWidth && rollHeight == other.rollHeight;
}

namespace LabelPlacing {

QSizeF labelSize(const LabelLayout& layout) {
    return layout.medium == LabelMedium::Roll ? QSizeF(layout.rollWidth, layout.rollHeight)
                                              : QSizeF(layout.labelWidth, layout.labelHeight);
}

// A roll page is exactly one label.
QSizeF pageSize(const LabelLayout& layout) {
    return layout.medium == LabelMedium::Roll ? labelSize(layout) : QSizeF(layout.pageWidth, layout.pageHeight);
}

Status check(const LabelLayout& layout) {
    // isfinite rejects infinity, which a plain comparison with 0 would let through, as well as
    // NaN.
    const auto positive = [](double value) { return std::isfinite(value) && value > 0; };
    const auto notNegative = [](double value) { return std::isfinite(value) && value >= 0; };
    // A roll layout checks only the roll size; the sheet fields may hold anything.
    if (layout.medium == LabelMedium::Roll) {
        if (!positive(layout.rollWidth) || !positive(layout.rollHeight))
            return Status::failure(tr("The label on the roll must be wider and higher than 0 mm."));
        return Status::success();
    }
    if (!positive(layout.pageWidth) || !positive(layout.pageHeight))
        return Status::failure(tr("The sheet must be wider and higher than 0 mm."));
    if (!positive(layout.labelWidth) || !positive(layout.labelHeight))
        return Status::failure(tr("The labels must be wider and higher than 0 mm."));
    if (layout.rows < 1 || layout.columns < 1)
        return Status::failure(tr("The sheet must have at least one row and one column of labels."));
    if (!notNegative(layout.topMargin) || !notNegative(layout.leftMargin) || !notNegative(layout.columnGap) ||
        !notNegative(layout.rowGap))
        return Status::failure(tr("The margins and the gaps between labels cannot be below 0 mm."));
    // With the defaults: 7.25 + 3 * 63.5 + 2 * 2.5 = 202.75 mm of the 210 mm width. The right
    // margin is not checked.
    const double across =
        layout.leftMargin + layout.columns * layout.labelWidth + (layout.columns - 1) * layout.columnGap;
    // Slack lets a sum of typed lengths exceed the sheet by 0.001 mm through rounding without
    // failing.
    if (across > layout.pageWidth + Slack)
        return Status::failure(tr("The labels run off the sheet: the left margin, %1 columns of labels and the "
                                  "gaps between them take %2 mm of the sheet's width of %3 mm.")
                                   .arg(layout.columns)
                                   .arg(mm(across), mm(layout.pageWidth)));
    // With the defaults: 15.15 + 7 * 38.1 + 6 * 0 = 281.85 mm of the 297 mm height.
    const double down = layout.topMargin + layout.rows * layout.labelHeight + (layout.rows - 1) * layout.rowGap;
    if (down > layout.pageHeight + Slack)
        return Status::failure(tr("The labels run off the sheet: the top margin, %1 rows of labels and the gaps "
                                  "between them take %2 mm of the sheet's height of %3 mm.")
                                   .arg(layout.rows)
                                   .arg(mm(down), mm(layout.pageHeight)));
    const int perSheet = layout.rows * layout.columns;
    if (layout.firstPosition < 1 || layout.firstPosition > perSheet)
        return Status::failure(
            tr("The first label position must be one of the sheet's %1 positions (1 to %1).").arg(perSheet));
    return Status::success();
}

QList<QList<QRectF>> pages(const LabelLayout& layout, int count) {
    QList<QList<QRectF>> pages;
    // A zero or negative count gives no pages at all, not one empty page.
    if (count <= 0)
        return pages;
    const QSizeF size = labelSize(layout);
    if (layout.medium == LabelMedium::Roll) {
        for (int i = 0; i < count; ++i)
            pages.append(QList<QRectF>{QRectF(QPointF(0, 0), size)});
        return pages;
    }
    const int perSheet = layout.rows * layout.columns;
    // Positions are 0-based from here on. The clamp keeps even an unchecked first position on the
    // sheet.
    int position = qBound(1, layout.firstPosition, perSheet) - 1;
    for (int i = 0; i < count; ++i) {
        // A new sheet begins for the first label and whenever the position wraps to 0.
        if (position == 0 || pages.isEmpty())
            pages.append(QList<QRectF>());
        // With 3 columns, position 4 is row 1, column 1.
        const int row = position / layout.columns;
        const int column = position % layout.columns;
        pages.last().append(QRectF(layout.leftMargin + column * (layout.labelWidth + layout.columnGap),
                                   layout.topMargin + row * (layout.labelHeight + layout.rowGap), size.width(),
                                   size.height()));
        // Example: on a 21-up sheet with firstPosition 20, five labels take positions 19 and 20 on
        // page 0, then 0, 1 and 2 on page 1.
        position = (position + 1) % perSheet;
    }
    return pages;
}

} // namespace LabelPlacing

namespace LabelSettings {

namespace {

// In every entry exactly one of the two member pointers is set; that tells a length from a count.
struct Setting {
    const char* name;
    double LabelLayout::*length;
    int LabelLayout::*count;
};

const Setting settings[] = {
    {"PageWidth", &LabelLayout::pageWidth, nullptr},
    {"PageHeight", &LabelLayout::pageHeight, nullptr},
    {"Rows", nullptr, &LabelLayout::rows},
    {"Columns", nullptr, &LabelLayout::columns},
    {"LabelWidth", &LabelLayout::labelWidth, nullptr},
    {"LabelHeight", &LabelLayout::labelHeight, nullptr},
    {"TopMargin", &LabelLayout::topMargin, nullptr},
    {"LeftMargin", &LabelLayout::leftMargin, nullptr},
    {"ColumnGap", &LabelLayout::columnGap, nullptr},
    {"RowGap", &LabelLayout::rowGap, nullptr},
    {"RollWidth", &LabelLayout::rollWidth, nullptr},
    {"RollHeight", &LabelLayout::rollHeight, nullptr},
};

} // namespace

// Code and Medium come first, then the settings in table order. firstPosition is never written.
QStringList toLines(const LabelLayout& layout) {
    QStringList lines{
        QStringLiteral("Code %1").arg(layout.code == LabelCode::QrCode ? QStringLiteral("QR")
                                                                       : QStringLiteral("Code128")),
        QStringLiteral("Medium %1")
            .arg(layout.medium == LabelMedium::Roll ? QStringLiteral("Roll") : QStringLiteral("Sheet")),
    };
    for (const Setting& setting : settings)
        lines << QStringLiteral("%1 %2").arg(QLatin1String(setting.name), setting.length
                                                                              ? mm(layout.*setting.length)
                                                                              : QString::number(layout.*setting.count));
    return lines;
}

LabelLayout fromLines(const QStringList& lines) {
    LabelLayout layout;
    for (const QString& line : lines) {
        // The name is the text before the first space; the value is the rest, trimmed. If a name
        // appears twice, the later line wins.
        const QString name = line.section(u' ', 0, 0);
        const QString value = line.section(u' ', 1).trimmed();
        if (name == QLatin1String("Code")) {
            // An unknown value leaves the current choice, the default unless an earlier line set
            // it.
            if (value == QLatin1String("QR"))
                layout.code = LabelCode::QrCode;
            else if (value == QLatin1String("Code128"))
                layout.code = LabelCode::Code128;
            continue;
        }
        if (name == QLatin1String("Medium")) {
            if (value == QLatin1String("Roll"))
                layout.medium = LabelMedium::Roll;
            else if (value == QLatin1String("Sheet"))
                layout.medium = LabelMedium::Sheet;
            continue;
        }
        for (const Setting& setting : settings) {
            if (name != QLatin1String(setting.name))
                continue;
            bool read = false;
            if (setting.length) {
                // A length that does not read, or reads as infinite or NaN, is ignored.
                const double length = QLocale::c().toDouble(value, &read);
                if (read && std::isfinite(length))
                    layout.*setting.length = length;
            } else {
                // Counts are not range-checked here; check() rejects rows or columns below 1
                // later.
                const int count = QLocale::c().toInt(value, &read);
                if (read)
                    layout.*setting.count = count;
            }
        }
    }
    return layout;
}

} // namespace LabelSettings

} // namespace Marrowick
