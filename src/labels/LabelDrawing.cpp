/*
 * Turns tool IDs into Code 128 or QR codes through libzint and draws them, with the ID and the
 * description, onto the places the layout gives. document() first checks the layout, then encodes
 * each distinct tool ID once and checks that its modules come out wide enough. It returns a
 * DrawnDocument whose drawPage closure shares the codes, places and tools through shared pointers,
 * so pages can be drawn after document() has returned. drawLabel splits each label with zones()
 * into a code area and two text lines. It sizes the modules with moduleMm() and snaps them to
 * whole device dots.
 */
#include "labels/LabelDrawing.h"

#include "common/SharedLibrary.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>

#include <zint.h>

#include <cmath>
#include <memory>

namespace Marrowick {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("LabelDrawing", text);
}

// The code library, loaded when the first code is made: a start that prints no labels binds none of it.
struct Zint {
    decltype(&::ZBarcode_Create) create;
    decltype(&::ZBarcode_Delete) destroy;
    decltype(&::ZBarcode_Encode_and_Buffer_Vector) encode;
};

// The function-local static binds the library once, on the first call, and every later call
// returns that same result, a failure included.
const LoadedFunctions<Zint>& zint() {
    static const auto loaded = loadFunctions<Zint>(
        "The code library", MARROWICK_ZINT_SONAME, "the Debian package libzint2.11", [](SharedLibrary& library, Zint& f) {
            library.resolve("ZBarcode_Create", f.create);
            library.resolve("ZBarcode_Delete", f.destroy);
            library.resolve("ZBarcode_Encode_and_Buffer_Vector", f.encode);
        });
    return loaded;
}

// White space a reader needs on each side of a code, in modules.
int quietModules(LabelCode code) {
    // A Code 128 code 68 modules wide needs 68 + 2 * 10 = 88 modules of width in all; a QR code 25
    // modules wide needs 25 + 8 = 33.
    return code == LabelCode::QrCode ? 4 : 10;
}

// All four members are in millimetres from the label's top-left corner.
struct Zone {
    double padding; // inside the label's edge, where label printers stray
    QRectF code;
    QRectF idLine;
    QRectF descriptionLine;
};

// The parts of a label of that size, in millimetres from its corner.
Zone zones(const QSizeF& label) {
    // For a 63.5 x 38.1 mm label: padding = min(2, 38.1 * 0.06 = 2.286) = 2, line = 38.1 * 0.13 =
    // 4.95 bounded to 4.5, inner = 59.5, code height = 38.1 - 4 - 9 - 0.5 = 24.6.
    const double padding = qMin(2.0, qMin(label.width(), label.height()) * 0.06);
    const double line = qBound(1.5, label.height() * 0.13, 4.5);
    const double inner = label.width() - 2 * padding;
    // On a tiny label the code height stays at 0 instead of going negative; checkFits then rejects
    // any code zone under 3 mm high.
    const double codeHeight = qMax(0.0, label.height() - 2 * padding - 2 * line - 0.5);
    Zone zone;
    zone.padding = padding;
    zone.code = QRectF(padding, padding, inner, codeHeight);
    // The 0.5 mm subtracted above becomes the gap between the code and the ID line.
    zone.idLine = QRectF(padding, padding + codeHeight + 0.5, inner, line);
    zone.descriptionLine = QRectF(padding, zone.idLine.bottom(), inner, line);
    return zone;
}

// The module's size in millimetres when the code fills its zone with its quiet zones.
double moduleMm(const EncodedCode& encoded, const QRectF& codeZone) {
    // A Code 128 code is only limited across, because its bars stretch to the zone's height; a QR
    // code must fit both ways. Example: 59.5 mm / (68 + 20) modules = 0.676 mm per module.
    const int quiet = quietModules(encoded.code);
    const double across = codeZone.width() / (encoded.modulesWide + 2 * quiet);
    if (encoded.code != LabelCode::QrCode)
        return across;
    return qMin(across, codeZone.height() / (encoded.modulesHigh + 2 * quiet));
}

