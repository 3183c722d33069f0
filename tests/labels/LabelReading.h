#pragma once

#include <QString>
#include <QStringList>

namespace Marrowick::Testing {

// The codes a real barcode reader finds on each page of a PDF: every page rendered with poppler
// (pdftoppm) and read with zbarimg. One list per page, each sorted. Fails the test when a tool is missing.
QList<QStringList> decodedPages(const QString& pdfPath);

} // namespace Marrowick::Testing
