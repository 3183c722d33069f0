#include "ordering/OrderForm.h"

#include "db/CursorSteps.h"
#include "db/ListReading.h"
#include "db/NumberText.h"
#include "db/Schema.h"
#include "db/SupplierListEntry.h"
#include "db/TableCursor.h"
#include "db/Transaction.h"
#include "ordering/OrderLineBooking.h"
#include "ordering/OrderPrintout.h"
#include "settings/SettingsFile.h"
#include "ui_OrderForm.h"
#include "widgets/BoundField.h"
#include "widgets/KeyboardPick.h"
#include "widgets/ListHeading.h"
#include "widgets/NumericEntryGuard.h"
#include "widgets/ScanInput.h"
#include "widgets/SortedListView.h"
#include "widgets/SupplierListModel.h"

#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QListWidget>

#include <algorithm>

namespace Marrowick {

namespace T = Schema::Tools;
namespace O = Schema::OrderItems;
namespace S = Schema::Supplier;

namespace {

QString name(const char* field) {
    return QString::fromLatin1(field);
}

// A proposed file name made of the order list number: it is typed text and may hold anything, so only
// letters, digits, spaces, "-" and "_" are kept.
QString orderFileName(const QString& number) {
    QString safe;
    for (const QChar c : number)
        safe += c.isLetterOrNumber() || c == u' ' || c == u'-' || c == u'_' ? c : QChar(u'_');
    safe = safe.trimmed();
    return safe.isEmpty() ? QStringLiteral("Order.pdf") : QStringLiteral("Order %1.pdf").arg(safe);
}

bool opensList(const QKeyEvent& key) {
    return key.key() == Qt::Key_F4 || (key.key() == Qt::Key_Down && (key.modifiers() & Qt::AltModifier));
}

} // namespace

OrderForm::OrderForm(AppContext& context, QWidget* parent)
    : ModuleWindow(context, parent), m_ui(std::make_unique<Ui::OrderForm>()),
      m_datTools(new TableCursor(name(T::Table), this)), m_datOrderItems(new TableCursor(name(O::Table), this)),
      m_datSuppliers(new TableCursor(name(S::Table), this)), m_supplierList(new SupplierListModel(this)),
      m_numericEntry(new NumericEntryGuard(messageBox(), this)) {
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("OrderForm"));
    m_datTools->setObjectName(QStringLiteral("datTools"));
    m_datOrderItems->setObjectName(QStringLiteral("datOrderItems"));
    m_datSuppliers->setObjectName(QStringLiteral("datSuppliers"));
    m_ui->lstSuppliers->setModel(m_supplierList);
    BoundField::bind(m_datTools, {{m_ui->txtToolQuantity, T::Quantity}});

    // Designer keeps whole point sizes; where Courier New is not installed the face of the same metrics
    // keeps the columns of the order lines aligned.
    QFont listFont = m_ui->lstOrderItems->font();
    listFont.setFamilies({listFont.family(), QStringLiteral("Liberation Mono")});
    listFont.setStyleHint(QFont::TypeWriter);
    listFont.setFixedPitch(true);
    listFont.setPointSizeF(8.25);
    m_ui->lstOrderItems->setFont(listFont);
    ListHeading::attach(
        m_ui->lblOrderItemsHeading, m_ui->lstOrderItems,
        OrderLines::headingText(OrderLines::OrderColumns, {tr("Date"), tr("Part Ref"), tr("Req'd By"), tr("Qty"),
                                                           tr("Comment"), tr("Unit Value")}));

    m_numericEntry->guard(m_ui->txtQuantityx);
    m_numericEntry->guard(m_ui->txtUnitValuex);

