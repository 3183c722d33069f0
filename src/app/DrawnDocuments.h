#pragma once

#include "common/Services.h"

class QPagedPaintDevice;

namespace Marrowick {

// Output of drawn documents (labels), shared by the program's printer service and the tests' double,
// which writes real PDF files for the tests to read back.
namespace DrawnDocuments {

// Sets the device to the document's page size with no margins.
void preparePages(QPagedPaintDevice& device, const DrawnDocument& document);
// Draws every page on the device, a new page for each; false when a page could not be drawn.
bool drawPages(QPagedPaintDevice& device, const DrawnDocument& document);
// Writes the document to a PDF file at path, titled title, through a temporary file renamed over the old
// one; false with errorText set when it could not be written.
bool writePdf(const DrawnDocument& document, const QString& path, const QString& title, QString* errorText);

} // namespace DrawnDocuments
} // namespace Marrowick
