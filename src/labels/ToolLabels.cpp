/*
 * Runs the tool-labels window. On each activation it reopens the Tools table on the stores
 * database and fills the tool list. On Print or Save as PDF it reads every tool afresh and narrows
 * them to the selected one, all of them, or those whose ID or bin starts with the typed text. It
 * then repeats each tool by the copies count and hands the labels, with the layout the fields
 * show, to the label drawing. showLayout and shownLayout move the layout between the settings file
 * and the fields; it is read at construction and written back after each document is made and on
 * closing.
 */
#include "labels/ToolLabels.h"

#include "db/CountTables.h"
#include "db/CursorSteps.h"
#include "db/ListReading.h"
#include "db/Schema.h"
#include "db/TableCursor.h"
#include "labels/LabelDrawing.h"
#include "settings/SettingsFile.h"
#include "ui_ToolLabels.h"
#include "widgets/SortedListView.h"

#include <QButtonGroup>
#include <QFileInfo>

namespace Marrowick {

namespace T = Schema::Tools;

namespace {

// Passed to SettingsFile::readLines as the most lines to read back from the label settings file.
constexpr int MaxSettingsLines = 64;

} // namespace

ToolLabels::ToolLabels(AppContext& context, QWidget* parent)
    : ModuleWindow(context, parent), m_ui(std::make_unique<Ui::ToolLabels>()) {
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("ToolLabels"));
    m_datTools = new TableCursor(QString::fromLatin1(T::Table), this);
    m_datTools->setObjectName(QStringLiteral("datTools"));

    // The choices stand in one box but are three questions.
    const auto group = [this](std::initializer_list<QAbstractButton*> buttons) {
        auto* choice = new QButtonGroup(this);
        for (QAbstractButton* button : buttons)
            choice->addButton(button);
        return choice;
    };
    // Each group makes only its own buttons exclusive, so one tool choice, one code and one medium
    // can be checked at once.
    m_toolChoice = group({m_ui->optCurrentTool, m_ui->optAllTools, m_ui->optStartingWith});
    m_codeChoice = group({m_ui->optCode128, m_ui->optQrCode});
    m_mediumChoice = group({m_ui->optSheet, m_ui->optRoll});
    // The tool choice is not part of the kept layout, so every window starts on the current tool;
    // showLayout below sets only code, medium and sizes.
    m_ui->optCurrentTool->setChecked(true);

    // A settings file that cannot be read is not reported: fromLines gets an empty list instead,
    // and its layout is shown.
    const Result<QStringList> kept = SettingsFile::readLines(
        context.folder().filePath(QString::fromLatin1(LabelSettings::FileName)), MaxSettingsLines);
    showLayout(LabelSettings::fromLines(kept ? *kept : QStringList()));

    connect(m_ui->cmdPrint, &QPushButton::clicked, this, &ToolLabels::cmdPrintClicked);
    connect(m_ui->cmdSavePdf, &QPushButton::clicked, this, &ToolLabels::cmdSavePdfClicked);
    connect(m_mediumChoice, &QButtonGroup::buttonClicked, this, &ToolLabels::optMediumClicked);
    connect(m_toolChoice, &QButtonGroup::buttonClicked, this, &ToolLabels::optToolsClicked);
    // Typing the start of the IDs chooses that way of choosing.
    connect(m_ui->txtStartsWith, &QLineEdit::textEdited, this, [this] { m_ui->optStartingWith->setChecked(true); });
    // A null selected text means nothing is selected, so clearing the selection leaves the tool
    // choice alone.
    connect(m_ui->lstStock, &SortedListView::itemSelectionChanged, this, [this] {
        if (!m_ui->lstStock->selectedText().isNull())
            m_ui->optCurrentTool->setChecked(true);
    });
    addHelpLabel(QStringLiteral("** Tool Labels **"));
    // A change to the Tools table made elsewhere runs the activation again, so the list shows the
    // stores as they are now.
    addChangedElsewhereLine({QString::fromLatin1(T::Table)}, [this] { windowActivated(); });
}

ToolLabels::~ToolLabels() = default;

Status ToolLabels::storePendingEdits() {
    // A layout not kept is no loss worth keeping the window open for: it is offered again as it was.
    (void)keepLayout();
    // The status returned is the cursor's close alone; keepLayout's result was dropped above.
    return m_datTools->close();
}

