#pragma once

#include "common/Result.h"
#include "common/Services.h"
#include "labels/LabelLayout.h"
#include "labels/LabelTools.h"

#include <QList>
#include <QRectF>

class QPainter;

namespace Marrowick {

// A tool ID encoded as a code by libzint: its dark modules, in modules from the code's top-left corner.
struct EncodedCode {
    LabelCode code = LabelCode::Code128;
    int modulesWide = 0;
    int modulesHigh = 1; // a linear code: one row, its bars as high as the code is drawn
    QList<QRectF> dark;
};

namespace LabelDrawing {

// The narrowest module a scanner reads reliably from a printed label, in millimetres.
inline constexpr double MinimumModuleMm = 0.15;

// The code of text; fails with libzint's reason (a character Code 128 cannot hold).
Result<EncodedCode> encode(LabelCode code, const QString& text);

// Whether the code fits a label of that size readably; fails naming the tool when its modules would come
// out narrower than MinimumModuleMm.
Status checkFits(const EncodedCode& encoded, const QSizeF& labelMm, const QString& toolId);

// Draws one label in labelMm (a rectangle in millimetres on the page): the code, and under it the tool ID
// and the description. The painter's device gives the millimetre's size.
void drawLabel(QPainter& painter, const QRectF& labelMm, const EncodedCode& encoded, const LabelTool& tool);

// The document of the labels, encoded and checked: every label, in order, placed by the layout. Fails
// naming the first tool whose label cannot be made.
Result<DrawnDocument> document(const LabelLayout& layout, const QList<LabelTool>& labels);

} // namespace LabelDrawing
} // namespace Marrowick
