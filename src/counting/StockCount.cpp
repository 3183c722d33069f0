/*
 * The Stock Count window: it shows the database's open stock count, if there is one, in a
 * CountLinesModel grid. From it the user starts a count, types or scans counted figures, prints or
 * exports the count sheet, and posts or cancels the count. reloadCount reads the open count and
 * its lines again; it runs on every activation and after the actions that may change the count,
 * and showState then sets the status text and which controls work. Every action reads m_count and
 * m_location and returns at once when no count is open. A refusal text from StockCounts is shown
 * as a warning, and the window then reloads the count.
 */
#include "counting/StockCount.h"

#include "widgets/ScanInput.h"

#include "counting/CountLinesModel.h"
#include "db/NumberText.h"
#include "settings/SettingsFile.h"
#include "ui_StockCount.h"
#include "widgets/FixedPitchFont.h"

#include <QFileInfo>
#include <QHeaderView>

#include <algorithm>

namespace Marrowick {

// The model is the window's child. Its editor sends every edit typed in the grid to storeCell.
StockCount::StockCount(AppContext& context, QWidget* parent)
    : ModuleWindow(context, parent), m_ui(std::make_unique<Ui::StockCount>()) {
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("StockCount"));

    m_lines = new CountLinesModel(this);
    m_lines->setEditor([this](int row, int column, const QString& text) { return storeCell(row, column, text); });
    m_ui->tblCountLines->setModel(m_lines);
    m_ui->tblCountLines->verticalHeader()->hide();
    m_ui->tblCountLines->verticalHeader()->setDefaultSectionSize(m_ui->tblCountLines->fontMetrics().height() + 6);
    m_ui->tblCountLines->horizontalHeader()->setStretchLastSection(true);
    // With tab navigation off, Tab moves out of the grid instead of from cell to cell.
    m_ui->tblCountLines->setTabKeyNavigation(false);
    m_ui->tblCountLines->setMinimumSize(320, 120);
    makeResizable(QSize(900, 560));

    connect(m_ui->cmdStartCount, &QPushButton::clicked, this, &StockCount::cmdStartCountClicked);
    connect(m_ui->txtCountFilter, &QLineEdit::returnPressed, this, &StockCount::cmdStartCountClicked);
    connect(m_ui->txtCountScan, &QLineEdit::returnPressed, this, &StockCount::txtCountScanReturnPressed);
    connect(m_ui->cmdPrintSheet, &QPushButton::clicked, this, &StockCount::cmdPrintSheetClicked);
    connect(m_ui->cmdExportLines, &QPushButton::clicked, this, &StockCount::cmdExportLinesClicked);
    connect(m_ui->cmdPostCount, &QPushButton::clicked, this, &StockCount::cmdPostCountClicked);
    connect(m_ui->cmdCancelCount, &QPushButton::clicked, this, &StockCount::cmdCancelCountClicked);
    addHelpLabel(QStringLiteral("** Stock Count **"));
    // Controls start in the no-count state until an activation reloads the count.
    showState();
}

StockCount::~StockCount() = default;

void StockCount::windowActivated() {
    reloadCount();
}

// m_count is cleared first, so any failure below leaves the window with no open count and an empty
// grid that cannot be edited.
void StockCount::reloadCount() {
    m_count.reset();
    const Result<QString> path = context().folder().databasePath();
    m_location = path ? *path : QString();
    // A path failure is turned into a Result of the open count's type, so one reportFailure covers
    // both; a readable database with no open count gives an empty optional and no message.
    Result<std::optional<StockCounts::Count>> open =
        path ? StockCounts::openCount(*path) : Result<std::optional<StockCounts::Count>>(path.status());
    // reportFailure shows a failure and says whether there was one; false means the value can be
    // read.
    if (!reportFailure(tr("Reading the open stock count"), open) && *open) {
        const Result<QList<StockCounts::Line>> lines = StockCounts::lines(*path, (*open)->id);
        if (!reportFailure(tr("Reading the stock count %1").arg((*open)->id), lines)) {
            // m_count is set only once its lines have been read, so the grid and m_count always
            // come from the same read.
            m_count = *open;
            m_lines->setEditable(true);
            m_lines->setLines(*lines);
            m_ui->tblCountLines->resizeColumnsToContents();
            showState();
            return;
        }
    }
    m_lines->setEditable(false);
    m_lines->clear();
    showState();
}

