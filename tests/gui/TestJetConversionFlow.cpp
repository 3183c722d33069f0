/*
 * Tests the flow that offers to convert an old-format stores database. JetFolder replaces the
 * fixture's Stores.mdb with a test file in the old format and keeps its bytes. Each test queues
 * Yes or No on the message-box double and calls offerJetConversion or changes the database
 * location. It then checks the messages, the files left in the folder, and whether the windows can
 * use the result. One test swaps the worker program for a shell wrapper, and cleanup resets it
 * after every test.
 */
#include "app/ToolStoreControlMenu.h"
#include "db/StoresDatabase.h"
#include "jet/JetWorker.h"
#include "settings/SettingsFile.h"
#include "stock/ToolStock.h"
#include "suppliers/SupplierDetail.h"
#include "support/Controls.h"
#include "support/WindowFixture.h"
#include "utilities/JetConversionOffer.h"
#include "utilities/StoresDatabaseRepair.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Marrowick;
using namespace Marrowick::Testing;

namespace {

// A program folder whose stores database is the old installation's Jet file.
struct JetFolder : WindowFixture {
    // The fixture's connection to Stores.mdb is closed before the file is deleted and replaced
    // with the test copy; the close result is ignored.
    JetFolder() {
        (void)StoresDatabase::closeFile(path);
        QFile::remove(path);
        folder.copyTestData("jet/StoresJet4.mdb", "Stores.mdb");
        // The original bytes are kept so that declined or cancelled runs can be shown to leave the
        // file byte-identical.
        original = folder.read("Stores.mdb");
    }
    FakeMessageBox& messages() { return folder.doubles.messageBox; }

    // Initialised before the constructor body that uses it, and after the base fixture whose
    // folder supplies the path.
    const QString path = folder.filePath("Stores.mdb");
    QByteArray original;
};

} // namespace

