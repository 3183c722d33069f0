#include "stock/IDFormats.h"

#include "db/CursorSteps.h"
#include "db/Schema.h"
#include "db/TableCursor.h"
#include "stock/StockRecords.h"
#include "ui_IDFormats.h"
#include "widgets/BoundField.h"
#include "widgets/NavigationBar.h"

namespace Marrowick {

namespace F = Schema::IDFormat;

IDFormats::IDFormats(AppContext& context, QWidget* parent)
    : ModuleWindow(context, parent), m_ui(std::make_unique<Ui::IDFormats>()) {
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("IDFormats"));

    m_datIDFormats = new TableCursor(QString::fromLatin1(F::Table), this);
    m_datIDFormats->setObjectName(QStringLiteral("datIDFormats"));
    BoundField::bind(m_datIDFormats, {{m_ui->txtFormatID, F::FormatID},
                                      {m_ui->txtWord2, F::Word2},
                                      {m_ui->txtWord3, F::Word3},
                                      {m_ui->txtword4, F::Word4},
                                      {m_ui->txtWordDesc1, F::DescWord1},
                                      {m_ui->txtWordDesc2, F::DescWord2},
                                      {m_ui->txtWordDesc3, F::DescWord3},
                                      {m_ui->txtWordDesc4, F::DescWord4}});
    m_ui->datIDFormats->setCursor(m_datIDFormats, &messageBox());
    m_ui->datIDFormats->setCaption(QStringLiteral("IDFormats"));

    connect(m_datIDFormats, &TableCursor::currentRecordChanged, this, &IDFormats::datIDFormatsRecordChanged);
    connect(m_ui->cmdAddFind, &QPushButton::clicked, this, &IDFormats::cmdAddFindClicked);
    connect(m_ui->cmdDelete, &QPushButton::clicked, this, &IDFormats::cmdDeleteClicked);
    addHelpLabel(QStringLiteral("** ID Formats **"));
    // Reading again stores the format's edits first, as moving to another format does.
    addChangedElsewhereLine({QString::fromLatin1(F::Table)}, [this] { windowActivated(); });

    // Nothing to work on until an activation has opened the table.
    enableCommands(false);
}

IDFormats::~IDFormats() {
    m_datIDFormats->disconnect(this);
}

Status IDFormats::storePendingEdits() {
    return m_datIDFormats->close();
}

void IDFormats::windowActivated() {
    const Status opened = CursorSteps::reopenOnStoresDatabase(*m_datIDFormats, context().folder());
    if (!opened) {
        // A format of the file shown before, or of none, would pass for one of the database now named:
        // show nothing and say why. What was typed into the format shown is stored first, in its own file.
        const Status closed = m_datIDFormats->close();
        enableCommands(false);
        reportFailure(tr("Opening the ID formats"), opened);
        reportFailure(tr("Storing the ID format shown"), closed);
        return;
    }
    enableCommands(true);
}

void IDFormats::cmdAddFindClicked() {
    // The answer is the key as typed: spaces are part of it.
    const QString formatId = services().inputBox->ask(tr("Please Enter Format ID Reference to Add or Find."),
                                                      tr("Format ID Reference Add/Find"));
    if (formatId.isEmpty())
        return;
    const QString operation = tr("Add Find of the ID format \"%1\"").arg(formatId);

    const Result<CursorSteps::FoundOrAdded> done =
        CursorSteps::findOrAdd(*m_datIDFormats, QString::fromLatin1(F::Index), QString::fromLatin1(F::FormatID),
                               formatId, {{QString::fromLatin1(F::DescWord1), QStringLiteral("ID Family")}});
    reportFailure(operation, done.status());
}

void IDFormats::cmdDeleteClicked() {
    const QString formatId = m_datIDFormats->text(QString::fromLatin1(F::FormatID));
    if (formatId.isEmpty())
        return;
    if (!messageBox().confirm(tr("Do you really want to Delete this Record"), tr("Delete Record")))
        return;
    const QString operation = tr("Delete of the ID format \"%1\"").arg(formatId);
    if (reportFailure(operation, m_datIDFormats->deleteCurrent()))
        return;
    reportFailure(operation, m_datIDFormats->moveFirst());
}

void IDFormats::datIDFormatsRecordChanged() {
    // Words typed with no format shown would belong to no record: the fields take text only while
    // a format is shown.
    const bool editable = m_commandsEnabled && m_datIDFormats->hasCurrentRecord();
    for (QLineEdit* field : {m_ui->txtWord2, m_ui->txtWord3, m_ui->txtword4, m_ui->txtWordDesc1, m_ui->txtWordDesc2,
                             m_ui->txtWordDesc3, m_ui->txtWordDesc4})
        field->setEnabled(editable);
}

void IDFormats::enableCommands(bool enabled) {
    m_commandsEnabled = enabled;
    for (QWidget* control : {static_cast<QWidget*>(m_ui->datIDFormats), static_cast<QWidget*>(m_ui->cmdAddFind),
                             static_cast<QWidget*>(m_ui->cmdDelete)})
        control->setEnabled(enabled);
    datIDFormatsRecordChanged();
}

} // namespace Marrowick
