/*
 * The window lists the stock moves that pass the filter through a StockMovesModel, and keeps two
 * table cursors, on tools and on order items, that only the receipt undo uses. Each activation
 * reopens both cursors and rereads the moves with the filter applied last. The filter fields take
 * effect only through Filter or Return in a text field. The Undo button is enabled only while the
 * cursors are open and the current row is a receipt, and every undo attempt that gets past its
 * first checks ends by rereading the list. Export reads the database again with the same filter
 * instead of copying the rows on screen.
 */
#include "history/StockHistory.h"

#include "db/CursorSteps.h"
#include "db/FileClosing.h"
#include "db/Schema.h"
#include "db/StockMoves.h"
#include "db/TableCursor.h"
#include "history/ReceiptUndo.h"
#include "ui_StockHistory.h"
#include "widgets/WholeTitle.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QProgressDialog>

#include <algorithm>
#include <climits>

namespace Marrowick {

StockHistory::StockHistory(AppContext& context, QWidget* parent)
    : ModuleWindow(context, parent), m_ui(std::make_unique<Ui::StockHistory>()) {
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("StockHistory"));

    // Undoing a receipt changes a tool and the lines of its order list through cursors on both tables.
    m_datTools = new TableCursor(QString::fromLatin1(Schema::Tools::Table), this);
    m_datTools->setObjectName(QStringLiteral("datTools"));
    m_datOrderItems = new TableCursor(QString::fromLatin1(Schema::OrderItems::Table), this);
    m_datOrderItems->setObjectName(QStringLiteral("datOrderItems"));

    m_moves = new StockMovesModel(this);
    m_ui->tblMoves->setModel(m_moves);
    m_ui->tblMoves->verticalHeader()->hide();
    m_ui->tblMoves->verticalHeader()->setDefaultSectionSize(m_ui->tblMoves->fontMetrics().height() + 6);
    QHeaderView* header = m_ui->tblMoves->horizontalHeader();
    header->setStretchLastSection(true);
    // Columns are sized to what they show each time the moves are read (resizeColumns).
    // Tab and Shift+Tab leave the grid for the next control, as in every other window; the arrows move in it.
    m_ui->tblMoves->setTabKeyNavigation(false);
    // The moves of a busy stores are many: the window may be made as large as the screen, or as small as
    // its controls allow (a 1600 x 1000 screen at 200 % included).
    m_ui->tblMoves->setMinimumSize(320, 120);
    makeResizable(QSize(1100, 560));

    const QDate today = services().clock->today();
    m_ui->dtpFromDate->setDate(today);
    m_ui->dtpToDate->setDate(today);

    connect(m_ui->cmdFilter, &QPushButton::clicked, this, &StockHistory::cmdFilterClicked);
    connect(m_ui->txtPartRefFilter, &QLineEdit::returnPressed, this, &StockHistory::txtPartRefFilterReturnPressed);
    connect(m_ui->txtOrderFilter, &QLineEdit::returnPressed, this, &StockHistory::txtOrderFilterReturnPressed);
    connect(m_ui->chkFromDate, &QCheckBox::toggled, this, &StockHistory::chkFromDateToggled);
    connect(m_ui->chkToDate, &QCheckBox::toggled, this, &StockHistory::chkToDateToggled);
    connect(m_ui->cmdExport, &QPushButton::clicked, this, &StockHistory::cmdExportClicked);
    connect(m_ui->cmdUndo, &QPushButton::clicked, this, &StockHistory::cmdUndoClicked);
    connect(m_ui->tblMoves->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &StockHistory::tblMovesCurrentRowChanged);
    connect(m_moves, &StockMovesModel::pageFailed, this, &StockHistory::movesPageFailed);
    // When the stores file is about to close, the model lets go of it, so that its connection does
    // not hold the file.
    connect(&FileClosing::notices(), &FileClosing::aboutToClose, this, &StockHistory::fileAboutToClose);
    addHelpLabel(QStringLiteral("** Stock History **"));
}

