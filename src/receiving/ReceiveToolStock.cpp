#include "receiving/ReceiveToolStock.h"

#include "engine/EngineErrors.h"

#include "db/CursorSteps.h"
#include "db/NumberText.h"
#include "db/OrderLines.h"
#include "db/Schema.h"
#include "db/TableCursor.h"
#include "db/Transaction.h"
#include "receiving/ReceiptBooking.h"
#include "ui_ReceiveToolStock.h"
#include "widgets/FixedPitchFont.h"
#include "widgets/KeyboardPick.h"
#include "widgets/ListHeading.h"
#include "widgets/NavigationBar.h"
#include "widgets/NumericEntryGuard.h"
#include "widgets/ScanInput.h"

namespace Marrowick {

namespace T = Schema::Tools;
namespace O = Schema::OrderItems;

namespace {

// The order line a list line shows, with its record id.
constexpr int ListedLineRole = Qt::UserRole;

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
    ListHeading::attach(
        m_ui->Label3, m_ui->lstOrderItems,
        OrderLines::headingText(OrderLines::ReceiveColumns, {tr("Date"), tr("Part Ref"), tr("Clock"), tr("O/S Qty"),
                                                             tr("Comments"), tr("Unit Value")}));

    m_numericEntry = new NumericEntryGuard(messageBox(), this);
    m_numericEntry->guard(m_ui->txtQuantityx);
    m_numericEntry->guard(m_ui->txtUnitValuex);

