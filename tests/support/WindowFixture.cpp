/*
 * Gives window tests a prepared program folder, its stores database and the module windows, with
 * helpers that put rows into the database and drive widgets by object name. Records go in through
 * TableCursor, while exec and rows run SQL on the connection StoresDatabase gives for the same
 * path. Every helper stops the whole test program with qFatal on failure rather than returning it,
 * so no test goes on over a half-made setup. The destructor closes the windows before the database
 * file.
 */
#include "support/WindowFixture.h"

#include "db/Schema.h"
#include "db/StockMoves.h"
#include "db/StoresDatabase.h"
#include "db/TableCursor.h"
#include "db/ToolFigures.h"
#include "engine/Engine.h"
#include "program/ModuleCatalog.h"
#include "settings/SettingsFile.h"
#include "support/StoredRows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace Marrowick::Testing {

namespace {

// A null value leaves the field's text empty; any other becomes its string form, so 2.5 gives
// "2.5".
QString numberText(const QVariant& value) {
    return value.isNull() ? QString() : value.toString();
}

} // namespace

namespace {
// Empty when the folder's context cannot give a database path.
QString storesLocation(TestFolder& folder) {
    const Result<QString> location = folder.context().folder().databasePath();
    return location ? *location : QString();
}
} // namespace

WindowFixture::WindowFixture() : databasePath(storesLocation(folder)) {
    // Registers the module window classes so show can open them by class name.
    registerModuleWindows(windows());
}

WindowFixture::~WindowFixture() {
    windows().closeAll();
    // A window that refused to close (a test that failed half-way) must not outlive the context it uses.
    QList<QPointer<ModuleWindow>> left;
    // The windows are collected first as QPointers: deleting one may delete another, which then
    // turns null, and deleting a null pointer does nothing.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<ModuleWindow*>(widget))
            left.append(window);
    }
    for (const QPointer<ModuleWindow>& window : left)
        delete window.data();
    // Windows close on a later turn of the event loop; let them go before the file does.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    (void)StoresDatabase::closeFile(databasePath);
}

// Each step runs only when the ones before it succeeded: refresh, add a new record, save, close.
// Field texts are set even after a failure, but the first failure is the one reported. recordId is
// read before close, while the saved record is still current.
qint64 WindowFixture::addRecord(const QString& table, const QList<QPair<QString, QString>>& fields) const {
    TableCursor cursor(table);
    cursor.setDatabaseName(databasePath);
    // A server's stores database keeps its stock history from the start: what is put in is brought across.
    if (Engine::of(databasePath).onServer())
        ToolRecords::keepStockHistory(cursor, StockMoves::Kind::BroughtAcross);
    Status done = cursor.refresh();
    if (done)
        done = cursor.addNew();
    for (const auto& [field, text] : fields)
        cursor.setText(field, text);
    if (done)
        done = cursor.saveCurrentRecord();
    const qint64 id = cursor.recordId();
    if (done)
        done = cursor.close();
    if (!done)
        qFatal("adding a record to %s: %s", qPrintable(table), qPrintable(done.error()));
    return id;
}

qint64 WindowFixture::addTool(const QString& partRef, const QString& description, const QVariant& costEach,
                              const QVariant& quantity, const QVariant& allocated) const {
    namespace T = Schema::Tools;
    // Numbers go in as text through numberText, so a null cost, quantity or allocated quantity
    // leaves that field empty.
    return addRecord(QString::fromLatin1(T::Table), {{QString::fromLatin1(T::PartRef), partRef},
                                                     {QString::fromLatin1(T::Description), description},
                                                     {QString::fromLatin1(T::CostEach), numberText(costEach)},
                                                     {QString::fromLatin1(T::Quantity), numberText(quantity)},
                                                     {QString::fromLatin1(T::AllocatedQty), numberText(allocated)}});
}

qint64 WindowFixture::addFormat(const QString& formatId, const QString& word2, const QString& word3,
                                const QStringList& descriptions) const {
    namespace F = Schema::IDFormat;
    QList<QPair<QString, QString>> fields{{QString::fromLatin1(F::FormatID), formatId},
                                          {QString::fromLatin1(F::Word2), word2},
                                          {QString::fromLatin1(F::Word3), word3}};
    // Descriptions fill DescWord1 to DescWord4 in order; a shorter list leaves the rest unset and
    // entries past the fourth are ignored.
    const char* descriptionFields[] = {F::DescWord1, F::DescWord2, F::DescWord3, F::DescWord4};
    for (int i = 0; i < 4 && i < descriptions.size(); ++i)
        fields.append({QString::fromLatin1(descriptionFields[i]), descriptions.at(i)});
    return addRecord(QString::fromLatin1(F::Table), fields);
}

