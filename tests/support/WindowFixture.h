#pragma once

// The one fixture of the tests that need a program folder: a temporary program folder as a first start
// leaves it (settings files and an empty stores database), the platform doubles, every module window
// registered, rows put in through the database layer, and the steps a user takes with the windows.

#include "app/AppContext.h"
#include "app/ModuleWindow.h"
#include "support/Controls.h"
#include "support/TestFolder.h"

#include <QApplication>
#include <QList>
#include <QPair>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVariant>

class QWidget;

namespace Marrowick::Testing {

class WindowFixture {
public:
    WindowFixture();
    ~WindowFixture();
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;

    // --- the program folder and its stores database ----------------------------------------------
    TestFolder folder;
    const QString databasePath;

    AppContext& context() { return folder.context(); }
    WindowManager& windows() { return folder.context().windows(); }
    TestServices& doubles() { return folder.doubles; }

    // Adds one record through a table cursor, as a window would; the fields are given as their texts.
    // Returns the record's row id.
    qint64 addRecord(const QString& table, const QList<QPair<QString, QString>>& fields) const;
    qint64 addTool(const QString& partRef, const QString& description = QString(),
                   const QVariant& costEach = QVariant(), const QVariant& quantity = QVariant(),
                   const QVariant& allocated = QVariant()) const;
    qint64 addFormat(const QString& formatId, const QString& word2 = QString(), const QString& word3 = QString(),
                     const QStringList& descriptions = {}) const;
    qint64 addSupplier(const QString& supplierId, const QString& group = QString(), const QString& name = QString(),
                       const QStringList& moreFields = {}) const; // AddressLine2..5, Telephone, Fax in that order
    struct OrderLine {
        QString orderItemsId;
        QString partRef;
        QVariant quantity;
        QVariant outstandingQuantity; // the quantity when not given
        QString comment;
        QVariant unitValue;
        QString date;
        QString rqDate;
        QString clockNo;
    };
    qint64 addOrderLine(const OrderLine& line) const;

    // The program's shared connection to the stores database.
    QSqlDatabase connection() const;
    // Runs one statement with positional values, as another program would change the file. It runs as a
    // transaction of the database layer, so open cursors read the table anew.
    void exec(const QString& sql, const QVariantList& values = {}) const;
    // The rows of a query, each row's values joined by "|" as storedText (StoredRows.h) gives them.
    QStringList rows(const QString& sql) const;
    // Points StoresPos.ini at another database location.
    void setDatabaseLocation(const QString& location) const;

    // --- windows ---------------------------------------------------------------------------------
    // Shows the window of class W (creating it when needed) and makes it the program's active window, so
    // its activation handler runs as it does when the user opens it.
    template <typename W> W* show() { return static_cast<W*>(show(WindowManager::classNameOf<W>())); }
    ModuleWindow* show(const QString& className);
    // The user comes back to window from another of the program's windows: its activation runs again.
    void reactivate(ModuleWindow* window);
    // The user goes from one window to the other and back, as a change made in `other` reaches `window`.
    void switchTo(ModuleWindow* window) { activate(window); }
    void activate(ModuleWindow* window);

    // Clicks the named control (a button, a label) of window with the left mouse button.
    static void click(QWidget* window, const char* name);
    // Chooses the entry with that text in the named list or drop-down of window, as a click on it does.
    // The test stops loudly when there is no such entry.
    static void choose(QWidget* window, const char* listName, const QString& entry);
    // The entries of the named list of window, top to bottom.
    static QStringList entries(QWidget* window, const char* listName);
    // Types text into the named field of window as the user does (replacing what it held).
    static void type(QWidget* window, const char* fieldName, const QString& text);

    // The next answers of the message box (OK, Cancel), the input box and the file dialogs.
    void answerMessages(const QList<MessageAnswer>& answers) { doubles().messageBox.setNextAnswers(answers); }
    void answerInputs(const QStringList& answers) { doubles().inputBox.setNextAnswers(answers); }
    void answerFileDialogs(const QStringList& paths) { doubles().fileDialogs.setNextFileNames(paths); }
    // The texts of every message box shown so far.
    QStringList messages() const { return folder.doubles.messageBox.texts(); }
};

} // namespace Marrowick::Testing
