#include "stock/ToolStock.h"

#include "widgets/FixedPitchFont.h"

#include "db/CountTables.h"
#include "db/CursorSteps.h"
#include "db/ListReading.h"
#include "db/NumberText.h"
#include "db/Schema.h"
#include "db/StockMoves.h"
#include "db/TableCursor.h"
#include "db/ToolFigures.h"
#include "stock/StockList.h"
#include "stock/StockRecords.h"
#include "ui_ToolStock.h"
#include "widgets/BoundField.h"
#include "widgets/NumericEntryGuard.h"
#include "widgets/ScanInput.h"
#include "widgets/SortedListView.h"

#include <QApplication>
#include <QFocusEvent>

#include <algorithm>

namespace Marrowick {

namespace T = Schema::Tools;
namespace F = Schema::IDFormat;

ToolStock::ToolStock(AppContext& context, QWidget* parent)
    : ModuleWindow(context, parent), m_ui(std::make_unique<Ui::ToolStock>()) {
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("ToolStock"));

    m_datTools = new TableCursor(QString::fromLatin1(T::Table), this);
    // Figures typed here are stock changes of their own: the stock history records each store of them.
    ToolRecords::keepStockHistory(*m_datTools, StockMoves::Kind::Typed);
    m_datTools->setObjectName(QStringLiteral("datTools"));
    m_datIDFormats = new TableCursor(QString::fromLatin1(F::Table), this);
    m_datIDFormats->setObjectName(QStringLiteral("datIDFormats"));
    BoundField::bind(m_datTools, {{m_ui->txtToolID, T::PartRef},
                                  {m_ui->Text1, T::Description},
                                  {m_ui->txtUnitValue, T::CostEach},
                                  {m_ui->txtQuantity, T::Quantity},
                                  {m_ui->txtAllocatedQty, T::AllocatedQty}});

    m_ui->txtToolIDFormat->setFont(fixedPitchFont());
    m_ui->txtNewToolID->setFont(fixedPitchFont());
    QPalette menuGround = m_ui->txtToolIDFormat->palette();
    const QColor menuColour = QApplication::palette("QMenu").color(QPalette::Window);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        menuGround.setColor(group, QPalette::Base, menuColour);
    m_ui->txtToolIDFormat->setPalette(menuGround);

    connect(m_ui->lstIDFormats, &SortedListView::itemSelectionChanged, this, &ToolStock::lstIDFormatsChosen);
    connect(m_ui->lstIDFormats, &SortedListView::clicked, this, &ToolStock::lstIDFormatsClicked);
    connect(m_ui->lstStock, &SortedListView::itemSelectionChanged, this, &ToolStock::lstStockChosen);
    connect(m_ui->lstStock, &SortedListView::clicked, this, &ToolStock::lstStockClicked);
    connect(m_ui->cmdAddFind, &QPushButton::clicked, this, &ToolStock::cmdAddFindClicked);
    connect(m_ui->cmdDelete, &QPushButton::clicked, this, &ToolStock::cmdDeleteClicked);
    connect(m_datIDFormats, &TableCursor::dataError, this, &ToolStock::datIDFormatsDataError);
    connect(m_datTools, &TableCursor::currentRecordChanged, this, &ToolStock::datToolsRecordChanged);
    ScanField::install(m_ui->txtScan, services(), [this](const QString& toolId) { txtScanScanned(toolId); });
    connect(m_ui->txtBin, &QLineEdit::editingFinished, this, &ToolStock::txtBinEditingFinished);
    m_numbers = new NumericEntryGuard(messageBox(), this);
    // With no tool shown the fields are blank and take no text: there is no figure to guard.
    m_numbers->setActiveWhen([this] { return m_datTools->hasCurrentRecord(); });
    for (QLineEdit* numeric : {m_ui->txtUnitValue, m_ui->txtQuantity, m_ui->txtAllocatedQty})
        m_numbers->guard(numeric);
    addHelpLabel(QStringLiteral("** Tool Stock **"));
    // Reading again stores the tool's edits first, as moving to another tool does.
    addChangedElsewhereLine({QString::fromLatin1(T::Table), QString::fromLatin1(F::Table)}, [this] {
        m_numbers->checkEditedFields();
        windowActivated();
    });

    // Nothing to work on until an activation has opened the tables.
    enableCommands(false);
}

ToolStock::~ToolStock() {
    m_datTools->disconnect(this);
    m_datIDFormats->disconnect(this);
}

Status ToolStock::storePendingEdits() {
    // Closing does not leave a number field: what the user typed there and did not leave is checked here,
    // so that no non-numeric text is stored.
    m_numbers->checkEditedFields();
    const Status tools = m_datTools->close();
    const Status idFormats = m_datIDFormats->close();
    return tools.ok() ? idFormats : tools;
}

