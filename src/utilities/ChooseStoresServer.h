#pragma once

#include "common/Services.h"

#include <QDialog>
#include <QList>
#include <QPair>

#include <memory>

namespace Ui {
class ChooseStoresServer;
}

namespace Marrowick {

// Names a stores database on a server: host (or hosts), port, database and user, put together as a
// server location. Test connects and says what it found. Move Stores Here copies the stores database in
// use onto it. OK checks the location the same way unless
// Test found the stores database there already, and asks before taking one that cannot be used.
// No password is kept in the location: a server that wants one asks for it (AppContext).
class ChooseStoresServer : public QDialog {
    Q_OBJECT
public:
    // Filled in from location when it is a server location.
    ChooseStoresServer(Services& services, const QString& location, QWidget* parent = nullptr);
    ~ChooseStoresServer() override;

    // The server location the fields name, without a password.
    QString location() const;

private:
    void cmdTestClicked();
    // Copies the stores database in use (a file, or another server's) into the chosen server database,
    // which must hold no stores records yet, after asking; OK then takes the server from now on.
    void cmdCopyToServerClicked();
    void cmdOKClicked();
    // Connects and shows what was found; true when it connected.
    bool test();

    Services& m_services;
    std::unique_ptr<Ui::ChooseStoresServer> m_ui;
    // The options of the location the window was opened on (sslmode, ...), kept as they were.
    QList<QPair<QString, QString>> m_options;
    // The location that Test last reached, to spare OK a second connection.
    QString m_reached;
    // The stores database in use when the window was opened.
    QString m_current;
};

} // namespace Marrowick
