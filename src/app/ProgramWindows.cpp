#include "app/ProgramWindows.h"

#include "common/Services.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>

#include <iterator>

// The icon's resources are part of a static library: they are brought in by name, outside any namespace.
static void initialiseIconResources() {
    Q_INIT_RESOURCE(AppIcons);
}

namespace Marrowick {

namespace {

// The program's icon, drawn at sizes 16 to 256: each size is read from its file the first time it is asked
// for, not all of them when the program starts.
class ProgramIconEngine final : public QIconEngine {
public:
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const int drawn = nearestSize(qMax(size.width(), size.height()));
        const QString file = QStringLiteral(":/marrowick/icons/marrowick-%1.png").arg(drawn);
        QPixmap read;
        if (!QPixmapCache::find(file, &read)) {
            read.load(file);
            QPixmapCache::insert(file, read);
        }
        QPixmap shown = read.size() == size || read.isNull()
                            ? read
                            : read.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        Q_UNUSED(state)
        // Greyed out or highlighted as the style draws any icon so.
        if (mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance())) {
            const QStyleOption option;
            return QApplication::style()->generatedIconPixmap(mode, shown, &option);
        }
        return shown;
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int drawn = qMin(nearestSize(qMax(size.width(), size.height())), qMin(size.width(), size.height()));
        return QSize(drawn, drawn);
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const int size : Sizes)
            sizes.append(QSize(size, size));
        return sizes;
    }
    QIconEngine* clone() const override { return new ProgramIconEngine; }
    QString key() const override { return QStringLiteral("MarrowickProgramIcon"); }

private:
    static constexpr int Sizes[] = {16, 24, 32, 48, 64, 128, 256};
    // The smallest size drawn that is at least as large as wanted, else the largest.
    static int nearestSize(int wanted) {
        for (const int size : Sizes) {
            if (size >= wanted)
                return size;
        }
        return Sizes[std::size(Sizes) - 1];
    }
};

} // namespace

QIcon programIcon() {
    static const bool registered = (initialiseIconResources(), true);
    Q_UNUSED(registered)
    return QIcon(new ProgramIconEngine);
}

ProgramFolderLock::ProgramFolderLock(const QString& folderPath)
    : m_folder(folderPath), m_lock(QDir(folderPath).filePath(QString::fromLatin1(FileName))) {
    // Held as long as the program runs, however long: only a lock whose process is gone is stale.
    m_lock.setStaleLockTime(0);
}

bool ProgramFolderLock::claim(MessageBoxService& messages) {
    if (m_lock.tryLock(0) || m_lock.error() != QLockFile::LockFailedError)
        return true;
    qint64 pid = 0;
    QString host;
    QString application;
    const bool known = m_lock.getLockInfo(&pid, &host, &application);
    const QString runner =
        known ? QCoreApplication::translate("ProgramFolderLock", " (process %1 on %2)").arg(pid).arg(host) : QString();
    MessageRequest question{
        QCoreApplication::translate("ProgramFolderLock",
                                    "Marrowick is already running on the program folder %1%2.\n\n"
                                    "Two runs on the same folder share its settings files and stores database, "
                                    "and one may overwrite what the other stores. Start another one anyway?")
            .arg(QDir::toNativeSeparators(m_folder), runner),
        QString(), MessageButtons::OkCancel, MessageIcon::Warning, true};
    // The buttons answer the question asked: "Start Anyway" or "Cancel".
    question.okText = QCoreApplication::translate("ProgramFolderLock", "&Start Anyway");
    return messages.show(question) == MessageAnswer::Ok;
}

} // namespace Marrowick
