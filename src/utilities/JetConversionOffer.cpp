#include "utilities/JetConversionOffer.h"

#include "app/AppContext.h"
#include "db/StoresDatabase.h"
#include "jet/JetConversion.h"

#include <QApplication>
#include <QDir>
#include <QProgressDialog>

namespace Marrowick {

bool offerJetConversion(AppContext& context, QWidget* parent) {
    const Result<QString> path = context.folder().databasePath();
    if (!path || !StoresDatabase::isJetFile(*path))
        return false;
    MessageBoxService& messages = context.messageBox();
    const QDateTime now(context.services().clock->today(), context.services().clock->now());
    if (!messages.askYesNo(conversionQuestion(*path, jetBackupPath(*path, now)), conversionTitle()))
        return false;

    QProgressDialog progress(QStringLiteral("Converting the stores database %1").arg(QDir::toNativeSeparators(*path)),
                             QStringLiteral("Cancel"), 0, 100, parent);
    progress.setWindowTitle(conversionTitle());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    const auto step = [&progress](const QString& table, qint64 done, qint64 expected) {
        progress.setLabelText(
            QStringLiteral("Converting the table %1: %2 of %3 rows").arg(table).arg(done).arg(expected));
        progress.setMaximum(static_cast<int>(std::max<qint64>(expected, done)));
        progress.setValue(static_cast<int>(done));
        QApplication::processEvents();
        return !progress.wasCanceled();
    };
    const Result<ConversionReport> report = convertJetInPlace(*path, now, step);
    progress.reset();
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
