/*
 * Checks what a barcode scanner typed before it is taken as a tool ID, and wires a line edit so
 * that Enter runs that check. ScanInput::toolId tests the scan in a fixed order: control
 * characters, then the length against Schema::Tools::PartRefMaxLength, then a leading symbology
 * identifier. It returns the first refusal as a failed Result, or else the text unchanged.
 * ScanField connects returnPressed to enterPressed, which empties the field and either hands an
 * accepted ID to the callback or beeps and warns through the services. It then puts the focus back
 * in the field.
 */
#include "widgets/ScanInput.h"

#include "common/Services.h"
#include "db/Schema.h"

#include <QCoreApplication>
#include <QLineEdit>

namespace Marrowick {

namespace {

// Translation helper for the free functions of this file, under the ScanInput context.
QString tr(const char* text) {
    return QCoreApplication::translate("ScanInput", text);
}

bool isControl(QChar c) {
    // Besides C0, DEL and C1, the separators and format characters of Unicode (zero-width joiners,
    // line and paragraph separators) are nothing a printed tool ID holds.
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// "]" + a letter + a digit or letter: the AIM symbology identifier a scanner may be set to send first.
bool startsWithSymbologyIdentifier(const QString& scanned) {
    // The size test comes first, so at(1) and at(2) are never read past the end; "]C0" matches,
    // while "]C" and "]-0" do not.
    return scanned.size() >= 3 && scanned.at(0) == u']' && scanned.at(1).isLetter() &&
           (scanned.at(2).isDigit() || scanned.at(2).isLetter());
}

} // namespace

namespace ScanInput {

Result<QString> toolId(const QString& scanned) {
    // The first control character found is named as U+ and four upper-case hex digits; a Tab
    // (0x09) reads U+0009.
    for (const QChar c : scanned)
        if (isControl(c))
            return Result<QString>::failure(
                tr("The scan was refused: it holds control characters (%1), which no tool ID holds. The "
                   "scanner may be set to add them before or after the code; set it to send the code and "
                   "Enter only.")
                    .arg(QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper()));
    // The length is counted in UTF-16 code units, as QString::size counts.
    if (scanned.size() > Schema::Tools::PartRefMaxLength)
        return Result<QString>::failure(tr("The scan was refused: it is %1 characters long, and no tool ID is "
                                           "longer than %2 characters.")
                                            .arg(scanned.size())
                                            .arg(Schema::Tools::PartRefMaxLength));
    if (startsWithSymbologyIdentifier(scanned))
        return Result<QString>::failure(
            tr("The scan was refused: it starts with \"%1\", the code type a scanner can be set to send "
               "first. Set the scanner to send the code and Enter only.")
                .arg(scanned.left(3)));
    return scanned;
}

} // namespace ScanInput

ScanField* ScanField::install(QLineEdit* field, const Services& services,
                              std::function<void(const QString&)> scanned) {
    return new ScanField(field, services, std::move(scanned));
}

ScanField::ScanField(QLineEdit* field, const Services& services, std::function<void(const QString&)> scanned)
    : QObject(field), m_field(field), m_services(services), m_scanned(std::move(scanned)) {
    connect(field, &QLineEdit::returnPressed, this, &ScanField::enterPressed);
}

void ScanField::refuse(const Services& services, const QString& text) {
    if (services.sound)
        services.sound->beep();
    services.messageBox->inform(text, tr("Scan"), MessageIcon::Warning);
}

void ScanField::enterPressed() {
    const QString scanned = m_field->text();
    // The field is emptied whatever the outcome, so a refused scan is not left in front of the
    // next one typed in.
    m_field->clear();
    // An Enter on an empty field is ignored, with no beep and no message.
    if (!scanned.isEmpty()) {
        const Result<QString> toolId = ScanInput::toolId(scanned);
        if (toolId)
            m_scanned(*toolId);
        else
            refuse(m_services, toolId.error());
    }
    // The focus is set back last, after the callback and any message have run.
    m_field->setFocus(Qt::OtherFocusReason);
}

} // namespace Marrowick
