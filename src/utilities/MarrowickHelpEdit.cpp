/*
 * Lets the user edit the help text file and save it back in the form it was read in. Each
 * activation reloads the file through loadForEditing and keeps its TextForm in m_form.
 * m_saveRefusal holds why Save must not write, and it is empty only after a load that may be
 * overwritten. cmdSaveClicked shows that reason, or writes the field's text with the kept form
 * through HelpText::save. Esc is bound to the Save button.
 */
#include "utilities/MarrowickHelpEdit.h"

#include "settings/ProgramFolder.h"
#include "settings/SettingsFile.h"
#include "ui_MarrowickHelpEdit.h"
#include "widgets/FixedPitchFont.h"

#include <QLocale>
#include <QShortcut>
#include <QTextDocument>

namespace Marrowick {

MarrowickHelpEdit::MarrowickHelpEdit(AppContext& context, QWidget* parent)
    : ModuleWindow(context, parent), m_ui(std::make_unique<Ui::MarrowickHelpEdit>()) {
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("MarrowickHelpEdit"));
    m_ui->TextDisplay->setFont(fixedPitchFont());
    // Save is refused until an activation has loaded the file.
    m_saveRefusal = QStringLiteral("The help text file has not been opened yet, so there is nothing to save.");
    connect(m_ui->cmdSave, &QPushButton::clicked, this, &MarrowickHelpEdit::cmdSaveClicked);
    // "Save" is the window's cancel button: Esc saves and leaves the window open.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Esc goes through the button's click, so it meets the same refusal check.
    connect(escape, &QShortcut::activated, m_ui->cmdSave, &QPushButton::click);
}

MarrowickHelpEdit::~MarrowickHelpEdit() = default;

void MarrowickHelpEdit::windowActivated() {
    const QString path = context().folder().filePath(QString::fromLatin1(FileNames::HelpText));
    m_ui->lblCurrentFile->setText(path);
    setWindowTitle(QStringLiteral("Help Edit  ") + path);

    m_ui->lblShippedNewer->setVisible(newerHelpTextShipped(context().folder()));

    const HelpText::EditorText loaded = HelpText::loadForEditing(path);
    switch (loaded.outcome) {
    // Returns before clearing the refusal or touching m_form, so Save cannot overwrite the large
    // file with the old text.
    case HelpText::EditorText::Outcome::TooLarge:
        m_saveRefusal = QStringLiteral("The help text file %1 is larger than %2 bytes and was not opened, so Save has "
                                       "left it unchanged.")
                            .arg(path, QLocale::c().toString(HelpText::editorSizeLimit));
        // The field keeps the text it had.
        messageBox().inform(loaded.problem);
        return;
    case HelpText::EditorText::Outcome::Unreadable:
        m_saveRefusal =
            QStringLiteral("The help text file %1 could not be read, so Save has left it unchanged.").arg(path);
        messageBox().inform(loaded.problem, QString(), MessageIcon::Warning);
        return;
    // Falls through to load the empty text with the default form, so Save can create or fill the
    // file.
    case HelpText::EditorText::Outcome::Missing:
    case HelpText::EditorText::Outcome::Empty:
        messageBox().inform(loaded.problem, QString(), MessageIcon::Information);
        break;
    case HelpText::EditorText::Outcome::Loaded:
        break;
    }
    // Clearing the refusal here is what allows Save after a load.
    m_saveRefusal.clear();
    m_form = loaded.form;
    m_ui->TextDisplay->setPlainText(loaded.text);
}

QString MarrowickHelpEdit::displayedText() const {
    // The raw text keeps every character as typed (toPlainText would turn no-break spaces into spaces);
    // only the paragraph separators between lines become line ends.
    QString text = m_ui->TextDisplay->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

void MarrowickHelpEdit::cmdSaveClicked() {
    if (!m_saveRefusal.isEmpty()) {
        messageBox().inform(m_saveRefusal, QString(), MessageIcon::Warning);
        return;
    }
    // Uses the path shown at activation, so Save writes to the file that was loaded.
    const QString path = m_ui->lblCurrentFile->text();
    if (Status saved = HelpText::save(path, displayedText(), m_form); !saved) {
        reportFailure(QString(), saved);
        return;
    }
    setWindowTitle(QStringLiteral("Help Edit ") + path + QStringLiteral(" - Saved ") + services().clock->timeText());
}

} // namespace Marrowick