qint64 WindowFixture::addSupplier(const QString& supplierId, const QString& group, const QString& name,
                                  const QStringList& moreFields) const {
    namespace S = Schema::Supplier;
    QList<QPair<QString, QString>> fields{{QString::fromLatin1(S::SupplierID), supplierId},
                                          {QString::fromLatin1(S::Group), group},
                                          {QString::fromLatin1(S::AddressLine1), name}};
    // moreFields fill these six in order, so {"Mill Lane", "0123"} sets AddressLine2 and
    // AddressLine3, not the telephone; entries past the sixth are ignored.
    const char* more[] = {S::AddressLine2, S::AddressLine3, S::AddressLine4, S::AddressLine5, S::Telephone, S::Fax};
    for (int i = 0; i < 6 && i < moreFields.size(); ++i)
        fields.append({QString::fromLatin1(more[i]), moreFields.at(i)});
    return addRecord(QString::fromLatin1(S::Table), fields);
}

qint64 WindowFixture::addOrderLine(const OrderLine& line) const {
    namespace O = Schema::OrderItems;
    // An order line without its own outstanding quantity is stored as wholly outstanding: quantity
    // 5 gives outstanding 5.
    const QVariant outstanding = line.outstandingQuantity.isValid() ? line.outstandingQuantity : line.quantity;
    return addRecord(QString::fromLatin1(O::Table),
                     {{QString::fromLatin1(O::OrderItemsId), line.orderItemsId},
                      {QString::fromLatin1(O::Date), line.date},
                      {QString::fromLatin1(O::RqDate), line.rqDate},
                      {QString::fromLatin1(O::ClockNo), line.clockNo},
                      {QString::fromLatin1(O::Quantity), numberText(line.quantity)},
                      {QString::fromLatin1(O::OutstandingQuantity), numberText(outstanding)},
                      {QString::fromLatin1(O::Comment), line.comment},
                      {QString::fromLatin1(O::PartRef), line.partRef},
                      {QString::fromLatin1(O::UnitValue), numberText(line.unitValue)}});
}

// Fatal when StoresDatabase cannot give a connection for databasePath.
QSqlDatabase WindowFixture::connection() const {
    const Result<QSqlDatabase> db = StoresDatabase::connection(databasePath);
    if (!db)
        qFatal("%s", qPrintable(db.error()));
    return *db;
}

void WindowFixture::exec(const QString& sql, const QVariantList& values) const {
    // The statement runs through StoresDatabase::inTransaction, its body fetching its own
    // connection for databasePath; values are bound by position, in the order given, one per
    // placeholder.
    const Status done = StoresDatabase::inTransaction(databasePath, sql, [&]() -> Status {
        const Result<QSqlDatabase> db = StoresDatabase::connection(databasePath);
        if (!db)
            return db.status();
        QSqlQuery query(*db);
        if (values.isEmpty()) {
            // Run as written: a statement the server cannot prepare (a trigger) runs too.
            if (!query.exec(sql))
                return Status::failure(query.lastError().text());
            return Status::success();
        }
        if (!query.prepare(sql))
            return Status::failure(query.lastError().text());
        for (const QVariant& value : values)
            query.addBindValue(value);
        if (!query.exec())
            return Status::failure(query.lastError().text());
        return Status::success();
    });
    if (!done)
        qFatal("%s", qPrintable(done.error()));
}