    connect(m_ui->cmdAddFind, &QPushButton::clicked, this, &OrderForm::cmdAddFindClicked);
    connect(m_ui->lstSuppliers, &QComboBox::activated, this, &OrderForm::lstSuppliersActivated);
    connect(m_ui->lstStock, &SortedListView::clicked, this, &OrderForm::lstStockClicked);
    connect(KeyboardPick::install(m_ui->lstStock), &KeyboardPick::pickedIndex, this, &OrderForm::lstStockClicked);
    connect(m_ui->cmdRefreshStock, &QPushButton::clicked, this, &OrderForm::cmdRefreshStockClicked);
    ScanField::install(m_ui->txtScan, services(), [this](const QString& toolId) { txtScanScanned(toolId); });
    connect(m_ui->datAddLine, &QPushButton::clicked, this, &OrderForm::datAddLineClicked);
    connect(m_ui->lstOrderItems, &QListWidget::itemClicked, this, &OrderForm::lstOrderItemsClicked);
    connect(KeyboardPick::install(m_ui->lstOrderItems), &KeyboardPick::picked, this, &OrderForm::lstOrderItemsClicked);
    connect(m_ui->cmdPrint, &QPushButton::clicked, this, &OrderForm::cmdPrintClicked);
    connect(m_ui->cmdPrintToClilpboard, &QPushButton::clicked, this, &OrderForm::cmdPrintToClilpboardClicked);
    m_ui->txtThisSupplier->installEventFilter(this);

    addHelpLabel(QStringLiteral("** Order Form **"));
    // The activation reads the supplier text back from its settings file: text typed there is written
    // first, as leaving the field does. The entry fields of a new line keep what they hold.
    addChangedElsewhereLine({name(T::Table), name(O::Table), name(S::Table)}, [this] {
        if (m_ui->txtThisSupplier->isModified())
            writeCurrentSupplier();
        windowActivated();
    });
    // Nothing to work on until an activation has opened the tables.
    setCommandsEnabled(false);
}

OrderForm::~OrderForm() {
    m_ui->txtThisSupplier->removeEventFilter(this);
    m_datTools->disconnect(this);
}

Status OrderForm::storePendingEdits() {
    m_numericEntry->checkEditedFields();
    Status first = Status::success();
    for (TableCursor* cursor : {m_datTools, m_datOrderItems, m_datSuppliers}) {
        const Status closed = cursor->close();
        if (first.ok())
            first = closed;
    }
    return first;
}

void OrderForm::windowActivated() {
    Status opened =
        CursorSteps::reopenOnStoresDatabase({m_datTools, m_datOrderItems, m_datSuppliers}, context().folder());
    if (opened)
        opened = fillStockList();
    if (opened && !ListReading::supplierEntriesKept(*m_datSuppliers))
        m_supplierList->setSortedEntries({}); // not held twice while they are read again
    Result<QList<SupplierListEntry>> suppliers =
        opened ? ListReading::supplierEntries(*m_datSuppliers) : Result<QList<SupplierListEntry>>(opened);
    if (!suppliers) {
        // Lists of another database, or half of one, would mislead: show nothing and say why.
        m_ui->lstStock->setTexts(nullptr);
        m_ui->lstOrderItems->clear();
        m_supplierList->setSortedEntries({});
        setCommandsEnabled(false);
        reportFailure(tr("Opening the order form"), suppliers.status());
        return;
    }

    // The settings files are made at the first start; one removed since then stands for an empty value.
    const Result<QString> supplierText =
        SettingsFile::readFirstLine(context().folder().filePath(name(FileNames::CurrentSupplier)));
    m_ui->txtThisSupplier->setText(supplierText ? *supplierText : QString());
    const Result<QString> orderNumber =
        SettingsFile::readFirstLine(context().folder().filePath(name(FileNames::CurrentOrder)));
    loadOrderList(orderNumber ? *orderNumber : QString());

    m_supplierList->setSortedEntries(std::move(suppliers).value());
    m_ui->lstSuppliers->setCurrentIndex(-1);
    restoreSupplier();
    setCommandsEnabled(true);
}

Status OrderForm::fillStockList() {
    // In the order of every sorted list, without letter case; the list the Tool Stock window shows when
    // the stores have not changed since it was read.
    if (!ListReading::isKept(*m_datTools, name(T::PartRef)))
        m_ui->lstStock->setTexts(nullptr); // a million tools' IDs are not held twice while they are read again
    const Result<std::shared_ptr<const TextList>> toolIds = ListReading::sortedColumn(*m_datTools, name(T::PartRef));
    m_ui->lstStock->setTexts(toolIds ? *toolIds : nullptr);
    return toolIds.status();
}