StockHistory::~StockHistory() = default;

// Both cursors are closed even when the first fails; the tools failure is the one returned when
// both fail.
Status StockHistory::storePendingEdits() {
    const Status tools = m_datTools->close();
    const Status orderItems = m_datOrderItems->close();
    return tools.ok() ? orderItems : tools;
}

void StockHistory::windowActivated() {
    const Status opened = CursorSteps::reopenOnStoresDatabase({m_datTools, m_datOrderItems}, context().folder());
    // enableUndo reads m_opened, so the button stays off while the database could not be opened.
    m_opened = opened.ok();
    if (reportFailure(tr("Opening the stores database for the stock history"), opened)) {
        // The list and note are emptied so moves read from an earlier file are not left on screen.
        m_moves->clear();
        m_ui->lblNote->clear();
        enableUndo();
        return;
    }
    reloadMoves();
}

void StockHistory::cmdFilterClicked() {
    applyFilter();
}

void StockHistory::txtPartRefFilterReturnPressed() {
    applyFilter();
}

void StockHistory::txtOrderFilterReturnPressed() {
    applyFilter();
}

void StockHistory::chkFromDateToggled(bool checked) {
    m_ui->dtpFromDate->setEnabled(checked);
}

void StockHistory::chkToDateToggled(bool checked) {
    m_ui->dtpToDate->setEnabled(checked);
}

void StockHistory::applyFilter() {
    m_filter.partRef = m_ui->txtPartRefFilter->text();
    m_filter.orderItemsId = m_ui->txtOrderFilter->text();
    // An unchecked date box gives a null QDate, which leaves that end of the range open.
    m_filter.from = m_ui->chkFromDate->isChecked() ? m_ui->dtpFromDate->date() : QDate();
    m_filter.to = m_ui->chkToDate->isChecked() ? m_ui->dtpToDate->date() : QDate();
    reloadMoves();
}

void StockHistory::reloadMoves() {
    const Result<QString> path = context().folder().databasePath();
    // A failure to find the database path is reported as a failure to read the history.
    Status loaded = path ? m_moves->load(*path, m_filter) : path.status();
    if (reportFailure(tr("Reading the stock history"), loaded)) {
        m_ui->lblNote->clear();
    } else if (!m_moves->hasHistory()) {
        m_ui->lblNote->setText(tr("No stock moves are recorded in this stores database yet: the history starts "
                                  "at the first change of a tool's stock."));
    } else if (m_moves->rowCount() == 0) {
        m_ui->lblNote->setText(tr("No move passes the filter."));
    } else {
        m_ui->lblNote->clear();
    }
    resizeColumns();
    // A model reset does not come through currentRowChanged, so the button is set again here for
    // the new rows.
    enableUndo();
}

void StockHistory::resizeColumns() {
    // The rows on screen decide, so a long history is not measured row by row.
    m_ui->tblMoves->resizeColumnsToContents();
}

void StockHistory::tblMovesCurrentRowChanged(const QModelIndex&) {
    enableUndo();
}

// The kind is read from the model, which gives an empty text for an invalid row, so a stale or
// missing selection leaves the button off.
void StockHistory::enableUndo() {
    const QModelIndex current = m_ui->tblMoves->currentIndex();
    m_ui->cmdUndo->setEnabled(m_opened && current.isValid() &&
                              m_moves->kind(current.row()) == QLatin1String(StockMoves::Kind::Receipt));
}

void StockHistory::movesPageFailed(const QString& error) {
    // A later page read while scrolling failed; the rows already read stay, and the model asks for
    // no more.
    reportFailure(tr("Reading the stock history"), Status::failure(error));
}

