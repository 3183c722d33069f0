/*
 * Supplies the Qt implementations of the program's services: message and input boxes, file
 * dialogs, clock, printer, clipboard and sound. Each is a class in an anonymous namespace;
 * QtServices holds one of each in Impl and points its Services table at them, so those pointers
 * stay valid as long as the QtServices object. Dialogs are parented to the application's active
 * window. The printer gathers text lines with their fonts until a document ends, then lays them
 * out on a previewed printer or a PDF; drawn documents go through DrawnDocuments instead. File
 * filters arrive as description|pattern pairs and are converted to Qt's syntax.
 */
#include "app/QtServices.h"

#include "app/DrawnDocuments.h"
#include "settings/FileReplace.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QInputDialog>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSaveFile>

#include <functional>
#include <vector>

namespace Marrowick {

// Turns "Text files|*.txt;*.log|All|*.*" into "Text files (*.txt *.log);;All (*.*)": each pair of
// parts becomes one entry, and semicolons become spaces. A trailing description with no pattern is
// dropped, since i + 1 must be in range.
QString qtFileFilter(const QString& pipeFilter) {
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts.at(i + 1);
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        entries.append(QStringLiteral("%1 (%2)").arg(parts.at(i).trimmed(), pattern.trimmed()));
    }
    return entries.join(QStringLiteral(";;"));
}

// Wraps each letter in a set of both its cases so a pattern matches whatever the case: "*.txt"
// becomes "*.[tT][xX][tT]". Characters without case, and anything inside an existing [...] set,
// are copied as written.
static QString caseBlindPattern(const QString& pattern) {
    QString blind;
    bool inSet = false; // inside a "[...]" set of the pattern, which is kept as written
    for (const QChar c : pattern) {
        // inSet turns on at '[' and off after the ']' is copied, so both brackets are kept.
        if (inSet || c == QLatin1Char('[')) {
            inSet = c != QLatin1Char(']');
            blind += c;
            continue;
        }
        const QChar lower = c.toLower();
        const QChar upper = c.toUpper();
        if (lower == upper)
            blind += c;
        else
            blind += QLatin1Char('[') + lower + upper + QLatin1Char(']');
    }
    return blind;
}

QString qtCaseBlindFileFilter(const QString& pipeFilter) {
    QStringList parts = pipeFilter.split(QLatin1Char('|'));
    // Only the odd parts are patterns; the descriptions at even indexes stay as they are, and each
    // pattern is trimmed before conversion.
    for (int i = 1; i < parts.size(); i += 2) {
        QStringList patterns = parts.at(i).split(QLatin1Char(';'));
        for (QString& pattern : patterns)
            pattern = caseBlindPattern(pattern.trimmed());
        parts[i] = patterns.join(QLatin1Char(';'));
    }
    return qtFileFilter(parts.join(QLatin1Char('|')));
}