void ToolStock::windowActivated() {
    m_pickedTool.clear();
    m_pickedIdFormat.clear();

    // Each cursor is pointed at the stores database afresh and its keys read in list order; a list the
    // stores have not changed since it was last read is handed out again.
    using Sorted = std::shared_ptr<const TextList>;
    auto reopenAndRead = [this](TableCursor& cursor, const char* keyField) -> Result<Sorted> {
        if (Status opened = CursorSteps::reopenOnStoresDatabase(cursor, context().folder()); !opened)
            return opened;
        return ListReading::sortedColumn(cursor, QString::fromLatin1(keyField));
    };
    Result<Sorted> toolIds = reopenAndRead(*m_datTools, T::PartRef);
    Result<Sorted> formatIds = toolIds ? reopenAndRead(*m_datIDFormats, F::FormatID) : Result<Sorted>(toolIds.status());

    if (!formatIds) {
        // Lists of another database, or half of one, would mislead: show nothing and say why.
        const Status closed = storePendingEdits();
        emptyLists();
        showCurrentIdFormat();
        showFormatDescription();
        enableCommands(false);
        reportFailure(tr("Opening the tool stock"), formatIds.status());
        reportFailure(tr("Storing the tool shown"), closed);
        return;
    }
    // A tool ID being typed for Add/Find stays as typed, as the other windows keep typed text; the format's
    // ID fills the field only when nothing was typed there since.
    const bool typed = m_ui->txtNewToolID->isModified();
    const QString typedId = m_ui->txtNewToolID->text();
    StockList::fill(m_ui->lstStock, std::move(toolIds).value());
    StockList::fill(m_ui->lstIDFormats, std::move(formatIds).value());
    showCurrentIdFormat();
    showFormatDescription();
    if (typed) {
        m_ui->txtNewToolID->setText(typedId);
        m_ui->txtNewToolID->setModified(true);
    }
    enableCommands(true);
}

void ToolStock::lstIDFormatsChosen() {
    const QString entry = m_ui->lstIDFormats->selectedText();
    if (!entry.isNull())
        pickIdFormat(entry);
}

void ToolStock::lstIDFormatsClicked(const QModelIndex& index) {
    // Clicking the selected entry again brings its format back after the cursor moved elsewhere.
    if (!index.isValid())
        return;
    const QString entry = m_ui->lstIDFormats->text(index.row());
    if (entry != m_pickedIdFormat)
        pickIdFormat(entry);
}

void ToolStock::lstStockChosen() {
    const QString entry = m_ui->lstStock->selectedText();
    if (!entry.isNull())
        pickTool(entry);
}

void ToolStock::lstStockClicked(const QModelIndex& index) {
    if (!index.isValid())
        return;
    const QString entry = m_ui->lstStock->text(index.row());
    if (entry != m_pickedTool)
        pickTool(entry);
}

void ToolStock::pickIdFormat(const QString& entry) {
    m_pickedIdFormat = entry;
    // The entry is sought as it stands: an ID format stored with a space at either end is found, and
    // never mistaken for another one.
    const Result<bool> found = CursorSteps::seekExactly(*m_datIDFormats, QString::fromLatin1(F::Index),
                                                        QString::fromLatin1(F::FormatID), entry);
    showCurrentIdFormat();
    showFormatDescription();
    if (reportFailure(tr("Picking the ID format \"%1\"").arg(entry), found.status()))
        return;
    if (!*found)
        messageBox().inform(tr("The ID format \"%1\" is no longer in the stores database.").arg(entry));
}

void ToolStock::pickTool(const QString& entry) {
    m_pickedTool = entry;
    const Result<bool> found =
        CursorSteps::seekExactly(*m_datTools, QString::fromLatin1(T::Index), QString::fromLatin1(T::PartRef), entry);
    // Add Find with this text finds this very tool.
    m_ui->txtNewToolID->setText(entry);
    if (reportFailure(tr("Picking the tool \"%1\"").arg(entry), found.status()))
        return;
    if (!*found)
        messageBox().inform(tr("The tool \"%1\" is no longer in the stores database.").arg(entry));
}

void ToolStock::showCurrentIdFormat() {
    const IdFormatWords format = StockRecords::currentIdFormat(*m_datIDFormats);
    m_ui->txtToolIDFormat->setText(ToolIdFormat::toolIdTemplate(format));
    m_ui->txtNewToolID->setText(format.formatId);
}

void ToolStock::showFormatDescription() {
    m_ui->lblFormatDescription->setText(
        ToolIdFormat::formatDescription(StockRecords::currentIdFormat(*m_datIDFormats)));
}

void ToolStock::cmdAddFindClicked() {
    // The new tool ID is the text as typed: spaces are part of it.
    const QString newToolId = m_ui->txtNewToolID->text();
    if (newToolId.isEmpty())
        return;
    const QString operation = tr("Add Find of the tool \"%1\"").arg(newToolId);
    m_pickedTool.clear();

    // A new tool ID must follow the chosen ID format; one that exists is found whatever its form.
    const auto followsFormat = [this, &newToolId] {
        if (ToolIdFormat::passesRule(newToolId, StockRecords::currentIdFormat(*m_datIDFormats)))
            return true;
        messageBox().inform(tr("Invalid ID Number format"));
        return false;
    };
    const Result<CursorSteps::FoundOrAdded> done = CursorSteps::findOrAdd(
        *m_datTools, QString::fromLatin1(T::Index), QString::fromLatin1(T::PartRef), newToolId, {}, followsFormat);
    if (reportFailure(operation, done.status()) || *done != CursorSteps::FoundOrAdded::Added)
        return;
    StockList::addEntry(m_ui->lstStock, m_datTools->text(QString::fromLatin1(T::PartRef)));
}

