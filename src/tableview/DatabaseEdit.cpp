#include "tableview/DatabaseEdit.h"

#include "app/HelpLabel.h"
#include "db/FileClosing.h"
#include "jet/JetTableModel.h"
#include "tableview/EditableTableModel.h"
#include "tableview/TableExport.h"
#include "ui_DatabaseEdit.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QProgressDialog>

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
    // Until the main menu presets it, the dialog offers the database files the viewer reads.
    m_openRequest.filter = QStringLiteral("Database files|*.mdb;*.accdb;*.db;*.sqlite|All files|*");

    connect(m_ui->cmdOpenDatabase, &QPushButton::clicked, this, &DatabaseEdit::cmdOpenDatabaseClicked);
    connect(m_ui->lstTables, &QListWidget::itemClicked, this, &DatabaseEdit::lstTablesClicked);
    connect(m_ui->lstTables, &QListWidget::currentItemChanged, this, &DatabaseEdit::lstTablesCurrentItemChanged);
    connect(m_ui->cmdTransferData, &QPushButton::clicked, this, &DatabaseEdit::cmdTransferDataClicked);
    connect(m_ui->Help, &HelpLabel::clicked, this, &DatabaseEdit::HelpClicked);
    // A repair closes the file under the grid; the grid must not go on reading a dead connection.
    connect(&FileClosing::notices(), &FileClosing::aboutToClose, this, &DatabaseEdit::fileAboutToClose);
}

DatabaseEdit::~DatabaseEdit() {
    clearGrid();
}

void DatabaseEdit::presetOpenDialog(const FileDialogRequest& request) {
    m_openRequest.filter = request.filter;
    m_openRequest.fileName = request.fileName;
}

void DatabaseEdit::cmdOpenDatabaseClicked() {
    FileDialogRequest request = m_openRequest;
    request.initialFolder = QString();
    const QString path = services().fileDialogs->openFile(request);
    if (path.isEmpty())
        return;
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
}

void DatabaseEdit::clearGrid() {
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
