#include "tableview/DatabaseEdit.h"

#include "app/HelpLabel.h"
#include "db/FileClosing.h"
#include "engine/ServerLocation.h"
#include "jet/JetTableModel.h"
#include "tableview/EditableTableModel.h"
#include "tableview/TableExport.h"
#include "ui_DatabaseEdit.h"
#include "widgets/WholeTitle.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QProgressDialog>
#include <QShortcut>
#include <QTableView>

#include <algorithm>

namespace Marrowick {

namespace {

const QString& transferTitle() {
    static const QString title = QStringLiteral("Record data transfer");
    return title;
}

} // namespace

DatabaseEdit::DatabaseEdit(AppContext& context, QWidget* parent)
    : ModuleWindow(context, parent), m_ui(std::make_unique<Ui::DatabaseEdit>()) {
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("DatabaseEdit"));
    setWindowTitle(QStringLiteral("Database Edit"));
    HelpLabel::dress(m_ui->Help);
    m_ui->lblHelp->setFrameShape(QFrame::Box);
    m_jetNote = m_ui->lblReadOnly->text();
    m_ui->grdTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // One line per record, cut with an ellipsis where the column is narrower than its text.
    m_ui->grdTable->setWordWrap(false);
    m_ui->grdTable->setTextElideMode(Qt::ElideRight);
    m_ui->grdTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_ui->grdTable->verticalHeader()->setDefaultSectionSize(m_ui->grdTable->fontMetrics().height() + 6);
    // Columns are sized by the records of the first block, not by reading every record.
    m_ui->grdTable->horizontalHeader()->setResizeContentsPrecision(EditableTableModel::BlockSize);
    // Ctrl+End in a grid that reads its rows as it goes reads them all first.
    m_ui->grdTable->installEventFilter(this);
    // Until the main menu presets it, the dialog offers the database files the viewer reads.
    m_openRequest.filter = QStringLiteral("Database files|*.mdb;*.accdb;*.db;*.sqlite|All files|*");

    connect(m_ui->cmdOpenDatabase, &QPushButton::clicked, this, &DatabaseEdit::cmdOpenDatabaseClicked);
    connect(m_ui->lstTables, &QListWidget::itemClicked, this, &DatabaseEdit::lstTablesClicked);
    connect(m_ui->lstTables, &QListWidget::currentItemChanged, this, &DatabaseEdit::lstTablesCurrentItemChanged);
    connect(m_ui->cmdTransferData, &QPushButton::clicked, this, &DatabaseEdit::cmdTransferDataClicked);
    connect(m_ui->Help, &HelpLabel::clicked, this, &DatabaseEdit::HelpClicked);
    // F1 anywhere in the window is a click on its Help label.
    auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
    helpKey->setObjectName(QStringLiteral("helpKey"));
    connect(helpKey, &QShortcut::activated, this, &DatabaseEdit::HelpClicked);
    // A repair closes the file under the grid; the grid must not go on reading a dead connection.
    connect(&FileClosing::notices(), &FileClosing::aboutToClose, this, &DatabaseEdit::fileAboutToClose);
}

DatabaseEdit::~DatabaseEdit() {
    clearGrid();
}

void DatabaseEdit::presetOpenDialog(const FileDialogRequest& request) {
    m_openRequest.filter = request.filter;
    // A server has no file to preset in the dialog: it is offered on its own.
    m_serverLocation = ServerLocation::names(request.fileName) ? request.fileName : QString();
    m_openRequest.fileName = m_serverLocation.isEmpty() ? request.fileName : QString();
}