void ToolStock::cmdDeleteClicked() {
    const QString partRef = m_datTools->text(QString::fromLatin1(T::PartRef));
    if (partRef.isEmpty())
        return;
    if (!messageBox().confirm(tr("Do you really want to Delete this Record"), tr("Delete Record")))
        return;
    const QString operation = tr("Delete of the tool \"%1\"").arg(partRef);
    m_pickedTool.clear();
    if (reportFailure(operation, m_datTools->deleteCurrent()))
        return;
    StockList::removeEntry(m_ui->lstStock, partRef);
    reportFailure(operation, m_datTools->moveFirst());
}

void ToolStock::txtScanScanned(const QString& toolId) {
    // A scan shows a tool and never adds one: a misread label must not become a tool. Whether the tool
    // exists is asked without moving the cursor, so that the tool shown stays when it does not.
    const Result<QList<TableCursor::RecordTexts>> matching =
        m_datTools->readMatching(QString::fromLatin1(T::Index), toolId, {QString::fromLatin1(T::PartRef)});
    if (reportFailure(tr("Finding the scanned tool \"%1\"").arg(toolId), matching.status()))
        return;
    const bool exists =
        std::any_of(matching->begin(), matching->end(),
                    [&toolId](const TableCursor::RecordTexts& record) { return record.texts.value(0) == toolId; });
    if (!exists) {
        ScanField::refuse(services(), tr("No tool has the ID \"%1\". Nothing was added.").arg(toolId));
        return;
    }
    // The list shows the tool chosen; choosing it there picks it. A tool another storekeeper added since the
    // list was read is picked all the same.
    for (int row = 0; row < m_ui->lstStock->count(); ++row) {
        if (m_ui->lstStock->text(row) != toolId)
            continue;
        const QModelIndex index = m_ui->lstStock->model()->index(row, 0);
        m_ui->lstStock->scrollTo(index);
        if (m_ui->lstStock->currentIndex() == index)
            pickTool(toolId);
        else
            m_ui->lstStock->setCurrentIndex(index);
        return;
    }
    pickTool(toolId);
}

void ToolStock::datIDFormatsDataError(int errorNumber, bool* stillReports) {
    // The cursor reports the error itself; the window only shows where the cursor now stands.
    Q_UNUSED(errorNumber)
    Q_UNUSED(stillReports)
    showCurrentIdFormat();
}

void ToolStock::datToolsRecordChanged() {
    // Figures typed with no tool shown would belong to no record: the fields take text only while a tool
    // is shown.
    const bool editable = m_commandsEnabled && m_datTools->hasCurrentRecord();
    m_numbers->forgetEdits();
    for (QLineEdit* field : {m_ui->Text1, m_ui->txtUnitValue, m_ui->txtQuantity, m_ui->txtAllocatedQty, m_ui->txtBin})
        field->setEnabled(editable);
    showBin();
}

void ToolStock::showBin() {
    m_binShown.clear();
    const QString partRef = m_datTools->hasCurrentRecord() ? m_datTools->text(QString::fromLatin1(T::PartRef)) : QString();
    if (!partRef.isEmpty()) {
        const Result<QString> bin = StockCounts::binOf(m_datTools->databaseName(), partRef);
        if (!reportFailure(tr("Reading the bin of the tool \"%1\"").arg(partRef), bin))
            m_binShown = *bin;
    }
    m_ui->txtBin->setText(m_binShown);
}

void ToolStock::txtBinEditingFinished() {
    const QString partRef = m_datTools->hasCurrentRecord() ? m_datTools->text(QString::fromLatin1(T::PartRef)) : QString();
    const QString bin = m_ui->txtBin->text().trimmed();
    if (partRef.isEmpty() || bin == m_binShown)
        return;
    if (reportFailure(tr("Storing the bin of the tool \"%1\"").arg(partRef),
                      StockCounts::setBin(m_datTools->databaseName(), partRef, bin))) {
        m_ui->txtBin->setText(m_binShown);
        return;
    }
    m_binShown = bin;
    m_ui->txtBin->setText(bin);
}

void ToolStock::enableCommands(bool enabled) {
    m_commandsEnabled = enabled;
    for (QWidget* control : {static_cast<QWidget*>(m_ui->cmdAddFind), static_cast<QWidget*>(m_ui->cmdDelete),
                             static_cast<QWidget*>(m_ui->lstStock), static_cast<QWidget*>(m_ui->lstIDFormats),
                             static_cast<QWidget*>(m_ui->txtNewToolID), static_cast<QWidget*>(m_ui->txtScan)})
        control->setEnabled(enabled);
    datToolsRecordChanged();
}

void ToolStock::emptyLists() {
    StockList::fill(m_ui->lstStock, std::shared_ptr<const TextList>());
    StockList::fill(m_ui->lstIDFormats, std::shared_ptr<const TextList>());
}

} // namespace Marrowick
