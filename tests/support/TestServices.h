#pragma once

#include "common/Services.h"

#include <QList>
#include <QStringList>

namespace Marrowick::Testing {

// Message box double: records every message and answers from a script (OK when the script is empty).
class FakeMessageBox final : public MessageBoxService {
public:
    MessageAnswer show(const MessageRequest& request) override;
    void setNextAnswers(const QList<MessageAnswer>& answers) { m_answers = answers; }
    QList<MessageRequest> shown;
    QStringList texts() const;
    // When set, each message is shown as a real window that takes the focus and gives it back when it
    // closes, as a modal message box does.
    bool takesFocus = false;

private:
    QList<MessageAnswer> m_answers;
};

// Input box double: answers from a script; an empty script answers as a cancelled box does.
class FakeInputBox final : public InputBoxService {
public:
    QString ask(const QString& prompt, const QString& title, const QString& initialText) override;
    QString askPassword(const QString& prompt, const QString& title) override;
    void setNextAnswers(const QStringList& answers) { m_answers = answers; }
    struct Question {
        QString prompt;
        QString title;
        QString initialText;
        bool password = false; // asked with the typing hidden
    };
    QList<Question> asked;

private:
    QStringList m_answers;
};

// File dialog double: answers from a script (empty: cancelled) and records each request.
class FakeFileDialogs final : public FileDialogService {
public:
    QString openFile(const FileDialogRequest& request) override;
    QString saveFile(const FileDialogRequest& request) override;
    void setNextFileNames(const QStringList& names) { m_names = names; }
    QList<FileDialogRequest> openRequests;
    QList<FileDialogRequest> saveRequests;

private:
    QString next();
    QStringList m_names;
};

class FixedClock final : public Clock {
public:
    QDate today() const override { return date; }
    QTime now() const override { return time; }
    QDate date{2026, 3, 14};
    QTime time{14, 5};
};

class RecordingPrinter final : public PrinterService {
public:
    void setFont(const PrinterFont& font) override { m_font = font; }
    void printLine(const QString& line) override { lines.append({m_font, line}); }
    void newSheet() override { sheetStarts.append(lines.size()); }
    bool hasPrinter() const override { return printerAvailable; }
    PrintOutcome endDocument(const QString& jobName, QString* errorText) override;
    bool endDocumentAsPdf(const QString& path, const QString& title, QString* errorText) override;
    // A drawn document offered to print is recorded; one saved as PDF is written as the program writes it.
    PrintOutcome printDrawn(const DrawnDocument& document, const QString& jobName, QString* errorText) override;
    bool saveDrawnAsPdf(const DrawnDocument& document, const QString& path, const QString& title,
                        QString* errorText) override;
    QList<DrawnDocument> drawnPrinted; // the drawn documents printed
    struct Line {
        PrinterFont font;
        QString text;
    };
    QList<Line> lines;
    QList<qsizetype> sheetStarts; // for each new sheet, the index in lines of its first line
    int documentsEnded = 0;       // documents printed
    QStringList jobNames;         // the job name of every document offered to print
    bool cancelPrint = false;     // true: the user closes the print dialog
    QString failWith;             // when set, endDocument and endDocumentAsPdf fail with this text
    bool printerAvailable = true; // false: as on a computer without a printer
    QStringList pdfPaths;         // the documents saved as PDF
    QStringList pdfTitles;        // and their titles

private:
    PrinterFont m_font;
};

class RecordingClipboard final : public ClipboardService {
public:
    void setText(const QString& newText) override {
        text = newText;
        ++timesSet;
    }
    QString text;
    int timesSet = 0;
};

class RecordingSound final : public SoundService {
public:
    void beep() override { ++beeps; }
    int beeps = 0;
};

// All doubles together, handed to windows as their Services.
struct TestServices {
    FakeMessageBox messageBox;
    FakeInputBox inputBox;
    FakeFileDialogs fileDialogs;
    FixedClock clock;
    RecordingPrinter printer;
    RecordingClipboard clipboard;
    RecordingSound sound;

    Services services() {
        return Services{&messageBox, &inputBox, &fileDialogs, &clock, &printer, &clipboard, &sound};
    }
};

} // namespace Marrowick::Testing
