#include "suppliers/SupplierDetail.h"

#include "db/CursorSteps.h"
#include "db/ListReading.h"
#include "db/Schema.h"
#include "db/TableCursor.h"
#include "widgets/SupplierListModel.h"
#include "ui_SupplierDetail.h"
#include "widgets/BoundField.h"

namespace Marrowick {

namespace Field = Schema::Supplier;

static constexpr int SupplierIdRole = SupplierListModel::SupplierIdRole;

SupplierDetail::SupplierDetail(AppContext& context, QWidget* parent)
    : ModuleWindow(context, parent), m_ui(std::make_unique<Ui::SupplierDetail>()),
      m_suppliers(new TableCursor(QString::fromLatin1(Field::Table), this)),
      m_supplierList(new SupplierListModel(this)) {
    m_ui->setupUi(this);
    m_ui->lstSuppliers->setModel(m_supplierList);
    setObjectName(QStringLiteral("SupplierDetail"));
    m_suppliers->setObjectName(QStringLiteral("datSuppliers"));

    BoundField::bind(m_suppliers, {{m_ui->txtSupplierId, Field::SupplierID},
                                   {m_ui->txtGroup, Field::Group},
                                   {m_ui->txtAddressLine1, Field::AddressLine1},
                                   {m_ui->txtAddressLine2, Field::AddressLine2},
                                   {m_ui->txtAddressLine3, Field::AddressLine3},
                                   {m_ui->txtAddressLine4, Field::AddressLine4},
                                   {m_ui->txtAddressLine5, Field::AddressLine5},
                                   {m_ui->txtTelephone, Field::Telephone},
                                   {m_ui->txtFax, Field::Fax}});

    connect(m_suppliers, &TableCursor::currentRecordChanged, this, &SupplierDetail::datSuppliersRecordChanged);
    connect(m_ui->cmdAddFind, &QPushButton::clicked, this, &SupplierDetail::cmdAddFindClicked);
    connect(m_ui->cmdDelete, &QPushButton::clicked, this, &SupplierDetail::cmdDeleteClicked);
    // Chosen from the list by click or arrow keys; typing into the edit field alone does nothing.
    connect(m_ui->lstSuppliers, &QComboBox::activated, this, &SupplierDetail::lstSuppliersActivated);

    addHelpLabel(QStringLiteral("** Supplier Detail **"));
    // Reading again stores the supplier's edits first, as moving to another supplier does.
    addChangedElsewhereLine({QString::fromLatin1(Field::Table)}, [this] { windowActivated(); });

    // Nothing to work on until an activation has opened the table.
    setCommandsEnabled(false);
}

SupplierDetail::~SupplierDetail() {
    m_suppliers->disconnect(this);
}

Status SupplierDetail::storePendingEdits() {
    return m_suppliers->close();
}

void SupplierDetail::windowActivated() {
    if (Status opened = openSuppliers(); !opened) {
        showSupplierEntries({});
        reportFailure(QString(), opened);
        setCommandsEnabled(false);
        return;
    }
    // The list is read in one pass beside the cursor, which stays on the first supplier in stored
    // order: the supplier the window shows after every activation. A list the stores have not changed
    // since it was last read is handed out again.
    Result<QList<SupplierListEntry>> entries = ListReading::supplierEntries(*m_suppliers);
    if (!entries) {
        showSupplierEntries({});
        reportFailure(QString(), entries);
        setCommandsEnabled(false);
        return;
    }
    showSupplierEntries(std::move(entries).value());
    setCommandsEnabled(true);
}

Status SupplierDetail::openSuppliers() {
    Result<QString> path = context().folder().databasePath();
    if (!path) {
        // Nothing of the database shown before stays on screen as if it were current.
        if (Status closed = m_suppliers->close(); !closed)
            return closed;
        return path.status();
    }
    m_suppliers->setDatabaseName(*path);
    return m_suppliers->refresh();
}

void SupplierDetail::showSupplierEntries(QList<SupplierListEntry> entries) {
    // Sorted once and handed over in one go: a sorted drop-down filled entry by entry is slow with
    // thousands of suppliers.
    m_supplierList->setSortedEntries(std::move(entries));
    // Entries are listed, none is chosen.
    m_ui->lstSuppliers->setCurrentIndex(-1);
    m_ui->lstSuppliers->clearEditText();
}

void SupplierDetail::cmdAddFindClicked() {
    const QString supplierId =
        services().inputBox->ask(tr("Please Enter Supplier ID to Add or Find."), tr("Supplier ID Add/Find"));
    findOrAddSupplier(supplierId);
}

void SupplierDetail::findOrAddSupplier(const QString& supplierId) {
    // The ID is sought and stored as typed, spaces included.
    if (supplierId.isEmpty())
        return;
    // A new supplier joins the list at the next activation.
    const Result<CursorSteps::FoundOrAdded> done = CursorSteps::findOrAdd(
        *m_suppliers, QString::fromLatin1(Field::Index), QString::fromLatin1(Field::SupplierID), supplierId);
    reportFailure(tr("Finding supplier %1").arg(supplierId), done.status());
}

void SupplierDetail::lstSuppliersActivated(int index) {
    if (index < 0)
        return;
    const QString entryText = m_ui->lstSuppliers->itemText(index);
    if (entryText.isEmpty())
        return;
    // The ID kept with the entry, not the one read from its text: a company name may hold "|".
    const QString supplierId =
        SupplierEntries::supplierIdOf(entryText, m_ui->lstSuppliers->itemData(index, SupplierIdRole));
    if (supplierId.isEmpty())
        return;
    m_suppliers->setIndex(QString::fromLatin1(Field::Index));
    if (reportFailure(tr("Finding supplier %1").arg(supplierId), m_suppliers->seek(supplierId)))
        return;
    // An entry outlives its supplier when it was deleted in another program window since the list was
    // built: the fields stay blank and nothing is added back.
    if (m_suppliers->noMatch())
        messageBox().inform(tr("Supplier %1 is no longer in the stores database.").arg(supplierId));
}

void SupplierDetail::cmdDeleteClicked() {
    const QString supplierId = m_suppliers->hasCurrentRecord() ? m_suppliers->text(Field::SupplierID) : QString();
    if (supplierId.isEmpty())
        return;
    if (!messageBox().confirm(tr("Do you really want to Delete this Record"), tr("Delete Record")))
        return;
    if (reportFailure(tr("Deleting supplier %1").arg(supplierId), m_suppliers->deleteCurrent()))
        return;
    removeEntriesOf(supplierId);
    reportFailure(tr("Showing the first supplier"), m_suppliers->moveFirst());
}

void SupplierDetail::removeEntriesOf(const QString& supplierId) {
    QComboBox* list = m_ui->lstSuppliers;
    const int selected = list->currentIndex();
    bool selectedRemoved = false;
    for (int row = list->count() - 1; row >= 0; --row) {
        if (list->itemData(row, SupplierIdRole).toString() == supplierId) {
            selectedRemoved = selectedRemoved || row == selected;
            list->removeItem(row);
        }
    }
    if (selectedRemoved) {
        // The list would otherwise slide onto a neighbouring supplier's entry.
        list->setCurrentIndex(-1);
        list->clearEditText();
    }
}

void SupplierDetail::datSuppliersRecordChanged() {
    // Text typed with no supplier shown would belong to no record and be dropped at the next store: the
    // fields take text only while a supplier is shown.
    // The Supplier ID takes no typing: it shows the start of a long ID, as it is read, not its end.
    m_ui->txtSupplierId->setCursorPosition(0);
    const bool editable = m_commandsEnabled && m_suppliers->hasCurrentRecord();
    for (QLineEdit* field : {m_ui->txtGroup, m_ui->txtAddressLine1, m_ui->txtAddressLine2, m_ui->txtAddressLine3,
                             m_ui->txtAddressLine4, m_ui->txtAddressLine5, m_ui->txtTelephone, m_ui->txtFax})
        field->setEnabled(editable);
}

void SupplierDetail::setCommandsEnabled(bool enabled) {
    m_commandsEnabled = enabled;
    for (QWidget* control : std::initializer_list<QWidget*>{m_ui->cmdAddFind, m_ui->cmdDelete, m_ui->lstSuppliers})
        control->setEnabled(enabled);
    datSuppliersRecordChanged();
}

} // namespace Marrowick