// Builds the status text from the model's totals, so it must run again after any line changes.
void StockCount::showState() {
    const bool open = m_count.has_value();
    if (!open) {
        m_ui->lblCountState->setText(tr("No stock count is open."));
    } else {
        // An empty filter means the count covers every tool.
        const QString filter = m_count->filter.isEmpty() ? tr("every tool") : m_count->filter;
        m_ui->lblCountState->setText(tr("Stock count %1 is open (started %2 by %3, %4): %5 of %6 lines counted, %7 "
                                        "differ from the expected figure.")
                                         .arg(m_count->id)
                                         .arg(m_count->startedAt.left(16).replace(QLatin1Char('T'), QLatin1Char(' ')),
                                              m_count->startedBy, filter)
                                         .arg(m_lines->countedLines())
                                         .arg(m_lines->rowCount())
                                         .arg(m_lines->differingLines()));
    }
    // The start controls work only without an open count, and the count's controls only with one.
    m_ui->cmdStartCount->setEnabled(!open);
    m_ui->txtCountFilter->setEnabled(!open);
    m_ui->optFilterToolId->setEnabled(!open);
    m_ui->optFilterBin->setEnabled(!open);
    for (QWidget* control : {static_cast<QWidget*>(m_ui->cmdPrintSheet), static_cast<QWidget*>(m_ui->cmdExportLines),
                             static_cast<QWidget*>(m_ui->cmdPostCount), static_cast<QWidget*>(m_ui->cmdCancelCount),
                             static_cast<QWidget*>(m_ui->txtCountScan), static_cast<QWidget*>(m_ui->chkScanAddsOne)})
        control->setEnabled(open);
}

void StockCount::cmdStartCountClicked() {
    // A second count cannot be started while one is open.
    if (m_count)
        return;
    const QString filter = m_ui->txtCountFilter->text().trimmed();
    const StockCounts::FilterBy by =
        m_ui->optFilterBin->isChecked() ? StockCounts::FilterBy::Bin : StockCounts::FilterBy::ToolId;
    const Result<QString> path = context().folder().databasePath();
    if (reportFailure(tr("Starting a stock count"), path))
        return;
    const Result<StockCounts::Started> started = StockCounts::start(*path, filter, by);
    // A refusal means StockCounts declined to start the count. The window reloads either way,
    // since a count may be open now.
    if (!reportFailure(tr("Starting a stock count"), started) && !started->refusal.isEmpty())
        messageBox().inform(started->refusal, windowTitle(), MessageIcon::Warning);
    reloadCount();
    // Focus goes to the scan field only when the start left a count open.
    if (m_count)
        m_ui->txtCountScan->setFocus();
}

// Returns whether the line now holds the text. False tells the model the cell keeps its old value.
bool StockCount::storeCell(int row, int column, const QString& text) {
    if (!m_count)
        return false;
    StockCounts::Line line = m_lines->line(row);
    // A bin is stored at once, with no check; the line takes the trimmed text.
    if (column == CountLinesModel::Bin) {
        if (reportFailure(tr("Storing the bin of the tool \"%1\"").arg(line.partRef),
                          StockCounts::setBin(m_location, line.partRef, text)))
            return false;
        line.bin = text.trimmed();
        m_lines->setLine(row, line);
        return true;
    }
    // Empty text stores no figure, which marks the tool as not counted yet.
    std::optional<double> counted;
    if (!text.trimmed().isEmpty()) {
        counted = NumberText::toNumber(text);
        // Text that is not a number, or a negative figure, is refused before anything is stored.
        if (!counted || *counted < 0) {
            messageBox().inform(tr("\"%1\" is not a counted figure: type a number of 0 or more, or nothing for a tool "
                                   "not counted yet.")
                                    .arg(text),
                                windowTitle(), MessageIcon::Warning);
            return false;
        }
    }
    const Result<QString> refusal = StockCounts::enterCounted(m_location, m_count->id, line.partRef, counted);
    if (reportFailure(tr("Storing the count of the tool \"%1\"").arg(line.partRef), refusal))
        return false;
    // A refusal leaves the figure unstored; the reload brings the grid back to what the database
    // holds.
    if (!refusal->isEmpty()) {
        messageBox().inform(*refusal, windowTitle(), MessageIcon::Warning);
        reloadCount();
        return false;
    }
    line.counted = counted ? std::optional<double>(NumberText::asWritten(*counted)) : std::nullopt;
    m_lines->setLine(row, line);
    // The totals in the status text change with every figure stored.
    showState();
    return true;
}