namespace {

QWidget* dialogParent() {
    // This may be null when no program window is active; the dialog then has no parent.
    return QApplication::activeWindow();
}

class QtMessageBox final : public MessageBoxService {
public:
    MessageAnswer show(const MessageRequest& request) override {
        QMessageBox box(dialogParent());
        // An empty title falls back to the application title, the same rule the input boxes
        // follow.
        box.setWindowTitle(request.title.isEmpty() ? applicationTitle() : request.title);
        box.setText(request.text);
        switch (request.icon) {
        case MessageIcon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case MessageIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case MessageIcon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case MessageIcon::Critical:
            box.setIcon(QMessageBox::Critical);
            break;
        case MessageIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        }
        // With Yes/No, Esc answers No and Enter answers Yes; any way of closing the box other than
        // clicking Yes counts as No.
        if (request.buttons == MessageButtons::YesNo) {
            QPushButton* yes = box.addButton(QMessageBox::Yes);
            QPushButton* no = box.addButton(QMessageBox::No);
            box.setEscapeButton(no);
            box.setDefaultButton(yes);
            box.exec();
            return box.clickedButton() == yes ? MessageAnswer::Yes : MessageAnswer::No;
        }
        // Every other button set starts with OK, whose caption a request may replace, such as
        // "&Start Anyway".
        QPushButton* ok = box.addButton(QMessageBox::Ok);
        if (!request.okText.isEmpty())
            ok->setText(request.okText);
        QPushButton* cancel = nullptr;
        if (request.buttons == MessageButtons::OkCancel) {
            cancel = box.addButton(QMessageBox::Cancel);
            box.setEscapeButton(cancel);
        }
        // Cancel becomes the Enter default only when the request asks for it and the box has one;
        // any ending other than a click on OK answers Cancel.
        box.setDefaultButton(cancel && request.cancelIsDefault ? cancel : ok);
        box.exec();
        return box.clickedButton() == ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
    }
};

class QtInputBox final : public InputBoxService {
public:
    QString ask(const QString& prompt, const QString& title, const QString& initialText) override {
        bool accepted = false;
        const QString text = QInputDialog::getText(dialogParent(), title.isEmpty() ? applicationTitle() : title, prompt,
                                                   QLineEdit::Normal, initialText, &accepted);
        // Cancelling returns the same empty string as an empty entry.
        return accepted ? text : QString();
    }
    QString askPassword(const QString& prompt, const QString& title) override {
        bool accepted = false;
        const QString text = QInputDialog::getText(dialogParent(), title.isEmpty() ? applicationTitle() : title, prompt,
                                                   QLineEdit::Password, QString(), &accepted);
        return accepted ? text : QString();
    }
};

class QtFileDialogs final : public FileDialogService {
public:
    QString openFile(const FileDialogRequest& request) override {
        // The dialog shows each entry's description only; its patterns ignore letter case.
        return QFileDialog::getOpenFileName(dialogParent(), request.title, startPath(request),
                                            qtCaseBlindFileFilter(request.filter), nullptr,
                                            QFileDialog::HideNameFilterDetails);
    }
    QString saveFile(const FileDialogRequest& request) override {
        // Save-dialog patterns keep the letter case as written, and their patterns are shown.
        return QFileDialog::getSaveFileName(dialogParent(), request.title, startPath(request),
                                            qtFileFilter(request.filter));
    }

private:
    // The proposed file name, in the initial folder unless the name carries a folder of its own.
    static QString startPath(const FileDialogRequest& request) {
        const QFileInfo name(request.fileName);
        // Examples: no file name gives the folder alone; an absolute "/tmp/a.txt" is used as it
        // is; "a.txt" with folder "C:/Data" gives "C:/Data/a.txt".
        if (request.fileName.isEmpty())
            return request.initialFolder;
        if (name.isAbsolute() || request.initialFolder.isEmpty())
            return request.fileName;
        QString folder = request.initialFolder;
        // An initial folder that is not an existing directory is treated as a file path, and its
        // containing folder is used; for example, "C:/Data/old.txt" gives "C:/Data".
        if (!QFileInfo(folder).isDir())
            folder = QFileInfo(folder).absolutePath();
        return QDir(folder).filePath(request.fileName);
    }
};

class SystemClock final : public Clock {
public:
    QDate today() const override { return QDate::currentDate(); }
    QTime now() const override { return QTime::currentTime(); }
};

// Fonts that documents name and the faces of the same metrics that stand in for them where they are not
// installed, so that columns laid out for the named font still line up.
QFont printingFont(const PrinterFont& requested) {
    // Built once. Names are compared case-blind, so "arial" also gets Liberation Sans.
    static const QList<QPair<QString, QString>> standIns{
        {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")},
    };
    QStringList families{requested.name};
    for (const auto& [name, standIn] : standIns)
        if (requested.name.compare(name, Qt::CaseInsensitive) == 0)
            families << standIn;
    QFont font;
    font.setFamilies(families);
    if (families.contains(QStringLiteral("Liberation Mono"))) {
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
    }
    // A zero or negative size falls back to 10 points.
    font.setPointSizeF(requested.size > 0 ? requested.size : 10);
    font.setBold(requested.bold);
    return font;
}

// Lines are gathered with their fonts and laid out on pages when the document ends: one line below the
// other, a new sheet where a sheet is full.
class QtPrinter final : public PrinterService {
public:
    // The current font applies to every line and sheet break queued after it, until it is set
    // again.
    void setFont(const PrinterFont& font) override { m_font = font; }
    void printLine(const QString& line) override { m_lines.push_back({m_font, line, false}); }
    // A sheet break is queued as an empty marker line; layOut decides whether it really starts a
    // page.
    void newSheet() override { m_lines.push_back({m_font, QString(), true}); }

    // Any installed printer counts; printPreviewed refuses to print when there is none.
    bool hasPrinter() const override { return !QPrinterInfo::availablePrinterNames().isEmpty(); }

    PrintOutcome endDocument(const QString& jobName, QString* errorText) override {
        // The lines are taken out first, so the next document starts empty whatever the outcome,
        // cancel included.
        const std::vector<Line> lines = takeLines();
        return printPreviewed(
            jobName,
            [](QPrinter& printer) {
                // Text documents get equal margins on all sides; drawn documents use the full page
                // instead.
                printer.setPageMargins(QMarginsF(PrintMarginMm, PrintMarginMm, PrintMarginMm, PrintMarginMm),
                                       QPageLayout::Millimeter);
            },
            [this, &lines](QPrinter& target) { return layOut(target, lines); }, errorText);
    }

    bool endDocumentAsPdf(const QString& path, const QString& title, QString* errorText) override {
        const std::vector<Line> lines = takeLines();
        // Written beside the old file and renamed over it, so a failure leaves no half-written PDF.
        QSaveFile file(path);
        auto fail = [&](const QString& reason) {
            if (errorText)
                *errorText =
                    QStringLiteral("Cannot write the PDF file %1: %2").arg(QDir::toNativeSeparators(path), reason);
            return false;
        };
        if (!file.open(QIODevice::WriteOnly))
            return fail(file.errorString());
        {
            QPdfWriter writer(&file);
            // At 1200 dots per inch, layOut's pixel measures are fine-grained on A4, with the same
            // margins as printing.
            writer.setResolution(1200);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setPageMargins(QMarginsF(PrintMarginMm, PrintMarginMm, PrintMarginMm, PrintMarginMm),
                                  QPageLayout::Millimeter);
            writer.setCreator(applicationTitle());
            writer.setTitle(title);
            // The early return leaves the QSaveFile uncommitted, so it discards its temporary file
            // and the old file at path is untouched.
            if (!layOut(writer, lines))
                return fail(QStringLiteral("the document could not be laid out"));
        }
        // FileReplace::commit puts the new file in place, and its error text goes into errorText.
        if (Status committed = FileReplace::commit(file); !committed)
            return fail(committed.error());
        return true;
    }

    PrintOutcome printDrawn(const DrawnDocument& document, const QString& jobName, QString* errorText) override {
        return printPreviewed(
            jobName,
            [&document](QPrinter& printer) {
                // The document places everything from the paper's corner: a label sheet's margins are its own.
                printer.setFullPage(true);
                DrawnDocuments::preparePages(printer, document);
            },
            [&document](QPrinter& target) { return DrawnDocuments::drawPages(target, document); }, errorText);
    }

    bool saveDrawnAsPdf(const DrawnDocument& document, const QString& path, const QString& title,
                        QString* errorText) override {
        // DrawnDocuments writes drawn PDFs itself, also through a temporary file renamed over the
        // old one.
        return DrawnDocuments::writePdf(document, path, title, errorText);
    }

private:
    struct Line {
        PrinterFont font;
        QString text;
        bool newSheet = false; // no text: the lines after it start a new sheet
    };

    // Prints on the default printer, set up by ready, through the preview: its Print button opens the print
    // dialog (printer, copies) and prints what paint draws on the printer it is given.
    PrintOutcome printPreviewed(const QString& jobName, const std::function<void(QPrinter&)>& ready,
                                const std::function<bool(QPrinter&)>& paint, QString* errorText) {
        // This is checked before any dialog opens, so a computer without printers gets an error
        // rather than an empty preview.
        if (!hasPrinter()) {
            if (errorText)
                *errorText = QStringLiteral("No printer is set up on this computer.");
            return PrintOutcome::Failed;
        }
        QPrinter printer(QPrinter::HighResolution);
        // The printer starts as the default one when one is known; the preview's print dialog may
        // change it.
        if (const QPrinterInfo chosen = QPrinterInfo::defaultPrinter(); !chosen.isNull())
            printer.setPrinterName(chosen.printerName());
        printer.setDocName(jobName);
        ready(printer);
        QPrintPreviewDialog preview(&printer, dialogParent());
        preview.setWindowTitle(jobName);
        bool painted = true;
        // paintRequested fires for each preview render and for the final print, so painted stays
        // false once any render has failed.
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                         [&](QPrinter* target) { painted = paint(*target) && painted; });
        // Closing the preview without printing gives Cancelled, even if painting failed.
        if (preview.exec() != QDialog::Accepted)
            return PrintOutcome::Cancelled;
        if (!painted) {
            if (errorText)
                *errorText = QStringLiteral("The printer %1 cannot be used.").arg(printer.printerName());
            return PrintOutcome::Failed;
        }
        return PrintOutcome::Printed;
    }

    // Clearing after the move leaves m_lines empty in a defined state, because a moved-from vector
    // is only valid but unspecified.
    std::vector<Line> takeLines() {
        std::vector<Line> lines = std::move(m_lines);
        m_lines.clear();
        return lines;
    }

    static bool layOut(QPagedPaintDevice& device, const std::vector<Line>& lines) {
        QPainter painter;
        if (!painter.begin(&device))
            return false;
        // Heights are in the device's pixels, inside the margins the device was given.
        const int pageHeight = painter.viewport().height();
        int y = 0;
        for (const Line& line : lines) {
            if (line.newSheet) {
                // A break while y is 0 starts no extra blank page, so a leading or repeated break
                // is absorbed.
                if (y > 0 && !device.newPage())
                    return false;
                y = 0;
                continue;
            }
            const QFont font = printingFont(line.font);
            painter.setFont(font);
            const QFontMetrics metrics(font, &device);
            // A line that would cross the bottom moves to a new page, except as the first line of
            // a page, which is drawn even when too tall.
            if (y + metrics.height() > pageHeight && y > 0) {
                if (!device.newPage())
                    return false;
                y = 0;
            }
            // drawText takes the baseline, so the ascent is added to the line's top; for example,
            // at y 0 with ascent 40 the baseline is 40, and the next line starts one line spacing
            // down.
            painter.drawText(0, y + metrics.ascent(), line.text);
            y += metrics.lineSpacing();
        }
        // end() reports whether the device finished the document.
        return painter.end();
    }

    PrinterFont m_font;
    std::vector<Line> m_lines;
};

class QtClipboard final : public ClipboardService {
public:
    void setText(const QString& text) override { QGuiApplication::clipboard()->setText(text); }
};

class QtSound final : public SoundService {
public:
    void beep() override { QApplication::beep(); }
};

} // namespace

// The service objects live here on the heap, and m_services holds raw pointers into this object,
// valid until QtServices is destroyed.
struct QtServices::Impl {
    QtMessageBox messageBox;
    QtInputBox inputBox;
    QtFileDialogs fileDialogs;
    SystemClock clock;
    QtPrinter printer;
    QtClipboard clipboard;
    QtSound sound;
};

QtServices::QtServices() : m_impl(std::make_unique<Impl>()) {
    m_services.messageBox = &m_impl->messageBox;
    m_services.inputBox = &m_impl->inputBox;
    m_services.fileDialogs = &m_impl->fileDialogs;
    m_services.clock = &m_impl->clock;
    m_services.printer = &m_impl->printer;
    m_services.clipboard = &m_impl->clipboard;
    m_services.sound = &m_impl->sound;
}

QtServices::~QtServices() = default;

} // namespace Marrowick
