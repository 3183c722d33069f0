/*
 * Tests the Supplier Detail window by driving its controls and checking both the widgets and the
 * supplier rows stored in the stores database. SupplierFixture fills the table with suppliers in a
 * given order and opens the window. Its helpers act as the user does: they pick list entries and
 * answer the Add/Find and Delete prompts through the input-box and message-box doubles. They also
 * read the table back in rowid order through the program's connection. Each test slot builds its
 * own fixture, and the control helpers need the fixture's window pointer set first, by show() or
 * by a lookup after the menu opened the window.
 */
#include "app/HelpLabel.h"
#include "app/ToolStoreControlMenu.h"
#include "db/Schema.h"
#include "db/StoresDatabase.h"
#include "db/TableCursor.h"
#include "program/ModuleCatalog.h"
#include "settings/SettingsFile.h"
#include "suppliers/SupplierDetail.h"
#include "support/Controls.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

namespace Field = Schema::Supplier;

// One supplier to seed. The name is what the window later shows in txtAddressLine1, as the tests
// read it back there.
struct Supplier {
    QString id;
    QString group;
    QString name;
};

// The nine line edits bound to the supplier record, in the same order as the columns stored()
// selects. Index 0 is the ID and index 8 is the fax.
const QStringList boundFields{"txtSupplierId",   "txtGroup",        "txtAddressLine1",
                              "txtAddressLine2", "txtAddressLine3", "txtAddressLine4",
                              "txtAddressLine5", "txtTelephone",    "txtFax"};

// A program folder whose stores database holds the given suppliers, added in that order, and the
// Supplier Detail window over it.
class SupplierFixture : public WindowFixture {
public:
    // Suppliers are added in list order, so their rowid order, and with it the order of stored()
    // rows, matches the list. The last extra value, "tel " plus the ID, is what the tests later
    // read back from txtTelephone.
    explicit SupplierFixture(const QList<Supplier>& suppliers) {
        for (const Supplier& supplier : suppliers)
            addSupplier(supplier.id, supplier.group, supplier.name, {"", "", "", "", "tel " + supplier.id});
    }

    // Kept in a QPointer, which turns null if the window object is destroyed.
    SupplierDetail* show() {
        window = WindowFixture::show<SupplierDetail>();
        return window;
    }
    // The user comes back to the window from another program window.
    void reactivate() { WindowFixture::reactivate(window); }