QStringList WindowFixture::rows(const QString& sql) const {
    const Result<QSqlDatabase> db = StoresDatabase::connection(databasePath);
    if (!db)
        qFatal("%s", qPrintable(db.error()));
    QSqlQuery query(*db);
    if (!query.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    // Each result row comes back as one line made by storedLines, in the query's own order; a
    // failing query is fatal with its SQL quoted.
    return storedLines(query);
}

void WindowFixture::setDatabaseLocation(const QString& location) const {
    // Rewrites StoresPos.ini through SettingsFile::replace with location as its one value,
    // pointing the program at another stores database.
    const Status written =
        SettingsFile::replace(folder.filePath(QString::fromLatin1(FileNames::StoresPos)), {location});
    if (!written)
        qFatal("%s", qPrintable(written.error()));
}

ModuleWindow* WindowFixture::show(const QString& className) {
    ModuleWindow* window = windows().show(className);
    if (!window)
        qFatal("no window class %s", qPrintable(className));
    // An unknown class or a window that never becomes active is fatal, so later key and mouse
    // events are never sent to a window without focus.
    if (!QTest::qWaitForWindowActive(window))
        qFatal("%s did not become active", qPrintable(className));
    return window;
}

void WindowFixture::activate(ModuleWindow* window) {
    window->showAndActivate();
    if (!QTest::qWaitForWindowActive(window))
        qFatal("%s did not become active", qPrintable(window->objectName()));
}

void WindowFixture::reactivate(ModuleWindow* window) {
    QObject otherWindow;
    // Reports a throwaway object as the active window first, so the activation that follows
    // reaches window as a change back from another window even when it was already active.
    context().activations().windowBecameActive(&otherWindow);
    activate(window);
}

void WindowFixture::click(QWidget* window, const char* name) {
    QWidget* target = control<QWidget>(window, name);
    // A click on a disabled control would do nothing and pass unnoticed, so it stops the test
    // program instead.
    if (!target->isEnabled())
        qFatal("%s of %s is disabled", name, qPrintable(window->objectName()));
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

void WindowFixture::choose(QWidget* window, const char* listName, const QString& entry) {
    QWidget* list = control<QWidget>(window, listName);
    // Entries match whole and case-sensitively; the item is scrolled into view first because the
    // click lands on its rectangle in the viewport and would miss an item outside it.
    if (auto* items = qobject_cast<QListWidget*>(list)) {
        const QList<QListWidgetItem*> found = items->findItems(entry, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (found.isEmpty())
            qFatal("%s has no entry \"%s\"", listName, qPrintable(entry));
        items->scrollToItem(found.first());
        QTest::mouseClick(items->viewport(), Qt::LeftButton, {}, items->visualItemRect(found.first()).center());
        return;
    }
    if (auto* view = qobject_cast<QListView*>(list)) {
        // Looks only in column 0 of the model, for the first row whose display text equals entry.
        const QModelIndexList found = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, entry, 1,
                                                           Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (found.isEmpty())
            qFatal("%s has no entry \"%s\"", listName, qPrintable(entry));
        view->scrollTo(found.first());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(found.first()).center());
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(list)) {
        const int index = combo->findText(entry, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index < 0)
            qFatal("%s has no entry \"%s\"", listName, qPrintable(entry));
        combo->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice,
        // so it is emitted here for the window to react as to a pick by hand.
        Q_EMIT combo->activated(index);
        return;
    }
    qFatal("%s is neither a list nor a drop-down", listName);
}

// Returns the display texts of all entries, in order, from the same three kinds of control that
// choose accepts, reading only column 0 of a list view.
QStringList WindowFixture::entries(QWidget* window, const char* listName) {
    QStringList texts;
    QWidget* list = control<QWidget>(window, listName);
    if (auto* items = qobject_cast<QListWidget*>(list)) {
        for (int i = 0; i < items->count(); ++i)
            texts.append(items->item(i)->text());
    } else if (auto* view = qobject_cast<QListView*>(list)) {
        for (int i = 0; i < view->model()->rowCount(); ++i)
            texts.append(view->model()->index(i, 0).data().toString());
    } else if (auto* combo = qobject_cast<QComboBox*>(list)) {
        for (int i = 0; i < combo->count(); ++i)
            texts.append(combo->itemText(i));
    } else {
        qFatal("%s is neither a list nor a drop-down", listName);
    }
    return texts;
}

void WindowFixture::type(QWidget* window, const char* fieldName, const QString& text) {
    auto* field = control<QLineEdit>(window, fieldName);
    field->setFocus();
    // Selecting everything first makes the typing replace the old text; with empty text a Delete
    // key clears the selection instead.
    field->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Delete);
    else
        QTest::keyClicks(field, text);
}

} // namespace Marrowick::Testing