void ToolLabels::windowActivated() {
    // Taken before setTexts replaces the list's contents, which is what the loop at the end looks
    // for.
    const QString chosen = m_ui->lstStock->selectedText();
    Status opened = CursorSteps::reopenOnStoresDatabase(*m_datTools, context().folder());
    // A failed reopen is carried on as the list's result, so one failure empties the list,
    // disables the controls and is reported once.
    Result<std::shared_ptr<const TextList>> toolIds =
        opened ? ListReading::sortedColumn(*m_datTools, QString::fromLatin1(T::PartRef))
               : Result<std::shared_ptr<const TextList>>(opened);
    m_ui->lstStock->setTexts(toolIds ? *toolIds : nullptr);
    // Printing and saving stay disabled while the tool list could not be read.
    for (QWidget* control : {static_cast<QWidget*>(m_ui->cmdPrint), static_cast<QWidget*>(m_ui->cmdSavePdf),
                             static_cast<QWidget*>(m_ui->lstStock)})
        control->setEnabled(toolIds.ok());
    if (reportFailure(tr("Reading the tools for labels"), toolIds.status()))
        return;
    // The tool chosen stays chosen when it is still there.
    if (!chosen.isNull())
        for (int row = 0; row < m_ui->lstStock->count(); ++row)
            if (m_ui->lstStock->text(row) == chosen) {
                m_ui->lstStock->setCurrentIndex(m_ui->lstStock->model()->index(row, 0));
                break;
            }
}

void ToolLabels::optMediumClicked() {
    // The sheet and roll option buttons themselves are left enabled, so the user can always switch
    // back; every other field of the unchosen medium's frame is disabled.
    const bool sheet = m_ui->optSheet->isChecked();
    for (QWidget* field : m_ui->fraSheet->findChildren<QWidget*>())
        if (field != m_ui->optSheet)
            field->setEnabled(sheet);
    for (QWidget* field : m_ui->fraRoll->findChildren<QWidget*>())
        if (field != m_ui->optRoll)
            field->setEnabled(!sheet);
}

void ToolLabels::optToolsClicked() {
    if (m_ui->optStartingWith->isChecked())
        m_ui->txtStartsWith->setFocus();
}

// current is only filled, and only required, when the current-tool choice is checked; otherwise it
// stays null.
bool ToolLabels::chosenLabels(QList<LabelTool>* labels) {
    QString current;
    if (m_ui->optCurrentTool->isChecked()) {
        current = m_ui->lstStock->selectedText();
        if (current.isNull()) {
            messageBox().inform(tr("Choose the tool whose labels are printed in the list of tools first."));
            return false;
        }
    }
    // Read afresh: the descriptions printed are those stored now.
    if (Status opened = m_datTools->isOpen() ? Status::success()
                                             : CursorSteps::reopenOnStoresDatabase(*m_datTools, context().folder());
        reportFailure(tr("Reading the tools for labels"), opened))
        return false;
    // LabelTools::read leaves the cursor where it was, so the list and later seeks are not
    // disturbed.
    const Result<QList<LabelTool>> tools = LabelTools::read(*m_datTools);
    if (reportFailure(tr("Reading the tools for labels"), tools.status()))
        return false;
    QList<LabelTool> chosen;
    if (m_ui->optAllTools->isChecked()) {
        chosen = *tools;
    } else if (m_ui->optStartingWith->isChecked()) {
        // Bins are read only for the starting-with choice, from the database the cursor is open
        // on.
        const Result<QHash<QString, QString>> bins = StockCounts::bins(m_datTools->databaseName());
        if (reportFailure(tr("Reading the tools' bins for labels"), bins.status()))
            return false;
        chosen = LabelTools::startingWith(*tools, m_ui->txtStartsWith->text(), *bins);
    } else {
        // QString == compares letter case too, so a tool whose ID now differs only in case is not
        // taken.
        for (const LabelTool& tool : *tools)
            if (tool.toolId == current)
                chosen.append(tool);
    }
    // The message follows whichever choice is checked, naming the text or tool that matched
    // nothing.
    if (chosen.isEmpty()) {
        if (m_ui->optStartingWith->isChecked())
            messageBox().inform(tr("No tool ID or bin starts with \"%1\".").arg(m_ui->txtStartsWith->text()));
        else if (m_ui->optAllTools->isChecked())
            messageBox().inform(tr("There are no tools to print labels of."));
        else
            messageBox().inform(tr("The tool \"%1\" is no longer in the stores database.").arg(current));
        return false;
    }
    *labels = LabelTools::withCopies(chosen, m_ui->txtCopies->value());
    // For example, three chosen tools with copies at 2 give six labels, each tool's two side by
    // side.
    return true;
}

bool ToolLabels::labelDocument(DrawnDocument* document) {
    QList<LabelTool> labels;
    if (!chosenLabels(&labels))
        return false;
    // An error from the drawing, such as a layout it cannot place, is shown as a warning and
    // nothing is printed.
    Result<DrawnDocument> made = LabelDrawing::document(shownLayout(), labels);
    if (!made) {
        messageBox().inform(made.error(), tr("Tool Labels"), MessageIcon::Warning);
        return false;
    }
    *document = std::move(made).value();
    // The layout that printed is the one to offer next time.
    reportFailure(tr("Keeping the label layout"), keepLayout());
    // A failure to keep the layout is reported, but the document is still handed back for
    // printing.
    return true;
}

