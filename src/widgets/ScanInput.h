#pragma once

#include "common/Result.h"

#include <QObject>
#include <QString>

#include <functional>

class QLineEdit;

namespace Marrowick {

struct Services;

// What a barcode scanner typed into a scan field. A scanner acts as a keyboard: it types the code of a
// label and Enter. Only a code that can be a tool ID is taken; what a misread or a badly set up scanner
// sends is refused before anything is looked up or stored.
namespace ScanInput {

// The tool ID a scan (its text without the Enter) names, or the refusal to show: a scan holding control
// characters (a scanner's start/end characters, a Tab or a group separator), one longer than any tool ID
// can be, or one that starts with the symbology identifier ("]C0", "]Q1") some scanners put in front.
// A scan is taken exactly as typed, spaces included: tool IDs may hold them anywhere.
Result<QString> toolId(const QString& scanned);

} // namespace ScanInput

// Makes a line edit a scan field: Enter takes its text as a scan and empties the field, refuses with a
// message and a beep what ScanInput refuses, hands the tool ID to scanned, and puts the focus back in the
// field, so that one tool after another can be scanned without touching the mouse.
class ScanField : public QObject {
    Q_OBJECT
public:
    // The watcher is a child of field.
    static ScanField* install(QLineEdit* field, const Services& services,
                              std::function<void(const QString& toolId)> scanned);

    // The warning sound and the message of a scan refused, or that names no tool the window can act on.
    static void refuse(const Services& services, const QString& text);

private:
    ScanField(QLineEdit* field, const Services& services, std::function<void(const QString&)> scanned);
    void enterPressed();

    QLineEdit* m_field;
    const Services& m_services;
    std::function<void(const QString&)> m_scanned;
};

} // namespace Marrowick