void OrderForm::restoreSupplier() {
    // The printed address is that of the supplier the supplier text shows, when it shows one of the
    // entries; the cursor was reopened on the first supplier for any other text.
    const QString shown = m_ui->txtThisSupplier->text();
    if (shown.isEmpty())
        return;
    const QList<SupplierListEntry>& entries = m_supplierList->entries();
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&](const SupplierListEntry& candidate) { return candidate.text == shown; });
    if (entry == entries.end())
        return;
    const Result<bool> found =
        CursorSteps::seekExactly(*m_datSuppliers, name(S::Index), name(S::SupplierID), entry->supplierId);
    if (found && *found)
        return;
    reportFailure(tr("Finding the supplier %1").arg(entry->supplierId), found.status());
    reportFailure(tr("Finding the first supplier"), m_datSuppliers->moveFirst());
}

void OrderForm::loadOrderList(const QString& number) {
    if (number.isEmpty())
        return;
    m_ui->lblOrderList->setText(number);
    m_ui->lstOrderItems->clear();
    const Result<QList<OrderLine>> lines = OrderLines::readOrderList(*m_datOrderItems, number);
    if (reportFailure(tr("Reading the order list \"%1\"").arg(number), lines.status()))
        return;
    for (const OrderLine& line : *lines)
        appendOrderLine(line);
}

void OrderForm::appendOrderLine(const OrderLine& line) {
    auto* item = new QListWidgetItem(OrderLines::orderLineText(line));
    item->setData(ListedLineRole, QVariant::fromValue(line));
    m_ui->lstOrderItems->addItem(item);
}

void OrderForm::cmdAddFindClicked() {
    const QString answer = services().inputBox->ask(tr("Please enter Current Order to Find."), tr("Order List detail"));
    const QString path = context().folder().filePath(name(FileNames::CurrentOrder));
    reportFailure(tr("Writing %1").arg(path), SettingsFile::replace(path, {answer}));
    loadOrderList(answer);
}

bool OrderForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ui->txtThisSupplier) {
        if (event->type() == QEvent::MouseButtonPress) {
            txtThisSupplierClicked();
        } else if (event->type() == QEvent::KeyPress && opensList(*static_cast<QKeyEvent*>(event))) {
            txtThisSupplierListKey();
            return true;
        } else if (event->type() == QEvent::FocusOut) {
            // A context menu or another window taking the focus is not leaving the field.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                txtThisSupplierLeft();
        }
    }
    return ModuleWindow::eventFilter(watched, event);
}

void OrderForm::txtThisSupplierClicked() {
    m_ui->lstSuppliers->show();
    m_ui->lstSuppliers->raise();
}

// Alt+Down and F4 open the supplier list from the field, as they open any drop-down list: arrows and
// typing move in it, Enter chooses, Escape closes it and goes back to the field.
void OrderForm::txtThisSupplierListKey() {
    QComboBox* list = m_ui->lstSuppliers;
    list->show();
    list->raise();
    list->setCurrentIndex(list->findText(m_ui->txtThisSupplier->text()));
    list->setFocus(Qt::ShortcutFocusReason);
    list->showPopup();
}

void OrderForm::txtThisSupplierLeft() {
    writeCurrentSupplier();
}

void OrderForm::writeCurrentSupplier() {
    const QString path = context().folder().filePath(name(FileNames::CurrentSupplier));
    reportFailure(tr("Writing %1").arg(path), SettingsFile::replace(path, {m_ui->txtThisSupplier->text()}));
}

void OrderForm::lstSuppliersActivated(int index) {
    if (index < 0)
        return;
    const QString entry = m_ui->lstSuppliers->itemText(index);
    // The ID kept with the entry, not the one read from its text: a company name may hold "|".
    if (!entry.isEmpty())
        findOrAddSupplier(SupplierEntries::supplierIdOf(
            entry, m_ui->lstSuppliers->itemData(index, SupplierListModel::SupplierIdRole)));
    m_ui->txtThisSupplier->setText(entry);
    writeCurrentSupplier();
    m_ui->lstSuppliers->hide();
    m_ui->txtThisSupplier->setFocus(Qt::OtherFocusReason);
}