    // Reads through the program's connection; changes go through exec(), as another program's would.
    QSqlQuery sql(const QString& statement, const QVariantList& values = {}) {
        // Values bind positionally to the "?" placeholders, in list order.
        QSqlQuery query(connection());
        query.prepare(statement);
        for (const QVariant& value : values)
            query.addBindValue(value);
        // qFatal ends the whole test run, so a broken statement in the fixture cannot pass
        // silently as a test result.
        if (!query.exec())
            qFatal("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
        return query;
    }
    // Adds one more supplier the same way the constructor does, for use once the window is already
    // open.
    void insert(const Supplier& supplier) {
        addSupplier(supplier.id, supplier.group, supplier.name, {"", "", "", "", "tel " + supplier.id});
    }
    // Every supplier's fields as stored, in stored order; an empty field reads as "".
    QList<QStringList> stored() {
        QStringList names;
        for (const char* name :
             {Field::SupplierID, Field::Group, Field::AddressLine1, Field::AddressLine2, Field::AddressLine3,
              Field::AddressLine4, Field::AddressLine5, Field::Telephone, Field::Fax})
            names << quoteIdentifier(name);
        // ORDER BY rowid gives insertion order. In fourSuppliers that order is NC01, CT7, SG2, AC,
        // so stored().at(3) is AC's row.
        QSqlQuery query =
            sql(QString("SELECT %1 FROM %2 ORDER BY rowid").arg(names.join(", "), quoteIdentifier(Field::Table)));
        QList<QStringList> rows;
        while (query.next()) {
            QStringList row;
            for (int column = 0; column < names.size(); ++column)
                row << query.value(column).toString();
            rows << row;
        }
        return rows;
    }
    // Column 0 of each stored row is the supplier ID.
    QStringList storedIds() {
        QStringList ids;
        for (const QStringList& row : stored())
            ids << row.first();
        return ids;
    }

    // Every control helper reads from window, so show() (or an explicit assignment) must come
    // first.
    template <typename W> W* control(const char* name) { return Testing::control<W>(window, name); }
    QComboBox* list() { return control<QComboBox>("lstSuppliers"); }
    QString field(const char* name) { return control<QLineEdit>(name)->text(); }
    QStringList entries() {
        QStringList texts;
        for (int row = 0; row < list()->count(); ++row)
            texts << list()->itemText(row);
        return texts;
    }
    // Chooses an entry of the list as a click in its drop-down does.
    void pick(const QString& entry) {
        // An exact match keeps "Smith | Gray | SG2" from being found inside "DRLSmith | Gray |
        // SG2".
        const int row = list()->findText(entry, Qt::MatchExactly);
        // QVERIFY2 returns from this helper only. The failure is recorded, but the caller goes on
        // running.
        QVERIFY2(row >= 0, qPrintable(entry));
        list()->setCurrentIndex(row);
        // setCurrentIndex does not emit activated, the signal a user's choice sends, so it is
        // emitted here to make the window react as it would to a click.
        Q_EMIT list()->activated(row);
    }
    // The answer is queued before the click, because the input box is asked during the click. An
    // empty answer stands for a cancelled prompt.
    void addFind(const QString& answer) {
        folder.doubles.inputBox.setNextAnswers({answer});
        QTest::mouseClick(control<QPushButton>("cmdAddFind"), Qt::LeftButton);
    }
    // With the default Ok the deletion is confirmed; Cancel leaves the record.
    void clickDelete(MessageAnswer answer = MessageAnswer::Ok) {
        folder.doubles.messageBox.setNextAnswers({answer});
        QTest::mouseClick(control<QPushButton>("cmdDelete"), Qt::LeftButton);
    }
    // True when every bound field is empty, the state tests expect when no supplier is shown.
    bool fieldsBlank() {
        for (const QString& name : boundFields)
            if (!control<QLineEdit>(qPrintable(name))->text().isEmpty())
                return false;
        return true;
    }

    QPointer<SupplierDetail> window;
};

// AC has no group and SG2's name contains the " | " separator, so list entries cannot be split
// back into name and ID by their text.
const QList<Supplier> fourSuppliers{{"NC01", "CUT", "Northern Cutters Ltd"},
                                    {"CT7", "CUT", "CUTTING Tools"},
                                    {"SG2", "DRL", "Smith | Gray"},
                                    {"AC", "", "acme"}};

} // namespace

class TestSupplierDetail : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void activationListsEveryEntrySorted() {
        SupplierFixture f(fourSuppliers);
        ToolStoreControlMenu menu(f.folder.context());
        // The window is opened through the menu action, as a user would open it, and then looked
        // up by object name.
        QVERIFY(menu.findChild<QAction*>("MnuSupplierDetail")->isEnabled());
        menu.findChild<QAction*>("MnuSupplierDetail")->trigger();
        f.window = static_cast<SupplierDetail*>(f.folder.context().windows().find("SupplierDetail"));
        QVERIFY(f.window && f.window->isVisible());

        QCOMPARE(f.window->objectName(), QString("SupplierDetail"));
        QCOMPARE(f.window->windowTitle(), QString("Supplier Detail"));
        QVERIFY(f.window->findChild<TableCursor*>("datSuppliers"));
        QCOMPARE(f.control<QLabel>("Label10")->text(), QString("Company Name | Supplier ID"));
        // Either way the user cannot change the Supplier ID.
        QVERIFY(!f.control<QLineEdit>("txtSupplierId")->isEnabled() ||
                f.control<QLineEdit>("txtSupplierId")->isReadOnly());
        QVERIFY(f.list()->isEditable());