void ToolLabels::cmdPrintClicked() {
    DrawnDocument document;
    if (!labelDocument(&document))
        return;
    // Without a printer, the only way out offered is the PDF file, and only if the user agrees.
    PrinterService& printer = *services().printer;
    if (!printer.hasPrinter()) {
        if (messageBox().confirm(tr("No printer is set up on this computer, so the labels cannot be printed.\n\n"
                                    "Save the labels as a PDF file instead?"),
                                 tr("Print Labels"), MessageIcon::Warning))
            saveAsPdf(document);
        return;
    }
    QString error;
    // Only PrintOutcome::Failed is reported; any other outcome ends the print silently.
    if (printer.printDrawn(document, tr("Tool Labels"), &error) == PrintOutcome::Failed)
        reportFailure(tr("Printing the labels"), Status::failure(error));
}

void ToolLabels::cmdSavePdfClicked() {
    DrawnDocument document;
    if (labelDocument(&document))
        saveAsPdf(document);
}

void ToolLabels::saveAsPdf(const DrawnDocument& document) {
    QString path = services().fileDialogs->saveFile({tr("PDF files|*.pdf"), QStringLiteral("Tool Labels.pdf"),
                                                     context().folder().path(), tr("Save the Labels as PDF")});
    if (path.isEmpty())
        return;
    // A name with no suffix gets ".pdf": "Labels" becomes "Labels.pdf", while "Labels.txt" is kept
    // as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    QString error;
    if (!services().printer->saveDrawnAsPdf(document, path, tr("Tool Labels"), &error))
        reportFailure(tr("Saving the labels as %1").arg(path), Status::failure(error));
}

// Both the sheet and the roll sizes are read whichever medium is chosen, so the kept layout holds
// both.
LabelLayout ToolLabels::shownLayout() const {
    LabelLayout layout;
    layout.code = m_ui->optQrCode->isChecked() ? LabelCode::QrCode : LabelCode::Code128;
    layout.medium = m_ui->optRoll->isChecked() ? LabelMedium::Roll : LabelMedium::Sheet;
    layout.pageWidth = m_ui->txtPageWidth->value();
    layout.pageHeight = m_ui->txtPageHeight->value();
    layout.rows = m_ui->txtRows->value();
    layout.columns = m_ui->txtColumns->value();
    layout.labelWidth = m_ui->txtLabelWidth->value();
    layout.labelHeight = m_ui->txtLabelHeight->value();
    layout.topMargin = m_ui->txtTopMargin->value();
    layout.leftMargin = m_ui->txtLeftMargin->value();
    layout.columnGap = m_ui->txtColumnGap->value();
    layout.rowGap = m_ui->txtRowGap->value();
    layout.firstPosition = m_ui->txtFirstLabel->value();
    layout.rollWidth = m_ui->txtRollWidth->value();
    layout.rollHeight = m_ui->txtRollHeight->value();
    return layout;
}

void ToolLabels::showLayout(const LabelLayout& layout) {
    (layout.code == LabelCode::QrCode ? m_ui->optQrCode : m_ui->optCode128)->setChecked(true);
    (layout.medium == LabelMedium::Roll ? m_ui->optRoll : m_ui->optSheet)->setChecked(true);
    m_ui->txtPageWidth->setValue(layout.pageWidth);
    m_ui->txtPageHeight->setValue(layout.pageHeight);
    m_ui->txtRows->setValue(layout.rows);
    m_ui->txtColumns->setValue(layout.columns);
    m_ui->txtLabelWidth->setValue(layout.labelWidth);
    m_ui->txtLabelHeight->setValue(layout.labelHeight);
    m_ui->txtTopMargin->setValue(layout.topMargin);
    m_ui->txtLeftMargin->setValue(layout.leftMargin);
    m_ui->txtColumnGap->setValue(layout.columnGap);
    m_ui->txtRowGap->setValue(layout.rowGap);
    m_ui->txtFirstLabel->setValue(layout.firstPosition);
    m_ui->txtRollWidth->setValue(layout.rollWidth);
    m_ui->txtRollHeight->setValue(layout.rollHeight);
    // setChecked does not emit buttonClicked, so the fields are enabled for the shown medium by
    // calling the handler here.
    optMediumClicked();
}

// Replaces the same file the constructor read, with the layout as the fields show it now.
Status ToolLabels::keepLayout() {
    return SettingsFile::replace(context().folder().filePath(QString::fromLatin1(LabelSettings::FileName)),
                                 LabelSettings::toLines(shownLayout()));
}

} // namespace Marrowick