void StockHistory::fileAboutToClose(const QString& canonicalPath) {
    // The list lets go of the file; the next activation reads it again.
    if (!m_moves->path().isEmpty() && QFileInfo(m_moves->path()).canonicalFilePath() == canonicalPath) {
        m_moves->clear();
        enableUndo();
    }
}

void StockHistory::cmdExportClicked() {
    const Result<QString> path = context().folder().databasePath();
    if (reportFailure(tr("Exporting the stock history"), path.status()))
        return;
    // This checks only the rows on screen; the export reads every matching move from the file
    // again, so its count can differ.
    if (m_moves->rowCount() == 0) {
        messageBox().inform(tr("There are no moves to export."), windowTitle(), MessageIcon::Warning);
        return;
    }
    FileDialogRequest request;
    request.filter = QStringLiteral("*.csv |*.csv");
    request.fileName = QStringLiteral("StockHistory.csv");
    const QString csvPath = services().fileDialogs->saveFile(request);
    if (csvPath.isEmpty())
        return;

    // A range of 0 to 0 makes the dialog a busy indicator, and a minimum duration of 500 ms keeps
    // it hidden for short exports.
    QProgressDialog progress(tr("Writing the stock history to %1").arg(csvPath), tr("Cancel"), 0, 0, this);
    progress.setWindowTitle(windowTitle());
    makeRoomForTitle(progress);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(500);
    progress.setAutoReset(false);
    const Result<qint64> written = exportStockMoves(*path, m_filter, csvPath, [&progress](qint64 done) {
        progress.setLabelText(tr("Writing the stock history: %1 moves").arg(done));
        // setValue takes an int, so a count above INT_MAX stays at INT_MAX; returning false on
        // cancel stops the export.
        progress.setValue(static_cast<int>(std::min<qint64>(done, INT_MAX)));
        return !progress.wasCanceled();
    });
    progress.reset();
    // A cancelled export gives -1, which is neither a failure nor zero, so it ends without a
    // message.
    if (reportFailure(tr("Exporting the stock history to %1").arg(csvPath), written))
        return;
    // Zero when the file has no history tables or no move now passes the filter; no file was
    // written.
    if (*written == 0)
        messageBox().inform(tr("There are no moves to export."), windowTitle(), MessageIcon::Warning);
}

void StockHistory::cmdUndoClicked() {
    const QModelIndex current = m_ui->tblMoves->currentIndex();
    // The button can be stale when clicked, so the current row is checked again here.
    if (!current.isValid() || m_moves->kind(current.row()) != QLatin1String(StockMoves::Kind::Receipt))
        return;
    const qint64 moveId = m_moves->moveId(current.row());
    const QString operation =
        tr("Undoing the receipt of \"%1\" (move %2)")
            .arg(m_moves->data(m_moves->index(current.row(), StockMovesModel::PartRef)).toString())
            .arg(moveId);
    // The preview and the undo each read the figures as the file holds them; nothing is held between them.
    const Result<ReceiptUndo::Preview> preview = ReceiptUndo::preview(*m_datTools, *m_datOrderItems, moveId);
    // After a failed preview the list is reread so that it shows the file as it is now.
    if (reportFailure(operation, preview)) {
        reloadMoves();
        return;
    }
    if (!preview->refusal.isEmpty()) {
        messageBox().inform(preview->refusal, windowTitle(), MessageIcon::Warning);
        reloadMoves();
        return;
    }
    // Answering no changes nothing, so the list is not reread.
    if (!messageBox().askYesNo(preview->changes, tr("Undo Receipt")))
        return;
    const Result<ReceiptUndo::Undone> undone = ReceiptUndo::undo(*m_datTools, *m_datOrderItems, moveId);
    // The refusal is read only when the undo did not fail, because only then does undone hold a
    // value.
    if (!reportFailure(operation, undone) && !undone->refusal.isEmpty())
        messageBox().inform(undone->refusal, windowTitle(), MessageIcon::Warning);
    reloadMoves();
}

} // namespace Marrowick