// Text that fits the width: the font shrinks down to a floor for the tool ID, which must show whole where it
// can; what still does not fit is cut with an ellipsis.
void drawLine(QPainter& painter, const QRectF& lineDots, const QString& text, bool bold, double dotsPerMm) {
    if (text.isEmpty() || lineDots.height() <= 0)
        return;
    QFont font(QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setBold(bold);
    // The text starts at 80% of the line's height in device pixels. Only the bold ID line shrinks,
    // in 10% steps, down to 1.4 mm in dots; the description is only elided.
    double pixels = lineDots.height() * 0.8;
    font.setPixelSize(qMax(1, int(pixels)));
    if (bold) {
        const double floor = qMax(1.0, 1.4 * dotsPerMm);
        // Measuring against the painter's device makes the widths match the printer's resolution,
        // not the screen's.
        while (pixels > floor && QFontMetricsF(font, painter.device()).horizontalAdvance(text) > lineDots.width()) {
            pixels *= 0.9;
            font.setPixelSize(qMax(1, int(pixels)));
        }
    }
    painter.setFont(font);
    const QFontMetricsF metrics(font, painter.device());
    const QString shown = metrics.elidedText(text, Qt::ElideRight, lineDots.width());
    painter.setPen(Qt::black);
    painter.drawText(lineDots, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

} // namespace

namespace LabelDrawing {

Result<EncodedCode> encode(LabelCode code, const QString& text) {
    const LoadedFunctions<Zint>& library = zint();
    if (!library.ok())
        return Result<EncodedCode>::failure(library.problem + QLatin1Char('.'));
    // The deleter is libzint's own delete, so the symbol is freed on every return below.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(library.functions.create(), library.functions.destroy);
    if (!symbol)
        return Result<EncodedCode>::failure(tr("The code library could not start."));
    symbol->symbology = code == LabelCode::QrCode ? BARCODE_QRCODE : BARCODE_CODE128;
    symbol->input_mode = UNICODE_MODE;
    // No human-readable text under the code: drawLine prints the tool ID itself.
    symbol->show_hrt = 0;
    if (code == LabelCode::QrCode)
        symbol->option_1 = 2; // error correction level M
    const QByteArray data = text.toUtf8();
    const int error = library.functions.encode(
        symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()), 0);
    // Return codes below ZINT_ERROR are warnings and are accepted. A missing vector or a zero
    // width also counts as failure, and errtxt carries libzint's reason.
    if (error >= ZINT_ERROR || !symbol->vector || symbol->width <= 0)
        return Result<EncodedCode>::failure(
            tr("The tool ID \"%1\" cannot be made into a %2 code: %3")
                .arg(text, code == LabelCode::QrCode ? QStringLiteral("QR") : QStringLiteral("Code 128"),
                     QString::fromLatin1(symbol->errtxt)));
    EncodedCode encoded;
    encoded.code = code;
    encoded.modulesWide = symbol->width;
    encoded.modulesHigh = code == LabelCode::QrCode ? symbol->rows : 1;
    // The vector output is scaled: its width spans the modules across.
    const double unit = double(symbol->vector->width) / symbol->width;
    for (const zint_vector_rect* rect = symbol->vector->rectangles; rect; rect = rect->next) {
        if (code == LabelCode::QrCode)
            encoded.dark.append(QRectF(rect->x / unit, rect->y / unit, rect->width / unit, rect->height / unit));
        else
            encoded.dark.append(QRectF(rect->x / unit, 0, rect->width / unit, 1));
    }
    return encoded;
}

Status checkFits(const EncodedCode& encoded, const QSizeF& labelMm, const QString& toolId) {
    const Zone zone = zones(labelMm);
    const double module = moduleMm(encoded, zone.code);
    // Both limits must hold: a code zone at least 3 mm high and modules at least MinimumModuleMm
    // wide.
    if (zone.code.height() >= 3 && module >= MinimumModuleMm)
        return Status::success();
    return Status::failure(
        tr("The label of the tool \"%1\" cannot be printed readably: on a label of %2 x %3 mm its %4 code would "
           "have lines narrower than %5 mm. Choose a larger label%6.")
            .arg(toolId)
            .arg(labelMm.width())
            .arg(labelMm.height())
            .arg(encoded.code == LabelCode::QrCode ? QStringLiteral("QR") : QStringLiteral("Code 128"))
            .arg(MinimumModuleMm)
            .arg(encoded.code == LabelCode::QrCode ? QString() : tr(" or the QR code")));
}

void drawLabel(QPainter& painter, const QRectF& labelMm, const EncodedCode& encoded, const LabelTool& tool) {
    // There are 25.4 mm to the inch, so a 300 dpi printer gives 11.81 dots per mm.
    const double dotsPerMm = painter.device()->logicalDpiX() / 25.4;
    const Zone zone = zones(labelMm.size());
    // Converts a rectangle in label millimetres into device dots, shifted by the label's place on
    // the page.
    const auto dots = [&](const QRectF& mm) {
        return QRectF((labelMm.left() + mm.left()) * dotsPerMm, (labelMm.top() + mm.top()) * dotsPerMm,
                      mm.width() * dotsPerMm, mm.height() * dotsPerMm);
    };
    const QRectF codeZone = dots(zone.code);
    // Whole device dots per module where a module is at least one, so that bars keep their proportions on
    // the printer's grid.
    double module = moduleMm(encoded, zone.code) * dotsPerMm;
    // Example: 0.676 mm * 11.81 = 7.98 dots, floored to 7. The code then takes 68 * 7 = 476 dots
    // and is centred in its zone. Below one dot the fraction is kept so the code is not drawn at
    // zero size.
    if (module >= 1)
        module = std::floor(module);
    const double width = encoded.modulesWide * module;
    const double height = encoded.code == LabelCode::QrCode ? encoded.modulesHigh * module : codeZone.height();
    // Rounding the start puts every bar edge on whole dots, since the module is a whole number of
    // dots.
    const double left = std::round(codeZone.left() + (codeZone.width() - width) / 2);
    const double top = encoded.code == LabelCode::QrCode ? std::round(codeZone.top() + (codeZone.height() - height) / 2)
                                                         : codeZone.top();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const QRectF& dark : encoded.dark) {
        if (encoded.code == LabelCode::QrCode)
            painter.drawRect(QRectF(left + dark.left() * module, top + dark.top() * module, dark.width() * module,
                                    dark.height() * module));
        else
            painter.drawRect(QRectF(left + dark.left() * module, top, dark.width() * module, height));
    }
    // Clearing the brush keeps the drawLine calls from filling anything.
    painter.setBrush(Qt::NoBrush);
    drawLine(painter, dots(zone.idLine), tool.toolId, true, dotsPerMm);
    drawLine(painter, dots(zone.descriptionLine), tool.description, false, dotsPerMm);
}

Result<DrawnDocument> document(const LabelLayout& layout, const QList<LabelTool>& labels) {
    // An invalid layout fails before anything is encoded, with check()'s message.
    if (Status checked = LabelPlacing::check(layout); !checked)
        return checked;
    const QSizeF labelMm = LabelPlacing::labelSize(layout);
    // Copies of a tool share its code.
    auto codes = std::make_shared<QHash<QString, EncodedCode>>();
    for (const LabelTool& tool : labels) {
        // A repeated tool ID was already encoded and checked, so only its first occurrence costs
        // any work.
        if (codes->contains(tool.toolId))
            continue;
        Result<EncodedCode> encoded = encode(layout.code, tool.toolId);
        if (!encoded)
            return encoded.status();
        // The first tool whose code does not fit fails the whole document; no partial document is
        // returned.
        if (Status fits = checkFits(*encoded, labelMm, tool.toolId); !fits)
            return fits;
        codes->insert(tool.toolId, std::move(encoded).value());
    }
    auto places = std::make_shared<const QList<QList<QRectF>>>(LabelPlacing::pages(layout, int(labels.size())));
    auto tools = std::make_shared<const QList<LabelTool>>(labels);
    const QSizeF page = LabelPlacing::pageSize(layout);
    DrawnDocument drawn;
    drawn.pageWidthMm = page.width();
    drawn.pageHeightMm = page.height();
    drawn.pageCount = int(places->size());
    drawn.drawPage = [codes, places, tools](QPainter& painter, int pageNumber) {
        // A page number outside the document draws nothing and returns false.
        if (pageNumber < 0 || pageNumber >= places->size())
            return false;
        qsizetype label = 0;
        // The first label on this page is the sum of the places on earlier pages. Example: first
        // position 5 on a 21-up sheet puts 17 labels on page 0, so page 1 starts at label 17.
        for (int earlier = 0; earlier < pageNumber; ++earlier)
            label += places->at(earlier).size();
        // Antialiasing is off so bar edges stay solid dots instead of blended grey.
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (const QRectF& place : places->at(pageNumber)) {
            const LabelTool& tool = tools->at(label++);
            // Every tool ID was inserted into codes above, so this lookup always finds its code.
            drawLabel(painter, place, codes->value(tool.toolId), tool);
        }
        return true;
    };
    return drawn;
}

} // namespace LabelDrawing
} // namespace Marrowick
