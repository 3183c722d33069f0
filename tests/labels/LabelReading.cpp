#include "labels/LabelReading.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace Marrowick::Testing {

namespace {

QByteArray run(const QString& program, const QStringList& arguments, int* exitCode) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000)) {
        *exitCode = -1;
        return QByteArray();
    }
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

} // namespace

QList<QStringList> decodedPages(const QString& pdfPath) {
    QList<QStringList> pages;
    QTemporaryDir images;
    if (!images.isValid())
        return pages;
    int exitCode = 0;
    // 600 dots an inch: a module of 0.15 mm is three and a half pixels, as a scanner sees a printed label.
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("600"), QStringLiteral("-gray"), QStringLiteral("-png"), pdfPath,
         images.filePath(QStringLiteral("page"))},
        &exitCode);
    if (exitCode != 0)
        qWarning("pdftoppm failed on %s", qPrintable(pdfPath));
    const QStringList files = QDir(images.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        // zbarimg leaves 4 when it finds no code on a page.
        const QByteArray out =
            run(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), images.filePath(file)},
                &exitCode);
        QStringList codes = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
        codes.sort();
        pages.append(codes);
    }
    return pages;
}

} // namespace Marrowick::Testing