    connect(m_ui->cmdAddFind, &QPushButton::clicked, this, &ReceiveToolStock::cmdAddFindClicked);
    connect(m_ui->lstOrderItems, &QListWidget::itemClicked, this, &ReceiveToolStock::lstOrderItemsClicked);
    connect(KeyboardPick::install(m_ui->lstOrderItems), &KeyboardPick::picked, this,
            &ReceiveToolStock::lstOrderItemsClicked);
    connect(m_ui->cmdUpdateToolStock, &QPushButton::clicked, this, &ReceiveToolStock::cmdUpdateToolStockClicked);
    ScanField::install(m_ui->txtScan, services(), [this](const QString& toolId) { txtScanScanned(toolId); });
    addHelpLabel(QStringLiteral("** Receive Tool Stock **"));
    // Besides the cursors, the order list shown is listed again; the receipt fields keep what they hold.
    addChangedElsewhereLine({QString::fromLatin1(T::Table), QString::fromLatin1(O::Table)}, [this] {
        windowActivated();
        loadReceiveList(m_ui->lblOrderList->text());
    });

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
    m_scannedTool.clear();
    m_ui->lstOrderItems->clear();
    m_ui->lblOrderList->setText(number);
    const QString operation = tr("Listing the order list \"%1\"").arg(number);
    // Reopened, so that lines the order form changed meanwhile are read as stored.
    if (reportFailure(operation, m_datOrderItems->refresh()))
        return;
    const Result<QList<OrderLine>> lines = OrderLines::readOrderList(*m_datOrderItems, number);
    if (reportFailure(operation, lines.status()))
        return;
    showReceiveList(*lines);
}

void ReceiveToolStock::showReceiveList(const QList<OrderLine>& lines) {
    m_ui->lstOrderItems->clear();
    for (const OrderLine& line : lines) {
        auto* item = new QListWidgetItem(OrderLines::receiveLineText(line), m_ui->lstOrderItems);
        item->setData(ListedLineRole, QVariant::fromValue(line));
    }
}

void ReceiveToolStock::lstOrderItemsClicked(QListWidgetItem* item) {
    pickLine(item);
}

bool ReceiveToolStock::pickLine(QListWidgetItem* item) {
    if (!item)
        return false;
    m_scannedTool.clear();
    // The line's own record gives its values whole: the line's text may show them cut. It must still be
    // the line listed: another program may have removed it and given its record number to a line of its own.
    const OrderLine listed = item->data(ListedLineRole).value<OrderLine>();
    const Result<bool> found = m_datOrderItems->moveToRecord(listed.id);
    if (reportFailure(tr("Picking an order line"), found.status()))
        return false;
    if (!*found || OrderLines::currentLine(*m_datOrderItems) != listed) {
        messageBox().inform(tr("This order line is no longer in the order list \"%1\" as it was listed: it was "
                               "changed or removed elsewhere. The order list is shown again as stored.")
                                .arg(listed.orderItemsId));
        loadReceiveList(m_ui->lblOrderList->text());
        return false;
    }
    m_pickedComment = listed.comment;
    // The part reference is kept as stored, spaces included, so that it names exactly this line's tool.
    m_ui->txtPartRefx->setText(listed.partRef);
    m_ui->txtQuantityx->setText(listed.outstandingQuantity.trimmed());
    m_ui->txtUnitValuex->setText(listed.unitValue.trimmed());
    m_numericEntry->forgetEdits();
    return true;
}

void ReceiveToolStock::cmdUpdateToolStockClicked() {
    const ReceiptEntry entry{m_ui->txtPartRefx->text(), m_ui->txtQuantityx->text(), m_ui->txtUnitValuex->text(),
                             m_pickedComment, m_ui->lblOrderList->text()};
    if (Status entered = ReceiptBooking::checkEntry(entry); !entered) {
        messageBox().inform(entered.error());
        return;
    }
    // The booking reads the tool and the order list inside its own transaction; messages wait until it
    // has ended, so that nothing another program stores while one is shown can be overwritten.
    const Result<ReceiptBooking::Stored> stored = ReceiptBooking::store(*m_datTools, *m_datOrderItems, entry);
    if (!stored) {
        reportFailure(tr("Receiving %1 of \"%2\" against the order list \"%3\"")
                          .arg(entry.quantity.trimmed(), entry.partRef, entry.orderListNumber),
                      stored.status());
        // What the file holds now, figures another program changed included. A connection lost before
        // anything was stored changed nothing: the list stays as shown, and one message says why.
        const bool lost = EngineErrors::meaningOf(stored.code()) == EngineError::ConnectionLost;
        if (!lost || Transaction::outcomeUnknown(stored.status()))
            loadReceiveList(entry.orderListNumber);
        // The receipt may be stored after all: nothing typed is left to book it twice.
        if (Transaction::outcomeUnknown(stored.status())) {
            clearReceiptEntry();
            messageBox().inform(tr("The order list \"%1\" is shown again as the stores database holds it, and "
                                   "the receipt typed was cleared: where the receipt is not in the list, pick "
                                   "the line and type it again.")
                                    .arg(entry.orderListNumber));
        }
        return;
    }
    if (!stored->refusal.isEmpty()) {
        messageBox().inform(stored->refusal);
        return;
    }
    if (stored->booked.allocated)
        messageBox().inform(tr("Item entered Has been allocated and will not be entered into stock"));
    clearReceiptEntry();
    // The booking read the order list inside its transaction: with its changes, that is what is stored.
    showReceiveList(stored->orderList);
}

void ReceiveToolStock::txtScanScanned(const QString& toolId) {
    const QString number = m_ui->lblOrderList->text();
    if (number.isEmpty()) {
        ScanField::refuse(services(), tr("No order list is shown. Find the order list the delivery is for "
                                           "with \"Find Order Form\" first, then scan the tools received."));
        return;
    }
    // Each scan is one tool in the storekeeper's hand: scanning the tool again counts one more on the line
    // already picked, rather than picking another line of it.
    if (!m_scannedTool.isEmpty() && m_scannedTool == toolId && m_ui->txtPartRefx->text() == toolId) {
        const std::optional<double> received = NumberText::toNumber(m_ui->txtQuantityx->text());
        m_ui->txtQuantityx->setText(NumberText::format(NumberText::asWritten(received.value_or(0) + 1)));
        m_numericEntry->forgetEdits();
        return;
    }
    for (int row = 0; row < m_ui->lstOrderItems->count(); ++row) {
        QListWidgetItem* item = m_ui->lstOrderItems->item(row);
        const OrderLine line = item->data(ListedLineRole).value<OrderLine>();
        const std::optional<double> outstanding = NumberText::toNumber(line.outstandingQuantity);
        if (line.partRef != toolId || !outstanding || *outstanding <= 0)
            continue;
        m_ui->lstOrderItems->setCurrentItem(item);
        // A line changed elsewhere is told, and the order list listed again as stored.
        if (!pickLine(item))
            return;
        m_ui->txtQuantityx->setText(QStringLiteral("1"));
        m_numericEntry->forgetEdits();
        m_scannedTool = toolId;
        return;
    }
    ScanField::refuse(services(), tr("The order list \"%1\" has no outstanding line of the tool \"%2\". No "
                                       "line was picked.")
                                        .arg(number, toolId));
}

void ReceiveToolStock::clearReceiptEntry() {
    m_scannedTool.clear();
    m_ui->txtUnitValuex->clear();
    m_ui->txtQuantityx->clear();
    m_ui->txtPartRefx->clear();
    m_numericEntry->forgetEdits();
}

void ReceiveToolStock::enableCommands(bool enabled) {
    for (QWidget* control : {static_cast<QWidget*>(m_ui->cmdAddFind), static_cast<QWidget*>(m_ui->cmdUpdateToolStock),
                             static_cast<QWidget*>(m_ui->lstOrderItems), static_cast<QWidget*>(m_ui->datTools),
                             static_cast<QWidget*>(m_ui->datOrderItems), static_cast<QWidget*>(m_ui->txtScan)})
        control->setEnabled(enabled);
}

} // namespace Marrowick