void DatabaseEdit::cmdOpenDatabaseClicked() {
    // The stores database on a server is offered first; the open-file dialog names files only, and any
    // database file can still be chosen there.
    const bool server =
        !m_serverLocation.isEmpty() &&
        services().messageBox->askYesNo(
            QStringLiteral("Open the stores database on the server (%1)?\n\nNo chooses a database file instead.")
                .arg(ServerLocation::shown(m_serverLocation)),
            windowTitle());
    FileDialogRequest request = m_openRequest;
    request.initialFolder = QString();
    const QString path = server ? m_serverLocation : services().fileDialogs->openFile(request);
    if (path.isEmpty())
        return;
    if (!server)
        m_openRequest.fileName = path;

    Result<ViewedDatabase> opened = ViewedDatabase::open(path);
    if (!opened) {
        reportFailure(QString(), opened);
        return;
    }
    clearGrid();
    m_ui->lblFileClosed->hide();
    m_database.reset(); // the list's current item changes as it is refilled: no table is shown for that
    m_ui->lstTables->clear();
    m_ui->lstTables->addItems(opened->tables);
    m_database = std::move(opened).value();
    showReadOnlyNote(QString());
}

void DatabaseEdit::lstTablesClicked(QListWidgetItem* item) {
    // A click that made the item current has shown it already.
    if (item && m_database && item->text() != m_shownTable)
        showTable(item->text());
}

void DatabaseEdit::lstTablesCurrentItemChanged(QListWidgetItem* current) {
    if (current && m_database)
        showTable(current->text());
}

void DatabaseEdit::fileAboutToClose(const QString& canonicalPath) {
    if (!m_database || m_database->kind != ViewedDatabase::Kind::Sqlite || m_shownTable.isEmpty() ||
        QFileInfo(m_database->path).canonicalFilePath() != canonicalPath)
        return;
    const QString table = m_shownTable;
    // Text typed into a cell that is still open is stored while the file is still open.
    m_ui->grdTable->setCurrentIndex(QModelIndex());
    clearGrid();
    showReadOnlyNote(QString());
    m_ui->lblFileClosed->setText(
        QStringLiteral("The database %1 was closed by another window (a repair), so the table %2 is no longer "
                       "shown. Pick a table to show it again.")
            .arg(QDir::toNativeSeparators(m_database->path), table));
    m_ui->lblFileClosed->show();
}

void DatabaseEdit::showReadOnlyNote(const QString& note) {
    if (m_database && m_database->readOnly()) {
        m_ui->lblReadOnly->setText(m_jetNote);
        m_ui->lblReadOnly->show();
    } else {
        m_ui->lblReadOnly->setText(note);
        m_ui->lblReadOnly->setVisible(!note.isEmpty());
    }
}

void DatabaseEdit::showTable(const QString& table) {
    clearGrid();
    m_ui->lblFileClosed->hide();
    showReadOnlyNote(QString());
    if (m_database->kind == ViewedDatabase::Kind::Jet) {
        auto model = JetTableModel::open(m_database->path, table, this);
        if (!model) {
            reportFailure(QString(), model);
            return;
        }
        JetTableModel* jetModel = std::move(model).value().release();
        connect(jetModel, &JetTableModel::readFailed, this,
                [this](const QString& error) { messageBox().inform(error, QString(), MessageIcon::Warning); });
        m_model = jetModel;
        m_ui->grdTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    } else {
        Result<QSqlDatabase> db = m_database->connection();
        if (!db) {
            reportFailure(QString(), db);
            return;
        }
        auto opened = EditableTableModel::open(*db, table, this);
        if (!opened) {
            reportFailure(QString(), opened);
            return;
        }
        EditableTableModel* model = std::move(opened).value().release();
        const auto report = [this](const QString& error) {
            messageBox().inform(error, QString(), MessageIcon::Warning);
        };
        connect(model, &EditableTableModel::writeFailed, this, report);
        connect(model, &EditableTableModel::readFailed, this, report);
        m_model = model;
        if (model->isReadOnly()) {
            m_ui->grdTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
            showReadOnlyNote(QStringLiteral("%1 has no row id and no primary key to tell its records apart, so it "
                                            "is shown read-only.")
                                 .arg(table));
        } else {
            m_ui->grdTable->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                            QAbstractItemView::AnyKeyPressed);
        }
    }
    m_ui->grdTable->setModel(m_model);
    m_shownTable = table;
    sizeColumns();
    showRowCount();
}

