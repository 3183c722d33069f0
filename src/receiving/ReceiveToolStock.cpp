#include "receiving/ReceiveToolStock.h"

#include "db/CursorSteps.h"
#include "db/OrderLines.h"
#include "db/Schema.h"
#include "db/TableCursor.h"
#include "db/Transaction.h"
#include "receiving/ReceiptBooking.h"
#include "receiving/ReceivingRecords.h"
#include "ui_ReceiveToolStock.h"
#include "widgets/FixedPitchFont.h"
#include "widgets/NavigationBar.h"
#include "widgets/NumericEntryGuard.h"

namespace Marrowick {

namespace T = Schema::Tools;
namespace O = Schema::OrderItems;

namespace {

// The record id a list line stands for.
constexpr int RecordIdRole = Qt::UserRole;

} // namespace

ReceiveToolStock::ReceiveToolStock(AppContext& context, QWidget* parent)
    : ModuleWindow(context, parent), m_ui(std::make_unique<Ui::ReceiveToolStock>()) {
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("ReceiveToolStock"));

    m_datTools = new TableCursor(QString::fromLatin1(T::Table), this);
    m_datTools->setObjectName(QStringLiteral("datTools"));
    m_datOrderItems = new TableCursor(QString::fromLatin1(O::Table), this);
    m_datOrderItems->setObjectName(QStringLiteral("datOrderItems"));
    m_ui->datTools->setCursor(m_datTools, &messageBox());
    m_ui->datTools->setCaption(QStringLiteral("Tools"));
    m_ui->datOrderItems->setCursor(m_datOrderItems, &messageBox());
    m_ui->datOrderItems->setCaption(QStringLiteral("OrderItems"));

    // The receive lines are laid out in columns: they line up only in a fixed-pitch face.
    QFont listFont = fixedPitchFont();
    listFont.setFamilies(QStringList{QStringLiteral("Courier New")} + listFont.families());
    listFont.setPointSizeF(8.25);
    m_ui->lstOrderItems->setFont(listFont);
    m_ui->lstOrderItems->setUniformItemSizes(true);

    m_numericEntry = new NumericEntryGuard(messageBox(), this);
    m_numericEntry->guard(m_ui->txtQuantityx);
    m_numericEntry->guard(m_ui->txtUnitValuex);

    connect(m_ui->cmdAddFind, &QPushButton::clicked, this, &ReceiveToolStock::cmdAddFindClicked);
    connect(m_ui->lstOrderItems, &QListWidget::itemClicked, this, &ReceiveToolStock::lstOrderItemsClicked);
    connect(m_ui->cmdUpdateToolStock, &QPushButton::clicked, this, &ReceiveToolStock::cmdUpdateToolStockClicked);
    addHelpLabel(QStringLiteral("** Receive Tool Stock **"));

    // Nothing to work on until an activation has opened the tables.
    enableCommands(false);
}

ReceiveToolStock::~ReceiveToolStock() = default;

Status ReceiveToolStock::storePendingEdits() {
    m_numericEntry->checkEditedFields();
    const Status tools = m_datTools->close();
    const Status orderItems = m_datOrderItems->close();
    return tools.ok() ? orderItems : tools;
}

void ReceiveToolStock::windowActivated() {
    // Only the cursors follow the stores database; the list and the fields keep what they show until the
    // next Find Order Form.
    const Status opened = CursorSteps::reopenOnStoresDatabase({m_datTools, m_datOrderItems}, context().folder());
    enableCommands(opened.ok());
    reportFailure(tr("Opening the stores database for receiving"), opened);
}

void ReceiveToolStock::cmdAddFindClicked() {
    loadReceiveList(services().inputBox->ask(tr("Please enter Current Order to Find."), tr("Order List detail")));
}

void ReceiveToolStock::loadReceiveList(const QString& number) {
    if (number.isEmpty())
        return;
    m_ui->lstOrderItems->clear();
    m_ui->lblOrderList->setText(number);
    const QString operation = tr("Listing the order list \"%1\"").arg(number);
    // Reopened, so that lines the order form changed meanwhile are read as stored.
    if (reportFailure(operation, m_datOrderItems->refresh()))
        return;
    const Result<QList<OrderLine>> lines = OrderLines::readOrderList(*m_datOrderItems, number);
    if (reportFailure(operation, lines.status()))
        return;
    for (const OrderLine& line : *lines) {
        auto* item = new QListWidgetItem(OrderLines::receiveLineText(line), m_ui->lstOrderItems);
        item->setData(RecordIdRole, line.id);
    }
}