void OrderForm::findOrAddSupplier(const QString& supplierId) {
    if (supplierId.isEmpty())
        return;
    const Result<CursorSteps::FoundOrAdded> found =
        CursorSteps::findOrAdd(*m_datSuppliers, name(S::Index), name(S::SupplierID), supplierId);
    reportFailure(tr("Finding supplier %1").arg(supplierId), found.status());
}

void OrderForm::lstStockClicked(const QModelIndex& index) {
    if (!index.isValid())
        return;
    const QString entry = m_ui->lstStock->text(index.row());
    bool failed = false;
    if (!pickTool(entry, &failed) && !failed)
        messageBox().inform(tr("The tool \"%1\" is no longer in the stores database.").arg(entry));
}

void OrderForm::txtScanScanned(const QString& toolId) {
    bool failed = false;
    if (!pickTool(toolId, &failed) && !failed)
        ScanField::refuse(services(), tr("No tool has the ID \"%1\".").arg(toolId));
}

bool OrderForm::pickTool(const QString& toolId, bool* failed) {
    // The entry is sought as it stands: a tool is never taken for another that differs in letter case.
    const Result<bool> found = CursorSteps::seekExactly(*m_datTools, name(T::Index), name(T::PartRef), toolId);
    *failed = reportFailure(tr("Picking the tool \"%1\"").arg(toolId), found.status());
    if (*failed || !*found)
        return false;
    m_ui->txtDatex->setText(services().clock->todayText());
    m_ui->txtPartRefx->setText(toolId);
    m_ui->txtUnitValuex->setText(m_datTools->text(name(T::CostEach)));
    return true;
}

void OrderForm::cmdRefreshStockClicked() {
    Status refreshed = m_datTools->refresh();
    if (refreshed)
        refreshed = fillStockList();
    reportFailure(tr("Refreshing the stock list"), refreshed);
}

void OrderForm::datAddLineClicked() {
    const struct {
        bool passes;
        const char* message;
    } checks[] = {
        {NumberText::isNumeric(m_ui->txtUnitValuex->text()), QT_TR_NOOP("No Value Entered")},
        {NumberText::isNumeric(m_ui->txtQuantityx->text()), QT_TR_NOOP("No Quantity Required Entered")},
        {!m_ui->txtPartRefx->text().isEmpty(), QT_TR_NOOP("No Part Number Entered")},
        {!m_ui->txtRqDatex->text().isEmpty(), QT_TR_NOOP("No Clock Number Entered")},
    };
    for (const auto& check : checks) {
        if (!check.passes) {
            messageBox().inform(tr(check.message));
            return;
        }
    }
    // A line stored without an order list number would belong to no order list, yet take its stock.
    const QString number = m_ui->lblOrderList->text();
    if (number.isEmpty()) {
        messageBox().inform(tr("No order list is shown. Find or start an order list with \"Find Order Form\" "
                               "before adding lines."));
        return;
    }
    if (!messageBox().confirm(tr("CAUTION this action adds a line of your existing Order List"),
                              tr("Affirm Line Change"), MessageIcon::Critical, true))
        return;

    OrderLine entered;
    entered.orderItemsId = number;
    entered.date = m_ui->txtDatex->text();
    entered.rqDate = m_ui->txtRqDatex->text();
    entered.quantity = m_ui->txtQuantityx->text();
    entered.comment = m_ui->txtCommentx->text();
    entered.partRef = m_ui->txtPartRefx->text();
    entered.unitValue = m_ui->txtUnitValuex->text();
    const Result<OrderLineBooking::Booked> booked = OrderLineBooking::addLine(*m_datTools, *m_datOrderItems, entered);
    if (reportFailure(tr("Adding the line for the tool \"%1\"").arg(entered.partRef), booked.status())) {
        // The line may be stored after all: the list shows what is, and nothing typed is left to add it twice.
        if (Transaction::outcomeUnknown(booked.status())) {
            clearLineEntry();
            loadOrderList(number);
            messageBox().inform(tr("The order list \"%1\" is shown again as the stores database holds it, and the "
                                   "line typed was cleared: where the line is not in the list, type it again.")
                                    .arg(number));
        }
        return;
    }
    if (!booked->refusal.isEmpty()) {
        messageBox().inform(booked->refusal);
        return;
    }
    appendOrderLine(booked->line);
    clearLineEntry();
    reportFailure(tr("Showing the first tool"), m_datTools->moveFirst());
}

