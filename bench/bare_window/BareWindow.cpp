// The start-up baseline: a bare Qt window with a menu bar of four menus and a label, shown and left to
// wait for events, as the program's main menu is.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    for (const char* title : {"&Stock Setup", "&Ordering", "&Utilities", "&Help"}) {
        QMenu* menu = window.menuBar()->addMenu(QString::fromLatin1(title));
        menu->addAction(QStringLiteral("First"));
        menu->addAction(QStringLiteral("Second"));
    }
    window.setCentralWidget(new QLabel(QStringLiteral("Tool stores")));
    window.show();
    return application.exec();
}
