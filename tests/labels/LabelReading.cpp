#include "labels/LabelReading.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

namespace Marrowick::Testing {

namespace {

// 600 dots an inch: a module of 0.15 mm is three and a half pixels, as a scanner sees a printed label.
constexpr int Dpi = 600;

QByteArray run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        qWarning("%s did not finish", qPrintable(program));
    return process.readAllStandardOutput();
}

} // namespace

QList<QStringList> decodedLabels(const QString& pdfPath, const QList<QList<QRectF>>& places) {
    QList<QStringList> pages;
    QTemporaryDir images;
    if (!images.isValid())
        return pages;
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(Dpi), QStringLiteral("-gray"),
                                     QStringLiteral("-png"), pdfPath, images.filePath(QStringLiteral("page"))});
    const QStringList files = QDir(images.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    const double dotsPerMm = Dpi / 25.4;
    // A whole A4 page at this resolution is larger than Qt reads by default.
    QImageReader::setAllocationLimit(1024);
    for (qsizetype page = 0; page < files.size(); ++page) {
        const QImage image(images.filePath(files.at(page)));
        QStringList labels;
        // A reader merges equal codes of one picture into one: each label is read from a picture of its own.
        for (const QRectF& place : places.value(page)) {
            const QRect dots(int(place.left() * dotsPerMm), int(place.top() * dotsPerMm),
                             int(place.width() * dotsPerMm), int(place.height() * dotsPerMm));
            const QString label = images.filePath(QStringLiteral("label.png"));
            image.copy(dots).save(label);
            QStringList codes = QString::fromUtf8(run(QStringLiteral("zbarimg"),
                                                      {QStringLiteral("--quiet"), QStringLiteral("--raw"), label}))
                                    .split(u'\n', Qt::SkipEmptyParts);
            labels.append(codes.join(u'|'));
        }
        pages.append(labels);
    }
    return pages;
}

} // namespace Marrowick::Testing