void ReceiveToolStock::lstOrderItemsClicked(QListWidgetItem* item) {
    if (!item)
        return;
    // The line's own record gives its values whole: the line's text may show them cut.
    const Result<bool> found = m_datOrderItems->moveToRecord(item->data(RecordIdRole).toLongLong());
    if (reportFailure(tr("Picking an order line"), found.status()))
        return;
    if (!*found) {
        messageBox().inform(tr("This order line is no longer in the stores database: find the order list again."));
        return;
    }
    const OrderLine line = OrderLines::currentLine(*m_datOrderItems);
    m_pickedComment = line.comment;
    // The part reference is kept as stored, spaces included, so that it names exactly this line's tool.
    m_ui->txtPartRefx->setText(line.partRef);
    m_ui->txtQuantityx->setText(line.outstandingQuantity.trimmed());
    m_ui->txtUnitValuex->setText(line.unitValue.trimmed());
    m_numericEntry->forgetEdits();
}

void ReceiveToolStock::cmdUpdateToolStockClicked() {
    const ReceiptEntry entry{m_ui->txtPartRefx->text(), m_ui->txtQuantityx->text(), m_ui->txtUnitValuex->text(),
                             m_pickedComment, m_ui->lblOrderList->text()};
    if (Status entered = ReceiptBooking::checkEntry(entry); !entered) {
        messageBox().inform(entered.error());
        return;
    }
    const QString operation = tr("Receiving %1 of \"%2\" against the order list \"%3\"")
                                  .arg(entry.quantity.trimmed(), entry.partRef, entry.orderListNumber);

    // Everything the receipt needs is read and checked before anything is changed.
    const Result<std::optional<ToolFigures>> tool = ReceivingRecords::readTool(*m_datTools, entry.partRef);
    if (reportFailure(operation, tool.status()) || reportFailure(operation, m_datOrderItems->refresh()))
        return;
    const Result<QList<OrderLine>> orderList = OrderLines::readOrderList(*m_datOrderItems, entry.orderListNumber);
    if (reportFailure(operation, orderList.status()))
        return;
    const Result<BookedReceipt> booked = ReceiptBooking(entry, *tool, *orderList).book();
    if (!booked) {
        messageBox().inform(booked.error());
        return;
    }
    if (booked->allocated)
        messageBox().inform(tr("Item entered Has been allocated and will not be entered into stock"));

    if (reportFailure(operation, storeReceipt(entry.partRef, *booked, operation)))
        return;
    m_ui->txtUnitValuex->clear();
    m_ui->txtQuantityx->clear();
    m_ui->txtPartRefx->clear();
    m_numericEntry->forgetEdits();
    loadReceiveList(entry.orderListNumber);
}

Status ReceiveToolStock::storeReceipt(const QString& partRef, const BookedReceipt& booked, const QString& operation) {
    // The tool and every changed line are stored together or not at all: a receipt half booked would be
    // booked again whole by the next try.
    Transaction receipt(*m_datTools, operation);
    if (!receipt.started())
        return receipt.started();

    const Result<bool> toolFound =
        CursorSteps::seekExactly(*m_datTools, QString::fromLatin1(T::Index), QString::fromLatin1(T::PartRef), partRef);
    if (!toolFound)
        return toolFound.status();
    if (!*toolFound)
        return Status::failure(tr("The tool \"%1\" is no longer in the stores database.").arg(partRef));
    m_datTools->setText(QString::fromLatin1(T::CostEach), booked.tool.costEach);
    m_datTools->setText(QString::fromLatin1(T::Quantity), booked.tool.quantity);
    m_datTools->setText(QString::fromLatin1(T::AllocatedQty), booked.tool.allocatedQty);
    if (Status stored = m_datTools->saveCurrentRecord(); !stored)
        return stored;

    for (const LineChange& change : booked.lines) {
        const Result<bool> lineFound = m_datOrderItems->moveToRecord(change.recordId);
        if (!lineFound)
            return lineFound.status();
        if (!*lineFound)
            return Status::failure(tr("A line of \"%1\" is no longer in the stores database.").arg(partRef));
        m_datOrderItems->setText(QString::fromLatin1(O::UnitValue), change.unitValue);
        m_datOrderItems->setText(QString::fromLatin1(O::OutstandingQuantity), change.outstandingQuantity);
        if (Status stored = m_datOrderItems->saveCurrentRecord(); !stored)
            return stored;
    }
    return receipt.commit();
}

void ReceiveToolStock::enableCommands(bool enabled) {
    for (QWidget* control : {static_cast<QWidget*>(m_ui->cmdAddFind), static_cast<QWidget*>(m_ui->cmdUpdateToolStock),
                             static_cast<QWidget*>(m_ui->lstOrderItems), static_cast<QWidget*>(m_ui->datTools),
                             static_cast<QWidget*>(m_ui->datOrderItems)})
        control->setEnabled(enabled);
}

} // namespace Marrowick