void OrderForm::clearLineEntry() {
    for (QLineEdit* field : {m_ui->txtQuantityx, m_ui->txtPartRefx, m_ui->txtRqDatex, m_ui->txtCommentx, m_ui->txtDatex,
                             m_ui->txtUnitValuex})
        field->clear();
    m_numericEntry->forgetEdits();
}

void OrderForm::lstOrderItemsClicked(QListWidgetItem* item) {
    if (!item)
        return;
    if (!messageBox().confirm(tr("CAUTION this action removes a line of your existing Order List"),
                              tr("Affirm Line Change"), MessageIcon::Critical, true))
        return;
    // The line's own record, wherever the line stands and whatever its text holds, as long as it still
    // holds what the list shows.
    const OrderLine listed = item->data(ListedLineRole).value<OrderLine>();
    const QString number = m_ui->lblOrderList->text();
    Result<OrderLineBooking::Booked> booked = OrderLineBooking::removeLine(*m_datTools, *m_datOrderItems, listed);
    if (booked && booked->toolGone) {
        // The booking has ended: the question is asked outside its transaction, and the second booking
        // checks the line again.
        if (!messageBox().confirm(tr("The tool \"%1\" is no longer in the stores database, so no stock can be "
                                     "given back for this line.\n\nRemove the line anyway?")
                                      .arg(listed.partRef),
                                  tr("Affirm Line Change"), MessageIcon::Warning, true))
            return;
        booked = OrderLineBooking::removeLine(*m_datTools, *m_datOrderItems, listed,
                                              OrderLineBooking::ToolGone::RemoveLineOnly);
    }
    if (reportFailure(tr("Removing a line of the order list \"%1\"").arg(number), booked.status())) {
        loadOrderList(number);
        return;
    }
    if (!booked->refusal.isEmpty()) {
        messageBox().inform(booked->refusal);
        loadOrderList(number);
        return;
    }
    delete m_ui->lstOrderItems->takeItem(m_ui->lstOrderItems->row(item));

    // The record's own values, whole, so that adding the line again stores what was removed.
    const OrderLine& line = booked->line;
    m_ui->txtDatex->setText(line.date.trimmed());
    m_ui->txtPartRefx->setText(line.partRef.trimmed());
    m_ui->txtRqDatex->setText(line.rqDate.trimmed());
    m_ui->txtQuantityx->setText(line.quantity.trimmed());
    m_ui->txtCommentx->setText(line.comment.trimmed());
    m_ui->txtUnitValuex->setText(line.unitValue.trimmed());
    m_numericEntry->forgetEdits();
    reportFailure(tr("Showing the first order line"), m_datOrderItems->moveFirst());
}

