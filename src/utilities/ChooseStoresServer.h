#pragma once

#include "common/Result.h"
#include "common/Services.h"

#include <QDialog>
#include <QList>
#include <QPair>

#include <functional>
#include <memory>

namespace Ui {
class ChooseStoresServer;
}

namespace Marrowick {

// Names a stores database on a server: host (or hosts), port (or one per host), database, user and the
// connection's further options, put together as a server location. Test connects beside the window and
// says what it found, checking the rights the program needs as opening does; Stop gives up waiting, and a
// change of any field clears the result. Move Stores Here copies the stores database in use onto it, then
// proposes the user the program should work as (not the owner the copy was made as). OK checks the
// location the same way unless Test found the stores database there already, and asks before taking one
// that cannot be used. No password is kept in the location: a server that wants one asks for it
// (AppContext), in the window's own thread.
class ChooseStoresServer : public QDialog {
    Q_OBJECT
public:
    // Filled in from location when it is a server location.
    ChooseStoresServer(Services& services, const QString& location, QWidget* parent = nullptr);
    ~ChooseStoresServer() override;

    // The server location the fields name, without a password; empty when the options cannot be read.
    QString location() const;
    // Whether a Test (or the one OK makes) is running.
    bool testing() const { return m_running != 0; }

private:
    void cmdTestClicked();
    void cmdStopTestClicked();
    // A field changed: the result shown no longer answers for it.
    void fieldChanged();
    // Copies the stores database in use (a file, or another server's) into the chosen server database,
    // which must hold no stores records yet, after asking; OK then takes the server from now on.
    void cmdCopyToServerClicked();
    void cmdOKClicked();
    // The location the fields name, or why it cannot be read (shown in the result).
    Result<QString> chosenLocation();
    // Starts connecting beside the window; finished(passed) is called in the window with the result shown.
    void startTest(std::function<void(bool passed)> finished);
    void testEnded(quint64 run, const QString& chosen, const Result<QString>& found);

    Services& m_services;
    std::unique_ptr<Ui::ChooseStoresServer> m_ui;
    // The number of the Test running, 0 when none; a Test stopped or overtaken is let finish unheard.
    quint64 m_running = 0;
    quint64 m_runs = 0;
    std::function<void(bool)> m_afterTest;
    // Whether the password was asked in this Test already (a second refusal is shown, not asked again).
    bool m_askedPassword = false;
    // The location that Test last reached, to spare OK a second connection.
    QString m_reached;
    // The stores database in use when the window was opened.
    QString m_current;
};

} // namespace Marrowick
