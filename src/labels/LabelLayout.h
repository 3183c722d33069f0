#pragma once

#include "common/Result.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace Marrowick {

enum class LabelCode { Code128, QrCode };
enum class LabelMedium { Sheet, Roll };

// Where labels go: a sheet of labels in rows and columns, or a roll printer's one label per page. Every
// length is in millimetres, measured from the top-left corner of the sheet or label.
struct LabelLayout {
    LabelCode code = LabelCode::Code128;
    LabelMedium medium = LabelMedium::Sheet;
    // The sheet: an A4 sheet of 3 x 7 labels of 63.5 x 38.1 mm, the common 21-up sheet.
    double pageWidth = 210;
    double pageHeight = 297;
    int rows = 7;
    int columns = 3;
    double labelWidth = 63.5;
    double labelHeight = 38.1;
    double topMargin = 15.15;
    double leftMargin = 7.25;
    double columnGap = 2.5;
    double rowGap = 0;
    // The first label position to print on, counted from 1 along the rows, so that a sheet whose first
    // labels were used is used up; only the first sheet starts there.
    int firstPosition = 1;
    // The roll: one label per page.
    double rollWidth = 100;
    double rollHeight = 50;

    bool operator==(const LabelLayout& other) const;
};

namespace LabelPlacing {

// The size of a label and of the page it is printed on.
QSizeF labelSize(const LabelLayout& layout);
QSizeF pageSize(const LabelLayout& layout);

// Why labels cannot be printed with the layout (a size that is not above zero, labels that run off the
// sheet, a first position that is not on it), or success.
Status check(const LabelLayout& layout);

// The place of each of count labels, page by page; a checked layout gives count places in all.
QList<QList<QRectF>> pages(const LabelLayout& layout, int count);

} // namespace LabelPlacing

// The layout kept in the program folder's ToolLabels.ini between runs, one "Name value" line each (the
// first label position is not kept: a part-used sheet is a matter of one printing). A missing file, an
// unknown line or a value that does not read leaves that setting at its default.
namespace LabelSettings {

inline constexpr char FileName[] = "ToolLabels.ini";

QStringList toLines(const LabelLayout& layout);
LabelLayout fromLines(const QStringList& lines);

} // namespace LabelSettings

} // namespace Marrowick
