#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace Marrowick::Testing {

// What a real barcode reader finds on each label of a PDF: every page rendered with poppler (pdftoppm),
// each label's place (in millimetres from the page's corner, page by page) cut out and read with zbarimg.
// One list per page, one text per label place in order: the code read, empty where none was, the codes
// joined by "|" where the place shows more than one.
QList<QStringList> decodedLabels(const QString& pdfPath, const QList<QList<QRectF>>& places);

} // namespace Marrowick::Testing