class TestJetConversionFlow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after every test function, so the wrapper script set by the cancel test never leaks
    // into later tests.
    void cleanup() { Jet::setWorkerProgram(QString()); }

    // A reader that stays silent on the order lines: meanwhile the window goes on handling events, the
    // progress names the table, and Cancel stops the conversion at once, leaving no file behind.
    void cancelReachesASilentReader() {
        JetFolder f;
        // The wrapper sleeps instead of answering when its second argument is "table" and its
        // fourth is "OrderItems"; otherwise it execs the real worker with the same arguments,
        // whose path is read before the worker is replaced.
        f.folder.write("reader.sh", QStringLiteral("#!/bin/sh\n[ \"$2\" = table ] && [ \"$4\" = OrderItems ] && "
                                                   "exec sleep 30\nexec '%1' \"$@\"\n")
                                        .arg(Jet::workerProgram())
                                        .toUtf8());
        QFile::setPermissions(f.folder.filePath("reader.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Jet::setWorkerProgram(f.folder.filePath("reader.sh"));
        // Taken before the run, so any leftover temporary or partial file would show up as a
        // difference afterwards.
        const QStringList listing = QDir(f.folder.path()).entryList(QDir::Files | QDir::Hidden);

        QStringList labels;
        // Every 50 ms during the blocking conversion, this checks the top-level widgets, records
        // the label of any visible, uncancelled progress dialog, and clicks its button once the
        // label names OrderItems.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* progress = qobject_cast<QProgressDialog*>(window);
                if (!progress || !progress->isVisible() || progress->wasCanceled())
                    continue;
                labels.append(progress->labelText());
                if (progress->labelText().contains("OrderItems"))
                    QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
            }
        });
        watch.start(50);
        f.messages().setNextAnswers({MessageAnswer::Yes});
        // A cancelled conversion reports false.
        QVERIFY(!offerJetConversion(f.folder.context()));
        watch.stop();

        // The last label must name the stalled table, showing that progress kept updating and
        // Cancel was pressed while OrderItems was being read.
        QVERIFY2(!labels.isEmpty() && labels.last() == "Converting the table OrderItems",
                 qPrintable(labels.join("\n")));
        QVERIFY2(f.messages().texts().last().contains("cancelled"), qPrintable(f.messages().texts().join("\n")));
        QCOMPARE(f.folder.read("Stores.mdb"), f.original);
        QCOMPARE(QDir(f.folder.path()).entryList(QDir::Files | QDir::Hidden), listing);
    }

    void declinedConversionWritesNothing() {
        JetFolder f;
        f.messages().setNextAnswers({MessageAnswer::No});
        QVERIFY(!offerJetConversion(f.folder.context()));
        QCOMPARE(f.messages().shown.size(), 1);
        const MessageRequest& asked = f.messages().shown.first();
        QCOMPARE(asked.title, QStringLiteral("Convert Stores Database"));
        QCOMPARE(asked.buttons, MessageButtons::YesNo);
        QVERIFY2(asked.text.contains(QDir::toNativeSeparators(f.path)), qPrintable(asked.text));
        QVERIFY(asked.text.contains("old Jet (Access) format"));
        // The offer names the backup file the conversion would create, but declining must not
        // create it.
        QVERIFY(asked.text.contains(QDir::toNativeSeparators(f.folder.filePath("Stores-jet-20260314-140500.mdb"))));
        QCOMPARE(f.folder.read("Stores.mdb"), f.original);
        QVERIFY(!QFile::exists(f.folder.filePath("Stores-jet-20260314-140500.mdb")));

        // The windows say, as before, that the file cannot be used.
        f.folder.context().windows().show<ToolStock>();
        QVERIFY2(f.messages().texts().last().contains("Jet"), qPrintable(f.messages().texts().join("\n")));
        QCOMPARE(f.folder.read("Stores.mdb"), f.original);
    }

    void convertedDatabaseWorksInTheWindows() {
        JetFolder f;
        f.messages().setNextAnswers({MessageAnswer::Yes});
        QVERIFY(offerJetConversion(f.folder.context()));
        // Two messages: the offer and a report listing row counts per table; the backup must hold
        // the exact original bytes.
        QCOMPARE(f.messages().shown.size(), 2);
        const MessageRequest& report = f.messages().shown.last();
        QCOMPARE(report.title, QStringLiteral("Convert Stores Database"));
        QVERIFY2(report.text.contains("IDFormat: 6 rows\nOrderItems: 55 rows\nSupplier: 30 rows\nTools: 57 rows"),
                 qPrintable(report.text));
        QCOMPARE(f.folder.read("Stores-jet-20260314-140500.mdb"), f.original);
        f.messages().shown.clear();

        ToolStock* stock = f.folder.context().windows().show<ToolStock>();
        QCOMPARE(control<QListView>(stock, "lstStock")->model()->rowCount(), 57);
        SupplierDetail* suppliers = f.folder.context().windows().show<SupplierDetail>();
        // The list holds suppliers and their group entries, so only a lower bound of 30 is
        // checked.
        QVERIFY(control<QComboBox>(suppliers, "lstSuppliers")->count() >= 30); // suppliers and their group entries
        QVERIFY(!control<QLineEdit>(suppliers, "txtSupplierId")->text().isEmpty());
        QVERIFY2(f.messages().shown.isEmpty(), qPrintable(f.messages().texts().join("\n")));

        // Windows are closed and their deferred deletions processed, so they are actually
        // destroyed before the repair window is opened.
        f.folder.context().windows().closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ToolStoreControlMenu menu(f.folder.context());
        menu.findChild<QAction*>("mnuRepairDatabase")->trigger();
        auto* repair = f.folder.context().windows().find("StoresDatabaseRepair");
        QVERIFY(repair);
        QTest::mouseClick(control<QPushButton>(repair, "cmdActionRepair"), Qt::LeftButton);
        QCOMPARE(f.messages().texts().last(), f.path + " End of repair procedure!");
    }

    // Choosing an old-format file as the new location writes its path to StoresPos.ini, offers the
    // conversion, and converts that file in place with a backup beside it in old/, while
    // Stores.mdb keeps its original bytes.
    void changingTheLocationToAJetFileOffersTheConversion() {
        JetFolder f;
        QDir(f.folder.path()).mkdir("old");
        const QString chosen = f.folder.copyTestData("jet/StoresJet4.mdb", "old/Shop.mdb");
        f.folder.doubles.fileDialogs.setNextFileNames({chosen});
        f.messages().setNextAnswers({MessageAnswer::Yes});
        QWidget* window = f.folder.context().windows().show(QStringLiteral("SetStoresDatabasePath"));
        QTest::mouseClick(control<QPushButton>(window, "cmdChangePath"), Qt::LeftButton);
        QCOMPARE(f.folder.read("StoresPos.ini"), chosen.toUtf8() + "\r\n");
        QVERIFY2(f.messages().shown.size() >= 2, qPrintable(f.messages().texts().join("\n")));
        QCOMPARE(f.messages().shown.first().buttons, MessageButtons::YesNo);
        QVERIFY(f.messages().shown.first().text.contains(QDir::toNativeSeparators(chosen)));
        QVERIFY(!StoresDatabase::isJetFile(chosen));
        QVERIFY(QFile::exists(f.folder.filePath("old/Shop-jet-20260314-140500.mdb")));
        // The converted file must open as a normal stores database; it is closed straight after.
        QVERIFY(StoresDatabase::connection(chosen).ok());
        (void)StoresDatabase::closeFile(chosen);
        QCOMPARE(f.folder.read("Stores.mdb"), f.original); // the other location was not touched
    }
};

// QTEST_MAIN supplies main(), and the moc include is needed because the Q_OBJECT class is defined
// in this .cpp file.
QTEST_MAIN(TestJetConversionFlow)
#include "TestJetConversionFlow.moc"
