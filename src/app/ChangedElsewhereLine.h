#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace Marrowick {

class AppContext;

// The line at a module window's foot that says another storekeeper changed the records the window shows,
// with a Reload button. It listens to StoresChanges while its window is the program's active window: on a
// server the announcements of the tables the window shows, on a file a look at the file's data version
// once a second while the window has the focus (and at once when the user comes back to it from another
// program), which costs one short read and nothing while the window is not active. The window itself
// reads again at its next activation, as always; the line then goes.
class ChangedElsewhereLine : public QFrame {
    Q_OBJECT
public:
    // tables: the stores tables whose records the window shows. reload: re-reads them as an activation
    // does, storing (or keeping) what the user typed first.
    ChangedElsewhereLine(QWidget* window, AppContext& context, const QStringList& tables, std::function<void()> reload);

    // The window has just read what it shows: nothing is out of date until the next change elsewhere.
    void windowRead();
    // The window gained or lost the focus of the desktop.
    void windowActive(bool active);

private:
    void heard(const QString& key, const QString& table);
    void look();
    void reloadClicked();

    QPointer<QWidget> m_window;
    AppContext& m_context;
    QStringList m_tables;
    std::function<void()> m_reload;
    // The database the window read last, as its program folder named it then.
    QString m_location;
    QLabel* m_message;
    QPushButton* m_reloadButton;
    QTimer* m_looks;
};

} // namespace Marrowick
