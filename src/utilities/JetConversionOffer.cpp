/*
 * Offers to convert a Jet stores database in place and runs the conversion behind a progress
 * dialog. offerJetConversion checks the stored path, asks the user, calls convertWithProgress,
 * then reports the outcome. convertWithProgress runs convertJetInPlace on a worker thread while a
 * local event loop keeps the dialog alive. SharedProgress is the only state the two threads share:
 * the worker writes through the conversion's callback, and a timer on this thread copies it into
 * the dialog. Cancel only sets a flag that the next callback returns, and the loop ends when the
 * thread finishes.
 */
#include "utilities/JetConversionOffer.h"

#include "app/AppContext.h"
#include "db/StoresDatabase.h"
#include "engine/ServerLocation.h"
#include "jet/JetConversion.h"
#include "widgets/WholeTitle.h"

#include <QDir>
#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <optional>

namespace Marrowick {

namespace {

constexpr int ProgressShownEveryMs = 100;

// How far the conversion is, written by the thread that converts and read by the window.
class SharedProgress {
public:
    // Returns false once Cancel was pressed, and this is what the progress callback hands back to
    // the conversion.
    bool report(const QString& table, qint64 done, qint64 expected) {
        const QMutexLocker locker(&m_mutex);
        m_table = table;
        m_done = done;
        m_expected = expected;
        return !m_cancelled;
    }
    // The flag is atomic, so Cancel needs no lock.
    void cancel() { m_cancelled = true; }
    // Copies the state under the lock and then updates the widget outside it, so the worker never
    // waits on dialog work.
    void show(QProgressDialog& dialog) {
        QString table;
        qint64 done = 0;
        qint64 expected = 0;
        {
            const QMutexLocker locker(&m_mutex);
            table = m_table;
            done = m_done;
            expected = m_expected;
        }
        // Once cancelled, the dialog keeps what it last showed.
        if (m_cancelled)
            return;
        // An empty table name means no report has come yet, and a maximum of 0 shows a busy
        // indicator.
        if (table.isEmpty()) {
            dialog.setLabelText(QStringLiteral("Reading the list of tables"));
            dialog.setMaximum(0);
            dialog.setValue(0);
            return;
        }
        dialog.setLabelText(
            expected == 0 && done == 0
                ? QStringLiteral("Converting the table %1").arg(table)
                : QStringLiteral("Converting the table %1: %2 of %3 rows").arg(table).arg(done).arg(expected));
        // The maximum is raised to at least done so the value never passes it; expected 100 and
        // done 120 give a maximum of 120.
        dialog.setMaximum(static_cast<int>(std::max<qint64>(expected, done)));
        dialog.setValue(static_cast<int>(done));
    }

private:
    QMutex m_mutex;
    QString m_table;
    qint64 m_done = 0;
    qint64 m_expected = 0;
    std::atomic<bool> m_cancelled{false};
};

// Converts in a thread of its own while this thread goes on handling the window's events: the reader may
// be silent for seconds, and Cancel must stay within reach meanwhile.
Result<ConversionReport> convertWithProgress(const QString& path, const QDateTime& when, QWidget* parent) {
    // A range of 0 to 0 shows the busy indicator until the first table is reported.
    QProgressDialog dialog(QStringLiteral("Converting the stores database %1").arg(QDir::toNativeSeparators(path)),
                           QStringLiteral("Cancel"), 0, 0, parent);
    dialog.setWindowTitle(conversionTitle());
    makeRoomForTitle(dialog);
    dialog.setObjectName(QStringLiteral("JetConversionProgress"));
    dialog.setWindowModality(Qt::ApplicationModal);
    // The dialog appears only once the work has lasted 500 ms.
    dialog.setMinimumDuration(500);
    // Without this, reaching the maximum would reset the dialog in the middle of the conversion.
    dialog.setAutoReset(false);
    dialog.setValue(0);

    SharedProgress progress;
    // Written by the worker thread and read here only after wait().
    std::optional<Result<ConversionReport>> result;
    QEventLoop loop;
    // The lambda captures locals by reference, which is sound only because this function waits for
    // the thread before returning.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        result = convertJetInPlace(path, when, [&progress](const QString& table, qint64 done, qint64 expected) {
            return progress.report(table, done, expected);
        });
    }));
    // finished is emitted from the worker thread, so quit arrives as a queued call in this
    // thread's loop.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QObject::connect(&dialog, &QProgressDialog::canceled, &loop, [&progress] { progress.cancel(); });
    QTimer shown;
    QObject::connect(&shown, &QTimer::timeout, &loop, [&] { progress.show(dialog); });
    shown.start(ProgressShownEveryMs);
    // Started after every connection is made, so finished cannot be missed.
    thread->start();
    loop.exec();
    // Makes sure the thread's function has returned and result has been written before it is read.
    thread->wait();
    shown.stop();
    dialog.reset();
    return *result;
}

} // namespace

// Returns false for a non-Jet path, a No answer, a failed conversion or a cancelled one.
bool offerJetConversion(AppContext& context, QWidget* parent) {
    const Result<QString> path = context.folder().databasePath();
    // A server location names no file to convert.
    if (!path || ServerLocation::names(*path) || !StoresDatabase::isJetFile(*path))
        return false;
    MessageBoxService& messages = context.messageBox();
    // The same timestamp goes to the backup name in the question and to the conversion.
    const QDateTime now(context.services().clock->today(), context.services().clock->now());
    if (!messages.askYesNo(conversionQuestion(*path, jetBackupPath(*path, now)), conversionTitle()))
        return false;

    const Result<ConversionReport> report = convertWithProgress(*path, now, parent);
    if (!report) {
        messages.inform(report.error(), conversionTitle(), MessageIcon::Warning);
        return false;
    }
    if (report->cancelled) {
        messages.inform(QStringLiteral("The conversion was cancelled; the stores database %1 is unchanged.")
                            .arg(QDir::toNativeSeparators(*path)),
                        conversionTitle());
        return false;
    }
    messages.inform(QStringLiteral("The stores database %1 is converted.\n\n%2")
                        .arg(QDir::toNativeSeparators(*path), conversionReportText(*report)),
                    conversionTitle(), report->refusedRows() > 0 ? MessageIcon::Warning : MessageIcon::Information);
    return true;
}

} // namespace Marrowick
