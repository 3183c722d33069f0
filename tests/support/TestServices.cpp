/*
 * Implements the service doubles: each records what it was asked in public lists, and the scripted
 * ones answer from a list set by setNextAnswers or setNextFileNames, taking one answer from its
 * front per call and falling back to OK or an empty string once it is used up.
 */
#include "support/TestServices.h"

#include "app/DrawnDocuments.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWidget>

namespace Marrowick::Testing {

MessageAnswer FakeMessageBox::show(const MessageRequest& request) {
    shown.append(request);
    // Shows a real window for a moment so a test can watch focus leave the window under the
    // message and come back, as around a modal box; either window failing to become active ends
    // the test program.
    if (takesFocus) {
        QWidget* previous = QApplication::activeWindow();
        QWidget box;
        box.setWindowTitle(request.title);
        auto* ok = new QPushButton(QStringLiteral("OK"), &box);
        box.show();
        box.activateWindow();
        if (!QTest::qWaitForWindowActive(&box))
            qFatal("the message window did not become active");
        ok->setFocus();
        // Lets the focus change be delivered before the box closes.
        QCoreApplication::processEvents();
        box.close();
        if (previous) {
            previous->activateWindow();
            if (!QTest::qWaitForWindowActive(previous))
                qFatal("the window under the message did not become active again");
        }
    }
    return m_answers.isEmpty() ? MessageAnswer::Ok : m_answers.takeFirst();
}

QStringList FakeMessageBox::texts() const {
    QStringList result;
    for (const MessageRequest& request : shown)
        result.append(request.text);
    return result;
}

QString FakeInputBox::ask(const QString& prompt, const QString& title, const QString& initialText) {
    asked.append({prompt, title, initialText});
    return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
}

QString FakeInputBox::askPassword(const QString& prompt, const QString& title) {
    asked.append({prompt, title, QString(), true});
    return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
}

QString FakeFileDialogs::next() {
    return m_names.isEmpty() ? QString() : m_names.takeFirst();
}

QString FakeFileDialogs::openFile(const FileDialogRequest& request) {
    openRequests.append(request);
    return next();
}

QString FakeFileDialogs::saveFile(const FileDialogRequest& request) {
    saveRequests.append(request);
    return next();
}

// The job name is recorded before the outcome is chosen, so a cancelled or failing print still
// appears in jobNames; cancelPrint wins over failWith, and only a printed document counts in
// documentsEnded.
PrintOutcome RecordingPrinter::endDocument(const QString& jobName, QString* errorText) {
    jobNames.append(jobName);
    if (cancelPrint)
        return PrintOutcome::Cancelled;
    if (!failWith.isEmpty()) {
        if (errorText)
            *errorText = failWith;
        return PrintOutcome::Failed;
    }
    ++documentsEnded;
    return PrintOutcome::Printed;
}

// cancelPrint has no effect here; only failWith stops the save, and nothing is recorded when it
// does.
bool RecordingPrinter::endDocumentAsPdf(const QString& path, const QString& title, QString* errorText) {
    if (!failWith.isEmpty()) {
        if (errorText)
            *errorText = failWith;
        return false;
    }
    pdfPaths.append(path);
    pdfTitles.append(title);
    return true;
}

PrintOutcome RecordingPrinter::printDrawn(const DrawnDocument& document, const QString& jobName, QString* errorText) {
    jobNames.append(jobName);
    if (cancelPrint)
        return PrintOutcome::Cancelled;
    if (!failWith.isEmpty()) {
        if (errorText)
            *errorText = failWith;
        return PrintOutcome::Failed;
    }
    drawnPrinted.append(document);
    return PrintOutcome::Printed;
}

bool RecordingPrinter::saveDrawnAsPdf(const DrawnDocument& document, const QString& path, const QString& title,
                                      QString* errorText) {
    if (!failWith.isEmpty()) {
        if (errorText)
            *errorText = failWith;
        return false;
    }
    // Writes a real file, so a failure of writePdf reports its own error text and leaves pdfPaths
    // and pdfTitles unchanged.
    if (!DrawnDocuments::writePdf(document, path, title, errorText))
        return false;
    pdfPaths.append(path);
    pdfTitles.append(title);
    return true;
}

} // namespace Marrowick::Testing