        // The list is sorted without regard to letter case: "acme | AC" comes before "CUT…". NC01
        // and SG2 each appear twice, once with the group in front of the name and once without.
        QCOMPARE(f.entries(),
                 QStringList({"acme | AC", "CUTNorthern Cutters Ltd | NC01", "CUTTING Tools | CT7",
                              "DRLSmith | Gray | SG2", "Northern Cutters Ltd | NC01", "Smith | Gray | SG2"}));
        // No entry is selected after activation, even though a supplier is shown.
        QCOMPARE(f.list()->currentText(), QString());
        // The first supplier in stored order is shown.
        QCOMPARE(f.field("txtSupplierId"), QString("NC01"));
        QCOMPARE(f.field("txtAddressLine1"), QString("Northern Cutters Ltd"));
        QCOMPARE(f.field("txtTelephone"), QString("tel NC01"));
        QVERIFY(f.messages().isEmpty());

        QTest::mouseClick(f.window->findChild<HelpLabel*>("Help"), Qt::LeftButton);
        // Clicking the help label writes the window's heading into HelpModuleItem.ini.
        QCOMPARE(f.folder.read("HelpModuleItem.ini"), QByteArray("** Supplier Detail **\r\n"));
    }

    void pickingEitherEntryShowsTheSupplier_data() {
        QTest::addColumn<QString>("groupEntry");
        QTest::addColumn<QString>("nameEntry");
        QTest::addColumn<QString>("id");
        // Each row pairs a supplier's group entry with its plain name entry, and both must lead to
        // the same ID.
        QTest::newRow("group entry") << "CUTNorthern Cutters Ltd | NC01"
                                     << "Northern Cutters Ltd | NC01"
                                     << "NC01";
        // Read from the text, these entries would name supplier "Gray | SG2" and add it.
        QTest::newRow("name holding |") << "DRLSmith | Gray | SG2"
                                        << "Smith | Gray | SG2"
                                        << "SG2";
    }
    void pickingEitherEntryShowsTheSupplier() {
        QFETCH(QString, groupEntry);
        QFETCH(QString, nameEntry);
        QFETCH(QString, id);
        SupplierFixture f(fourSuppliers);
        f.show();
        // Picking AC first makes sure each later pick actually changes the record shown.
        f.pick("acme | AC");
        QCOMPARE(f.field("txtSupplierId"), QString("AC"));
        f.pick(groupEntry);
        QCOMPARE(f.field("txtSupplierId"), id);
        QCOMPARE(f.field("txtTelephone"), "tel " + id);
        f.pick("acme | AC");
        f.pick(nameEntry);
        QCOMPARE(f.field("txtSupplierId"), id);
        QCOMPARE(f.list()->currentText(), nameEntry);
        // Picking entries must not add, remove or reorder stored rows.
        QCOMPARE(f.storedIds(), QStringList({"NC01", "CT7", "SG2", "AC"}));
        QVERIFY(f.messages().isEmpty());
    }

    // The disabled Supplier ID shows the start of an ID longer than the field.
    void longSupplierIdShowsItsStart() {
        // The ID is 90 characters, made long enough that it cannot fit in the field.
        const QString id = "START-" + QString(80, QChar(u'x')) + "-END";
        SupplierFixture f({{id, "", "Long Name Ltd"}});
        f.show();
        f.pick("Long Name Ltd | " + id);
        auto* field = f.control<QLineEdit>("txtSupplierId");
        QCOMPARE(field->text(), id);
        // Guards the test itself: without overflow, a cursor at 0 would prove nothing.
        QVERIFY(QFontMetrics(field->font()).horizontalAdvance(id) > field->width());
        QCOMPARE(field->cursorPosition(), 0);
    }

    void arrowKeysPickAndEditsAreStored() {
        SupplierFixture f(fourSuppliers);
        f.show();
        f.pick("acme | AC");
        f.control<QLineEdit>("txtAddressLine2")->setText("1 Mill Lane");
        // From "acme | AC" at index 0 the Down key moves to index 1, the NC01 group entry.
        QTest::keyClick(f.list(), Qt::Key_Down); // the next entry: moving stores the edit
        QCOMPARE(f.list()->currentText(), QString("CUTNorthern Cutters Ltd | NC01"));
        QCOMPARE(f.field("txtSupplierId"), QString("NC01"));
        // Row 3 is AC and column 3 is AddressLine2, so the edit made on AC was stored when the
        // list moved on.
        QCOMPARE(f.stored().at(3).at(3), QString("1 Mill Lane"));

        f.control<QLineEdit>("txtFax")->setText("555 0101");
        QVERIFY(f.window->close()); // closing stores the edit
        // Row 0 is NC01 and column 8 is Fax: the edit made while NC01 was shown.
        QCOMPARE(f.stored().at(0).at(8), QString("555 0101"));
    }

    void addFindOfAnExistingIdAddsNothing() {
        SupplierFixture f(fourSuppliers);
        f.show();
        const QStringList before = f.entries();
        f.addFind("SG2");
        // Exactly one prompt is asked, and its wording, title and empty starting text are checked.
        QCOMPARE(f.folder.doubles.inputBox.asked.size(), 1);
        QCOMPARE(f.folder.doubles.inputBox.asked.first().prompt, QString("Please Enter Supplier ID to Add or Find."));
        QCOMPARE(f.folder.doubles.inputBox.asked.first().title, QString("Supplier ID Add/Find"));
        QCOMPARE(f.folder.doubles.inputBox.asked.first().initialText, QString());
        // An ID already stored is found and shown rather than added.
        QCOMPARE(f.field("txtSupplierId"), QString("SG2"));
        QCOMPARE(f.field("txtAddressLine1"), QString("Smith | Gray"));
        QCOMPARE(f.stored().size(), 4);
        QCOMPARE(f.entries(), before);

        f.addFind(QString()); // cancelled
        QCOMPARE(f.field("txtSupplierId"), QString("SG2"));
        QCOMPARE(f.stored().size(), 4);
        QVERIFY(f.messages().isEmpty());
    }

    void addFindOfANewIdAddsOneRecordAsTyped() {
        SupplierFixture f(fourSuppliers);
        f.show();
        const QStringList before = f.entries();
        f.addFind(" NEW 1 ");
        QCOMPARE(f.field("txtSupplierId"), QString(" NEW 1 "));
        QCOMPARE(f.field("txtAddressLine1"), QString());
        QList<QStringList> rows = f.stored();
        QCOMPARE(rows.size(), 5);
        // The new row holds only the ID, kept with its spaces; the other eight columns read as "".
        QStringList added(9, QString());
        added[0] = " NEW 1 ";
        QCOMPARE(rows.last(), added);
        QCOMPARE(f.entries(), before); // not listed until the next activation

        f.control<QLineEdit>("txtGroup")->setText("GRP");
        f.control<QLineEdit>("txtAddressLine1")->setText("New Co");
        f.reactivate();
        // Two new entries appear because a group was given before reactivation.
        QCOMPARE(f.entries().size(), before.size() + 2);
        // The double space comes from the " | " separator followed by the ID's own leading space.
        QVERIFY(f.entries().contains("GRPNew Co |  NEW 1 "));
        QVERIFY(f.entries().contains("New Co |  NEW 1 "));
        // Reactivation goes back to the first stored supplier, NC01.
        QCOMPARE(f.field("txtSupplierId"), QString("NC01"));
        f.pick("New Co |  NEW 1 ");
        QCOMPARE(f.field("txtSupplierId"), QString(" NEW 1 "));
        QCOMPARE(f.stored().size(), 5);
        QVERIFY(f.messages().isEmpty());
    }

    void deleteRemovesEveryEntryOfTheDeletedSupplier() {
        SupplierFixture f(fourSuppliers);
        f.show();
        f.pick("CUTNorthern Cutters Ltd | NC01");
        // Add/Find shows SG2 while the NC01 group entry stays selected in the list.
        f.addFind("SG2"); // another supplier's entry stays selected

        f.clickDelete(MessageAnswer::Cancel);
        // Cancelling the question keeps all four suppliers and all six entries.
        QCOMPARE(f.storedIds(), QStringList({"NC01", "CT7", "SG2", "AC"}));
        QCOMPARE(f.entries().size(), 6);
        const MessageRequest asked = f.folder.doubles.messageBox.shown.last();
        QCOMPARE(asked.text, QString("Do you really want to Delete this Record"));
        QCOMPARE(asked.title, QString("Delete Record"));
        QCOMPARE(asked.buttons, MessageButtons::OkCancel);
        QCOMPARE(asked.icon, MessageIcon::None);

        // The supplier that is shown, SG2, is the one deleted, not the supplier of the selected
        // NC01 entry. Both of SG2's entries go.
        f.clickDelete();
        QCOMPARE(f.storedIds(), QStringList({"NC01", "CT7", "AC"}));
        QCOMPARE(f.entries(), QStringList({"acme | AC", "CUTNorthern Cutters Ltd | NC01", "CUTTING Tools | CT7",
                                           "Northern Cutters Ltd | NC01"}));
        QCOMPARE(f.list()->currentText(), QString("CUTNorthern Cutters Ltd | NC01"));
        QCOMPARE(f.field("txtSupplierId"), QString("AC")); // the first remaining supplier in the index chosen

        // The selected entry's supplier: both its entries go and nothing else is shown as chosen.
        f.pick("CUTTING Tools | CT7");
        f.clickDelete();
        QCOMPARE(f.storedIds(), QStringList({"NC01", "AC"}));
        QCOMPARE(f.entries(),
                 QStringList({"acme | AC", "CUTNorthern Cutters Ltd | NC01", "Northern Cutters Ltd | NC01"}));
        QCOMPARE(f.list()->currentText(), QString());
        // Cancel, then two confirmations.
        QCOMPARE(f.messages().size(), 3); // the three questions, no failure
    }

    void deletingTheOnlySupplierAndAnEmptyTable() {
        SupplierFixture f({{"ONLY", "G", "Sole Supplier"}});
        f.show();
        f.pick("GSole Supplier | ONLY");
        f.clickDelete();
        // Deleting the last row leaves the table, the list and all fields empty after one
        // question.
        QVERIFY(f.stored().isEmpty());
        QVERIFY(f.entries().isEmpty());
        QVERIFY(f.fieldsBlank());
        QCOMPARE(f.messages().size(), 1);
        f.clickDelete(); // nothing shown: nothing asked
        QCOMPARE(f.messages().size(), 1);

        // Reactivating over the empty table must still leave Add/Find usable.
        f.reactivate(); // an empty table
        QVERIFY(f.entries().isEmpty());
        QCOMPARE(f.list()->currentText(), QString());
        QVERIFY(f.fieldsBlank());
        f.clickDelete();
        QCOMPARE(f.messages().size(), 1);
        QVERIFY(f.control<QPushButton>("cmdAddFind")->isEnabled());
    }

    void fieldsTakeTextOnlyWhileASupplierIsShown_data() {
        QTest::addColumn<QString>("situation");
        // Three ways of reaching a window with no supplier shown: an empty table at start, the
        // last supplier deleted, and an entry whose supplier vanished from the table.
        QTest::newRow("empty table") << "empty";
        QTest::newRow("last supplier deleted") << "deleted";
        QTest::newRow("entry of a supplier gone") << "gone";
    }
    void fieldsTakeTextOnlyWhileASupplierIsShown() {
        QFETCH(QString, situation);
        // mid(0, 1) keeps only NC01.
        SupplierFixture f(situation == "empty" ? QList<Supplier>{} : fourSuppliers.mid(0, 1));
        f.show();
        int questions = 0;
        if (situation == "deleted") {
            f.clickDelete();
            questions = 1;
        } else if (situation == "gone") {
            // The row is removed outside the window, so the window still lists the NC01 entries.
            f.exec(QString("DELETE FROM %1").arg(quoteIdentifier(Field::Table)));
            f.pick("Northern Cutters Ltd | NC01");
            questions = 1; // the supplier is no longer in the stores database
        }
        QVERIFY(f.fieldsBlank());
        QVERIFY(f.stored().isEmpty());
        QCOMPARE(f.messages().size(), questions);
        for (const QString& name : boundFields)
            QVERIFY2(!f.control<QLineEdit>(qPrintable(name))->isEnabled(), qPrintable(name));
        // Typing into a disabled field leaves it empty.
        WindowFixture::type(f.window, "txtAddressLine1", "Lost Co");
        QCOMPARE(f.field("txtAddressLine1"), QString());

        // The first Add/Find adds the supplier, and its fields take text.
        f.addFind("S1");
        // Adding a supplier asks no further question.
        QCOMPARE(f.messages().size(), questions);
        QCOMPARE(f.storedIds(), QStringList{"S1"});
        QCOMPARE(f.field("txtSupplierId"), QString("S1"));
        for (const QString& name : boundFields)
            QCOMPARE(f.control<QLineEdit>(qPrintable(name))->isEnabled(), name != "txtSupplierId");
        WindowFixture::type(f.window, "txtAddressLine1", "New Co");
        f.reactivate();
        // Column 2 is AddressLine1. The typed text was stored by the time the window reactivated,
        // and the list then shows it.
        QCOMPARE(f.stored().first().at(2), QString("New Co"));
        QCOMPARE(f.entries(), QStringList{"New Co | S1"});
        QCOMPARE(f.messages().size(), questions);
    }

    void entryOfASupplierDeletedElsewhere() {
        SupplierFixture f(fourSuppliers);
        f.show();
        // CT7's row is deleted outside the window while its entry is still listed.
        f.exec(QString("DELETE FROM %1 WHERE %2 = ?")
                   .arg(quoteIdentifier(Field::Table), quoteIdentifier(Field::SupplierID)),
               {"CT7"});
        f.pick("CUTTING Tools | CT7");
        QVERIFY(f.fieldsBlank());
        QCOMPARE(f.messages().size(), 1);
        // The one message names the missing supplier's ID.
        QVERIFY(f.messages().first().contains("CT7"));
        QCOMPARE(f.storedIds(), QStringList({"NC01", "SG2", "AC"}));
        f.clickDelete(); // nothing shown: nothing asked
        QCOMPARE(f.messages().size(), 1);
    }

    void databaseThatCannotBeOpened_data() {
        // A missing file and a file that is not a database must both be reported without harm.
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not a database") << QByteArray("These are not the stores you are looking for.\r\n");
    }
    void databaseThatCannotBeOpened() {
        QFETCH(QByteArray, content);
        SupplierFixture f(fourSuppliers);
        f.show();
        QCOMPARE(f.entries().size(), 6);

        // The message must name the full path of the file, built here from the folder.
        const QString badPath = f.folder.filePath("Elsewhere.mdb");
        if (!content.isEmpty())
            f.folder.write("Elsewhere.mdb", content);
        // StoresPos.ini is pointed at the bad file, and the next activation reads it.
        QVERIFY(SettingsFile::replace(f.folder.filePath("StoresPos.ini"), {"Elsewhere.mdb"}));
        f.reactivate();
        QCOMPARE(f.messages().size(), 1);
        QVERIFY2(f.messages().first().contains(badPath), qPrintable(f.messages().first()));
        QVERIFY(f.entries().isEmpty());
        QVERIFY(f.fieldsBlank());
        // With no open database, every data control is disabled.
        QVERIFY(!f.control<QPushButton>("cmdAddFind")->isEnabled());
        QVERIFY(!f.control<QPushButton>("cmdDelete")->isEnabled());
        QVERIFY(!f.list()->isEnabled());
        QCOMPARE(f.folder.read("Elsewhere.mdb"), content); // nothing created or written over it

        // Pointing the settings back at the fixture's database restores the list and the controls.
        QVERIFY(SettingsFile::replace(f.folder.filePath("StoresPos.ini"), {f.databasePath}));
        f.reactivate();
        // Reconnecting to a good database reports nothing new.
        QCOMPARE(f.messages().size(), 1);
        QCOMPARE(f.entries().size(), 6);
        QVERIFY(f.control<QPushButton>("cmdAddFind")->isEnabled());
        QVERIFY(f.control<QPushButton>("cmdDelete")->isEnabled());
        QVERIFY(f.list()->isEnabled());
        QVERIFY(f.window->close());
    }

    void failingCursorOperationIsReported() {
        SupplierFixture f(fourSuppliers);
        f.show();
        // Dropping the table makes the cursor operation behind Add/Find fail.
        f.exec(QString("DROP TABLE %1").arg(quoteIdentifier(Field::Table)));
        f.addFind("NEW");
        QCOMPARE(f.messages().size(), 1);
        // The message opens with the action and the ID, then a blank line, before the engine's
        // text.
        QVERIFY2(f.messages().first().startsWith("Finding supplier NEW failed.\n\n"), qPrintable(f.messages().first()));
    }
};

QTEST_MAIN(TestSupplierDetail)
#include "TestSupplierDetail.moc"
