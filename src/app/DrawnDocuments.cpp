/*
 * Lays out a drawn document on a paged device and writes it to a PDF file. writePdf opens a
 * QSaveFile, puts a QPdfWriter on it, sets page size and orientation with preparePages, draws
 * every page with drawPages, and commits the file only when every step succeeded. Each failure
 * goes back as false, with a reason in errorText.
 */
#include "app/DrawnDocuments.h"

#include "settings/FileReplace.h"

#include <QDir>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace Marrowick::DrawnDocuments {

void preparePages(QPagedPaintDevice& device, const DrawnDocument& document) {
    // A page size is defined upright; a page wider than high is that size turned.
    const bool wide = document.pageWidthMm > document.pageHeightMm;
    // For a 297 by 210 mm page, upright is 210 by 297 and wide picks Landscape.
    const QSizeF upright(qMin(document.pageWidthMm, document.pageHeightMm),
                         qMax(document.pageWidthMm, document.pageHeightMm));
    const QPageSize size(upright, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    device.setPageLayout(
        QPageLayout(size, wide ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter));
}

bool drawPages(QPagedPaintDevice& device, const DrawnDocument& document) {
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    for (int page = 0; page < document.pageCount; ++page) {
        // begin already provides the first page, so a new page is started only before each later
        // one.
        if (page > 0 && !device.newPage())
            return false;
        // Saving and restoring keeps one page's pen, transform and clipping from reaching the next
        // page.
        painter.save();
        const bool drawn = document.drawPage(painter, page);
        painter.restore();
        if (!drawn)
            return false;
    }
    return painter.end();
}

bool writePdf(const DrawnDocument& document, const QString& path, const QString& title, QString* errorText) {
    QSaveFile file(path);
    auto fail = [&](const QString& reason) {
        if (errorText)
            *errorText = QStringLiteral("Cannot write the PDF file %1: %2").arg(QDir::toNativeSeparators(path), reason);
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    {
        // The writer sits in its own block, so it is destroyed before the file is committed.
        QPdfWriter writer(&file);
        writer.setResolution(1200);
        writer.setCreator(applicationTitle());
        writer.setTitle(title);
        preparePages(writer, document);
        if (!drawPages(writer, document))
            return fail(QStringLiteral("the document could not be laid out"));
    }
    if (Status committed = FileReplace::commit(file); !committed)
        return fail(committed.error());
    return true;
}

} // namespace Marrowick::DrawnDocuments
