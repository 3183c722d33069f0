/*
 * Edits the heading address: each time the window is activated, lines are read from the heading
 * file in the context's folder into the five fields, and the update button hands all five fields
 * to SettingsFile::replace. A failed read or write is reported through reportFailure, and a failed
 * read leaves every field as it was.
 */
#include "utilities/HeadingAddress.h"

#include "settings/SettingsFile.h"
#include "ui_HeadingAddress.h"
#include "widgets/SingleLineField.h"

namespace Marrowick {

HeadingAddress::HeadingAddress(AppContext& context, QWidget* parent)
    : ModuleWindow(context, parent), m_ui(std::make_unique<Ui::HeadingAddress>()) {
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("HeadingAddress"));
    addHelpLabel(QStringLiteral("** Heading Address **"));
    connect(m_ui->cmdUpdateRecord, &QPushButton::clicked, this, &HeadingAddress::cmdUpdateRecordClicked);
    for (QLineEdit* field : {m_ui->txtLine1, m_ui->txtLine2, m_ui->TxtLine3, m_ui->txtLine4, m_ui->txtLine5})
        keepOnOneLine(field);
}

HeadingAddress::~HeadingAddress() = default;

QString HeadingAddress::headingFilePath() const {
    return context().folder().filePath(QString::fromLatin1(FileNames::HeadingAddress));
}

void HeadingAddress::windowActivated() {
    // Five lines are asked for, one per field.
    Result<QStringList> lines = SettingsFile::readLines(headingFilePath(), 5);
    if (!lines) {
        reportFailure(QString(), lines);
        return;
    }
    // As far as the file has lines; the fields after its last line keep what they show.
    QLineEdit* const fields[] = {m_ui->txtLine1, m_ui->txtLine2, m_ui->TxtLine3, m_ui->txtLine4, m_ui->txtLine5};
    for (qsizetype i = 0; i < lines->size(); ++i)
        fields[i]->setText(lines->at(i));
}

void HeadingAddress::cmdUpdateRecordClicked() {
    const QStringList lines{m_ui->txtLine1->text(), m_ui->txtLine2->text(), m_ui->TxtLine3->text(),
                            m_ui->txtLine4->text(), m_ui->txtLine5->text()};
    // All five fields are passed, empty ones included, in the order of the fields.
    if (Status written = SettingsFile::replace(headingFilePath(), lines); !written)
        reportFailure(QString(), written);
}

} // namespace Marrowick