// A scan either opens the tool's Counted cell for typing or, with chkScanAddsOne checked, adds one
// to its stored figure.
void StockCount::txtCountScanReturnPressed() {
    if (!m_count)
        return;
    const QString scanned = m_ui->txtCountScan->text();
    if (scanned.isEmpty())
        return;
    // Refused before it is looked for: nothing is stored.
    const Result<QString> toolId = ScanInput::toolId(scanned);
    // A scan that ScanInput refuses and a tool the count does not hold both end here, with no row.
    const int row = toolId ? m_lines->rowOf(*toolId) : -1;
    if (row < 0) {
        // The refusal text is ScanInput's own error or the tool's absence from the count.
        ScanField::refuse(services(), toolId ? tr("The tool \"%1\" is not part of the stock count %2. Nothing was "
                                                  "counted.")
                                                   .arg(*toolId)
                                                   .arg(m_count->id)
                                             : toolId.error());
        // The scan stays selected, so the next scan replaces it.
        m_ui->txtCountScan->selectAll();
        m_ui->txtCountScan->setFocus();
        return;
    }
    const QModelIndex cell = m_lines->index(row, CountLinesModel::Counted);
    m_ui->tblCountLines->setCurrentIndex(cell);
    m_ui->tblCountLines->scrollTo(cell);
    // Without adding one, the grid's editor opens on the Counted cell for the figure to be typed,
    // and the scan field is emptied.
    if (!m_ui->chkScanAddsOne->isChecked()) {
        m_ui->tblCountLines->setFocus();
        m_ui->tblCountLines->edit(cell);
        m_ui->txtCountScan->clear();
        return;
    }
    StockCounts::Line line = m_lines->line(row);
    // addOne adds one to the stored figure and returns the figure now stored, which the line then
    // takes.
    const Result<StockCounts::Added> added = StockCounts::addOne(m_location, m_count->id, line.partRef);
    if (!reportFailure(tr("Counting one more of the tool \"%1\"").arg(line.partRef), added)) {
        if (!added->refusal.isEmpty()) {
            messageBox().inform(added->refusal, windowTitle(), MessageIcon::Warning);
            reloadCount();
        } else {
            line.counted = added->counted;
            m_lines->setLine(row, line);
            showState();
        }
    }
    // The scan field is emptied and focused again even after a failure, ready for the next scan.
    m_ui->txtCountScan->clear();
    m_ui->txtCountScan->setFocus();
}

void StockCount::cmdPrintSheetClicked() {
    if (!m_count)
        return;
    StockCounts::Sheet sheet;
    const QString headingPath = context().folder().filePath(QString::fromLatin1(FileNames::HeadingAddress));
    // Without a heading file the sheet has no heading. An unreadable file stops the print.
    if (QFileInfo::exists(headingPath)) {
        const Result<QStringList> heading = SettingsFile::readPadded(headingPath, 5);
        if (reportFailure(tr("Reading the company heading"), heading))
            return;
        sheet.companyHeading = *heading;
    }
    sheet.countId = m_count->id;
    sheet.date = services().clock->todayText();
    sheet.lines = m_lines->lines();
    printSheet(StockCounts::sheetPages(sheet));
}

// An empty path means printing through the preview. Without a printer the user may save a PDF file
// instead, or give up.
void StockCount::printSheet(const QList<QStringList>& pages) {
    PrinterService& printer = *services().printer;
    const QString title = tr("Stock count %1").arg(m_count->id);
    QString path;
    if (!printer.hasPrinter()) {
        if (!messageBox().confirm(tr("No printer is set up on this computer, so the count sheet cannot be printed.\n\n"
                                     "Save it as a PDF file instead?"),
                                  tr("Print Sheet"), MessageIcon::Warning))
            return;
        path = services().fileDialogs->saveFile({tr("PDF files|*.pdf"),
                                                 QStringLiteral("StockCount%1.pdf").arg(m_count->id),
                                                 context().folder().path(), tr("Save the Count Sheet as PDF")});
        if (path.isEmpty())
            return;
        // A name typed without a suffix gets ".pdf": "count" becomes "count.pdf".
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".pdf");
    }
    // The columns line up only in a fixed-pitch font.
    const QFont font = fixedPitchFont();
    printer.setFont({font.family(), 9, false});
    bool first = true;
    // A new sheet comes before every page but the first, so no blank sheet starts the document.
    for (const QStringList& page : pages) {
        if (!first)
            printer.newSheet();
        first = false;
        for (const QString& line : page)
            printer.printLine(line);
    }
    QString error;
    if (path.isEmpty()) {
        // A print the user cancelled is not reported; only Failed is.
        if (printer.endDocument(title, &error) == PrintOutcome::Failed)
            reportFailure(tr("Printing the count sheet"), Status::failure(error));
    } else if (!printer.endDocumentAsPdf(path, title, &error)) {
        reportFailure(tr("Saving the count sheet as %1").arg(path), Status::failure(error));
    }
}