void DatabaseEdit::sizeColumns() {
    QTableView* grid = m_ui->grdTable;
    grid->resizeColumnsToContents();
    // The last records are measured as well as the first, as IDs and figures grow down a table; the ones
    // between are not read for it.
    const int rows = m_model->rowCount();
    const int lastFrom = std::max(EditableTableModel::BlockSize, rows - EditableTableModel::BlockSize);
    const int gridLine = grid->showGrid() ? 1 : 0;
    for (int column = 0; column < m_model->columnCount(); ++column) {
        int width = grid->columnWidth(column);
        for (int row = lastFrom; row < rows && width < MaxColumnWidth; ++row)
            width = std::max(width, grid->sizeHintForIndex(m_model->index(row, column)).width() + gridLine);
        // A long text does not push the other columns out of sight; dragging a column's edge shows it.
        grid->setColumnWidth(column, std::min(width, MaxColumnWidth));
    }
}

void DatabaseEdit::showRowCount() {
    qint64 rows = -1;
    if (auto* sqlite = qobject_cast<EditableTableModel*>(m_model.data()))
        rows = sqlite->rowCount();
    else if (auto* jet = qobject_cast<JetTableModel*>(m_model.data()))
        rows = jet->storedRowCount();
    m_ui->lblRowCount->setText(rows < 0    ? QString()
                               : rows == 1 ? tr("1 record")
                                           : tr("%1 records").arg(QLocale().toString(rows)));
}

bool DatabaseEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ui->grdTable && event->type() == QEvent::KeyPress && m_model) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_End && (key->modifiers() & Qt::ControlModifier)) {
            while (m_model->canFetchMore(QModelIndex()))
                m_model->fetchMore(QModelIndex());
        }
    }
    return ModuleWindow::eventFilter(watched, event);
}

void DatabaseEdit::clearGrid() {
    m_ui->lblRowCount->clear();
    m_ui->grdTable->setModel(nullptr);
    delete m_model.data();
    m_model = nullptr;
    m_shownTable.clear();
}

void DatabaseEdit::cmdTransferDataClicked() {
    if (!m_model || !m_database || m_model->rowCount() == 0) {
        messageBox().inform(QStringLiteral("No Records to transfer"), transferTitle(), MessageIcon::Warning);
        return;
    }
    FileDialogRequest request;
    request.filter = QStringLiteral("*.csv |*.csv");
    request.fileName = m_shownTable + QStringLiteral(".csv");
    const QString path = services().fileDialogs->saveFile(request);
    if (path.isEmpty())
        return;

    Result<std::unique_ptr<RowSource>> rows = m_database->rows(m_shownTable);
    if (!rows) {
        messageBox().inform(rows.error(), transferTitle(), MessageIcon::Warning);
        return;
    }
    QProgressDialog progress(QStringLiteral("Writing the table %1 to %2").arg(m_shownTable, path),
                             QStringLiteral("Cancel"), 0, 0, this);
    progress.setWindowTitle(transferTitle());
    makeRoomForTitle(progress);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(500);
    progress.setAutoReset(false);
    const Result<ExportOutcome> outcome = exportCsv(*rows.value(), path, [&progress](qint64 done, qint64 expected) {
        if (expected > 0)
            progress.setMaximum(static_cast<int>(std::min<qint64>(expected, INT_MAX)));
        progress.setValue(static_cast<int>(std::min<qint64>(done, progress.maximum())));
        return !progress.wasCanceled();
    });
    progress.reset();
    if (!outcome) {
        messageBox().inform(outcome.error(), transferTitle(), MessageIcon::Warning);
        return;
    }
    if (*outcome == ExportOutcome::NoRecords)
        messageBox().inform(QStringLiteral("No Records to transfer"), transferTitle(), MessageIcon::Warning);
}

void DatabaseEdit::HelpClicked() {
    const bool showDescription = m_ui->lblHelp->isHidden();
    m_ui->lblHelp->setVisible(showDescription);
    m_ui->lstTables->setVisible(!showDescription);
}

} // namespace Marrowick