bool OrderForm::orderLines(QStringList* lines) {
    OrderPrintout::Order order;
    // Without a company heading file the order goes out with an empty heading.
    const QString headingPath = context().folder().filePath(name(FileNames::HeadingAddress));
    if (QFileInfo::exists(headingPath)) {
        const Result<QStringList> heading = SettingsFile::readPadded(headingPath, 5);
        if (reportFailure(tr("Reading the company heading"), heading.status()))
            return false;
        order.companyHeading = *heading;
    }
    // The address printed is that of the supplier the field shows, whatever happened since the field was set.
    restoreSupplier();
    if (m_datSuppliers->hasCurrentRecord()) {
        for (const char* field : {S::AddressLine1, S::AddressLine2, S::AddressLine3, S::AddressLine4, S::AddressLine5})
            order.supplierAddress << m_datSuppliers->text(name(field));
    }
    order.orderListNumber = m_ui->lblOrderList->text();
    // Built from the listed records, not from the list's text, whose Part Ref column keeps only the end
    // of a long part number.
    QList<OrderLine> listed;
    for (int row = 0; row < m_ui->lstOrderItems->count(); ++row)
        listed << m_ui->lstOrderItems->item(row)->data(ListedLineRole).value<OrderLine>();
    order.partRefWidth = OrderPrintout::partRefWidth(listed);
    for (const OrderLine& line : std::as_const(listed))
        order.orderLines << OrderPrintout::printedLine(line, order.partRefWidth);
    order.date = services().clock->todayText();
    *lines = OrderPrintout::lines(order);
    return true;
}

void OrderForm::cmdPrintClicked() {
    QStringList lines;
    if (!orderLines(&lines))
        return;
    if (lines.isEmpty()) {
        reportNothingToPrint();
        return;
    }
    if (!services().printer->hasPrinter()) {
        saveAsPdf(lines);
        return;
    }
    printOnPrinter(lines);
}

// Every heading block starts a sheet of its own.
static void giveLines(PrinterService& printer, const QFont& font, const QStringList& lines) {
    printer.setFont({font.family(), font.pointSizeF(), font.bold()});
    bool first = true;
    for (const QStringList& sheet : OrderPrintout::sheets(lines)) {
        if (!first)
            printer.newSheet();
        first = false;
        for (const QString& line : sheet)
            printer.printLine(line);
    }
}

void OrderForm::printOnPrinter(const QStringList& lines) {
    PrinterService& printer = *services().printer;
    giveLines(printer, m_ui->txtFont->font(), lines);
    QString error;
    if (printer.endDocument(tr("Order %1").arg(m_ui->lblOrderList->text()), &error) == PrintOutcome::Failed)
        reportFailure(tr("Printing the order \"%1\"").arg(m_ui->lblOrderList->text()), Status::failure(error));
}

void OrderForm::saveAsPdf(const QStringList& lines) {
    if (!messageBox().confirm(tr("No printer is set up on this computer, so the order cannot be printed.\n\n"
                                 "Save the order as a PDF file instead?"),
                              tr("Print Order"), MessageIcon::Warning))
        return;
    QString path = services().fileDialogs->saveFile({tr("PDF files|*.pdf"), orderFileName(m_ui->lblOrderList->text()),
                                                     context().folder().path(), tr("Save the Order as PDF")});
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    PrinterService& printer = *services().printer;
    giveLines(printer, m_ui->txtFont->font(), lines);
    QString error;
    if (!printer.endDocumentAsPdf(path, tr("Order %1").arg(m_ui->lblOrderList->text()), &error))
        reportFailure(tr("Saving the order as %1").arg(path), Status::failure(error));
}

void OrderForm::reportNothingToPrint() {
    const QString number = m_ui->lblOrderList->text();
    messageBox().inform(number.isEmpty() ? tr("No order list is shown, so there are no lines to print. Find an "
                                              "order list with \"Find Order Form\" first.")
                                         : tr("The order list \"%1\" has no lines to print.").arg(number));
}

void OrderForm::cmdPrintToClilpboardClicked() {
    QStringList lines;
    if (!orderLines(&lines))
        return;
    if (lines.isEmpty()) {
        reportNothingToPrint();
        return;
    }
    const QString text = OrderPrintout::clipboardText(lines);
    m_ui->txtForClipboard->setPlainText(text);
    services().clipboard->setText(text);
}

void OrderForm::setCommandsEnabled(bool enabled) {
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_ui->cmdAddFind, m_ui->datAddLine, m_ui->cmdPrint, m_ui->cmdPrintToClilpboard, m_ui->cmdRefreshStock,
             m_ui->lstStock, m_ui->lstOrderItems, m_ui->txtThisSupplier, m_ui->lstSuppliers, m_ui->txtScan})
        control->setEnabled(enabled);
}

} // namespace Marrowick