void StockCount::cmdExportLinesClicked() {
    if (!m_count)
        return;
    FileDialogRequest request;
    // The filter's description and pattern are both "*.csv".
    request.filter = QStringLiteral("*.csv |*.csv");
    request.fileName = QStringLiteral("StockCount%1.csv").arg(m_count->id);
    const QString csvPath = services().fileDialogs->saveFile(request);
    // An empty path means the user cancelled; nothing is exported.
    if (csvPath.isEmpty())
        return;
    reportFailure(tr("Exporting the stock count %1 to %2").arg(m_count->id).arg(csvPath),
                  StockCounts::exportCsv(m_location, m_count->id, csvPath));
}

void StockCount::cmdPostCountClicked() {
    if (!m_count)
        return;
    const qint64 countId = m_count->id;
    const QString title = tr("Post Count");
    if (!messageBox().confirm(tr("Post the stock count %1? Each counted tool's Quantity changes by what was counted "
                                 "less what it held when it was counted; bookings made meanwhile are kept.")
                                  .arg(countId),
                              title, MessageIcon::Question))
        return;
    // Read only after the user has confirmed the post.
    const Result<qint64> uncounted = StockCounts::uncountedLines(m_location, countId);
    if (reportFailure(tr("Posting the stock count %1").arg(countId), uncounted))
        return;
    bool asZero = false;
    // The question comes only when some lines are uncounted; No leaves those tools' Quantity
    // unchanged.
    if (*uncounted > 0)
        asZero = messageBox().askYesNo(tr("%n line(s) of the count are not counted. Count them as 0, so that their "
                                          "tools' Quantity goes to what was booked since the count began?\n\n"
                                          "No: post the counted lines and leave those tools as they are.",
                                          nullptr, int(*uncounted)),
                                       title, MessageIcon::Warning);
    const Result<StockCounts::Posted> posted = StockCounts::post(m_location, countId, asZero);
    if (!reportFailure(tr("Posting the stock count %1").arg(countId), posted)) {
        if (!posted->refusal.isEmpty()) {
            messageBox().inform(posted->refusal, title, MessageIcon::Warning);
        } else {
            QString done = tr("The stock count %1 is posted: %2 tool(s) adjusted, %3 counted as expected.")
                               .arg(countId)
                               .arg(posted->moves)
                               .arg(posted->unchanged);
            if (posted->countedAsZero > 0)
                done += tr("\n%1 uncounted line(s) were counted as 0.").arg(posted->countedAsZero);
            if (posted->leftUncounted > 0)
                done += tr("\n%1 uncounted line(s) were left alone.").arg(posted->leftUncounted);
            if (!posted->skipped.isEmpty())
                done += tr("\nSkipped, as the tool was deleted since the count began: %1.")
                            .arg(posted->skipped.join(QStringLiteral(", ")));
            messageBox().inform(done, title);
        }
    }
    // Reloaded whatever the outcome, so a posted count leaves the window with no open count.
    reloadCount();
}

void StockCount::cmdCancelCountClicked() {
    if (!m_count)
        return;
    const qint64 countId = m_count->id;
    // The last argument makes Cancel the default button, so pressing Enter keeps the count.
    if (!messageBox().confirm(tr("Cancel the stock count %1? What was counted is kept with the count, and no tool "
                                 "changes.")
                                  .arg(countId),
                              tr("Cancel Count"), MessageIcon::Warning, true))
        return;
    const Result<QString> refusal = StockCounts::cancel(m_location, countId);
    if (!reportFailure(tr("Cancelling the stock count %1").arg(countId), refusal) && !refusal->isEmpty())
        messageBox().inform(*refusal, windowTitle(), MessageIcon::Warning);
    // Reloaded even after a failure or refusal, so the window shows whatever the database now
    // holds.
    reloadCount();
}

} // namespace Marrowick
