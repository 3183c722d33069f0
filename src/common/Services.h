#pragma once

#include <QDate>
#include <QString>
#include <QTime>

#include <functional>

class QPainter;

namespace Marrowick {

// The platform services every window reaches through one Services object: message box, input box,
// file dialogs, clock, printer, clipboard and
// the warning sound. The program uses Qt's standard dialogs; tests use doubles
// that answer from a script and record what they were asked.

enum class MessageButtons { Ok, OkCancel, YesNo };
enum class MessageIcon { None, Information, Warning, Critical, Question };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct MessageRequest {
    QString text;
    QString title; // empty: the application title
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
    bool cancelIsDefault = false;
    // The OK button's caption when it should say what it does ("Start Anyway"); empty: "OK".
    QString okText = QString();
};

inline const QString& applicationTitle() {
    static const QString title = QStringLiteral("Marrowick");
    return title;
}

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual MessageAnswer show(const MessageRequest& request) = 0;

    // A message with an OK button only.
    void inform(const QString& text, const QString& title = QString(), MessageIcon icon = MessageIcon::None) {
        show({text, title, MessageButtons::Ok, icon, false});
    }
    // A question with OK and Cancel; true when the answer is OK.
    bool confirm(const QString& text, const QString& title, MessageIcon icon = MessageIcon::None,
                 bool cancelIsDefault = false) {
        return show({text, title, MessageButtons::OkCancel, icon, cancelIsDefault}) == MessageAnswer::Ok;
    }
    // A question with Yes and No; true only when the answer is Yes.
    bool askYesNo(const QString& text, const QString& title, MessageIcon icon = MessageIcon::Question) {
        return show({text, title, MessageButtons::YesNo, icon, false}) == MessageAnswer::Yes;
    }
};

class InputBoxService {
public:
    virtual ~InputBoxService() = default;
    // The text typed, unchanged; empty text when the user cancels.
    virtual QString ask(const QString& prompt, const QString& title, const QString& initialText = QString()) = 0;
    // The same for a password: what is typed is not shown. Empty text when the user cancels.
    virtual QString askPassword(const QString& prompt, const QString& title) = 0;
};

struct FileDialogRequest {
    // Filter entries as description and pattern pairs joined by "|": "Stores.mdb |Stores.mdb".
    QString filter;
    QString fileName;
    QString initialFolder;
    QString title;
};

class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    // The full path chosen; empty text when the user cancels.
    virtual QString openFile(const FileDialogRequest& request) = 0;
    virtual QString saveFile(const FileDialogRequest& request) = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDate today() const = 0;
    virtual QTime now() const = 0;
    // Today's date in the system's short date form.
    QString todayText() const;
    // The time as "hh:mm AM/PM".
    QString timeText() const;
};

struct PrinterFont {
    QString name;
    double size = 10;
    bool bold = false;
    bool operator==(const PrinterFont& other) const {
        return name == other.name && size == other.size && bold == other.bold;
    }
};

enum class PrintOutcome { Printed, Cancelled, Failed };

// Printed documents have margins of this size on every side, on a printer as in a PDF file.
inline constexpr double PrintMarginMm = 15;

// A document whose pages are drawn rather than printed line by line (labels): every page has the given
// size in millimetres and no margins, the painter's origin is the page's top-left corner, and drawPage
// draws page number page (from 0) on it, false when it could not.
struct DrawnDocument {
    double pageWidthMm = 0;
    double pageHeightMm = 0;
    int pageCount = 0;
    std::function<bool(QPainter& painter, int page)> drawPage;
};

class PrinterService {
public:
    virtual ~PrinterService() = default;
    // The font for the lines printed after it.
    virtual void setFont(const PrinterFont& font) = 0;
    virtual void printLine(const QString& line) = 0;
    // The lines printed after it start at the top of a new sheet.
    virtual void newSheet() = 0;
    // Whether a printer is set up to print on. Without one endDocument() fails, and the document can be
    // saved as a PDF file instead.
    virtual bool hasPrinter() const = 0;
    // Shows the document in a preview, from which the print dialog (printer, copies) sends it to the
    // printer as the print job jobName. Cancelled when the user closed either dialog; Failed with
    // errorText set when it could not be printed.
    virtual PrintOutcome endDocument(const QString& jobName, QString* errorText) = 0;
    // Ends the document by writing it, laid out as it would be printed, to a PDF file at path, titled title
    // (as a PDF reader shows it); false with errorText set when the file could not be written.
    virtual bool endDocumentAsPdf(const QString& path, const QString& title, QString* errorText) = 0;
    // The same for a drawn document, which takes no part in the lines given before or after it: shown in a
    // preview, from which the print dialog prints it; or written to a PDF file.
    virtual PrintOutcome printDrawn(const DrawnDocument& document, const QString& jobName, QString* errorText) = 0;
    virtual bool saveDrawnAsPdf(const DrawnDocument& document, const QString& path, const QString& title,
                                QString* errorText) = 0;
};

class ClipboardService {
public:
    virtual ~ClipboardService() = default;
    virtual void setText(const QString& text) = 0;
};

// The warning sound, as a scan of an unknown code gets it.
class SoundService {
public:
    virtual ~SoundService() = default;
    virtual void beep() = 0;
};

struct Services {
    MessageBoxService* messageBox = nullptr;
    InputBoxService* inputBox = nullptr;
    FileDialogService* fileDialogs = nullptr;
    Clock* clock = nullptr;
    PrinterService* printer = nullptr;
    ClipboardService* clipboard = nullptr;
    SoundService* sound = nullptr;
};

} // namespace Marrowick
