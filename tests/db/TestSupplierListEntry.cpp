/*
 * Checks how a supplier becomes texts of the supplier list and how an ID is got back from such a
 * text. The tests expect entriesOf to give a name entry "name | id" and, before it, a group entry
 * with the group written in front of the name, left out when the group is empty or the name
 * already starts with the group in the same letter case. supplierIdOf prefers a kept ID, even an
 * empty one, and otherwise takes what the text holds after its first bar, and sortEntries orders
 * entries the way the list shows them.
 */
#include "db/SupplierListEntry.h"

#include <QTest>

using namespace Marrowick;

class TestSupplierListEntry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void entries_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("textGivesId"); // the ID written in each text is the supplier's

        // The group entry comes first, its group written straight onto the name with no space.
        QTest::newRow("group and name") << "NC01"
                                        << "CUT"
                                        << "Northern Cutters Ltd"
                                        << QStringList{"CUTNorthern Cutters Ltd | NC01", "Northern Cutters Ltd | NC01"}
                                        << true;
        QTest::newRow("empty group") << "NC01"
                                     << ""
                                     << "Northern Cutters Ltd" << QStringList{"Northern Cutters Ltd | NC01"} << true;
        // "CUTTING Tools" already starts with "CUT", so writing the group in front would only
        // repeat it, and the name entry is the only one.
        QTest::newRow("name begins with its group") << "CT7"
                                                    << "CUT"
                                                    << "CUTTING Tools" << QStringList{"CUTTING Tools | CT7"} << true;
        QTest::newRow("name is its group") << "C"
                                           << "CUT"
                                           << "CUT" << QStringList{"CUT | C"} << true;
        // The prefix test counts letter case: "cut" does not start "CUTTING Tools", so the group
        // entry appears, written as typed.
        QTest::newRow("group in other letter case")
            << "CT7"
            << "cut"
            << "CUTTING Tools" << QStringList{"cutCUTTING Tools | CT7", "CUTTING Tools | CT7"} << true;
        // A name shorter than its group cannot start with it, so both entries are made.
        QTest::newRow("name shorter than group") << "A1"
                                                 << "ABRASIVE"
                                                 << "ABR" << QStringList{"ABRASIVEABR | A1", "ABR | A1"} << true;
        // Empty name and group still give one entry, " | X9", whose ID is found again.
        QTest::newRow("empty name and group") << "X9"
                                              << ""
                                              << "" << QStringList{" | X9"} << true;
        // Spaces round the ID survive in the text and in what is read back from it, so the ID is
        // not trimmed either way.
        QTest::newRow("spaces kept in the ID") << " X9 "
                                               << "G"
                                               << "Name" << QStringList{"GName |  X9 ", "Name |  X9 "} << true;
        // The bar in the name is the first one in the text, so the text alone gives "Gray | SG2",
        // and only the kept ID leads to SG2.
        QTest::newRow("name holding |") << "SG2"
                                        << "DRL"
                                        << "Smith | Gray" << QStringList{"DRLSmith | Gray | SG2", "Smith | Gray | SG2"}
                                        << false;
        // A bar inside the ID comes after the first bar in the text, so reading from the first bar
        // still gives "A|B".
        QTest::newRow("ID holding |") << "A|B"
                                      << ""
                                      << "Acme" << QStringList{"Acme | A|B"} << true;
    }

    void entries() {
        QFETCH(QString, id);
        QFETCH(QString, group);
        QFETCH(QString, name);
        QFETCH(QStringList, texts);
        QFETCH(bool, textGivesId);

        // Every entry carries the supplier's ID beside its text, whatever the text holds.
        const QList<SupplierListEntry> entries = SupplierEntries::entriesOf(id, group, name);
        QStringList got;
        for (const SupplierListEntry& entry : entries) {
            got << entry.text;
            QCOMPARE(entry.supplierId, id);
            // The kept ID always leads back to the supplier, whatever the text holds.
            QCOMPARE(SupplierEntries::supplierIdOf(entry.text, QVariant(entry.supplierId)), id);
            // The text alone gives the ID in every row but the one whose name holds a bar.
            QCOMPARE(SupplierEntries::supplierIdFromText(entry.text) == id, textGivesId);
        }
        QCOMPARE(got, texts);
        // hasGroupEntry must agree with entriesOf: it is true exactly when two entries were made.
        QCOMPARE(SupplierEntries::hasGroupEntry(group, name), texts.size() == 2);
    }

    void idFromText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("kept");
        QTest::addColumn<QString>("id");

        QTest::newRow("name entry") << "Northern Cutters Ltd | NC01" << QVariant() << "NC01";
        QTest::newRow("group entry") << "CUTNorthern Cutters Ltd | NC01" << QVariant() << "NC01";
        // Only the first bar separates, so everything after it, later bars included, is the ID.
        QTest::newRow("first bar counts") << "Smith | Gray | SG2" << QVariant() << "Gray | SG2";
        // A kept ID overrides whatever the text would give.
        QTest::newRow("kept ID wins") << "Smith | Gray | SG2" << QVariant(QStringLiteral("SG2")) << "SG2";
        // An empty but not null kept ID still wins, giving "" rather than "X".
        QTest::newRow("kept empty ID") << "Anything | X" << QVariant(QString()) << "";
        QTest::newRow("no bar") << "Northern Cutters" << QVariant() << "";
        // Nothing follows the only bar, so the ID is empty.
        QTest::newRow("bar at the end") << "Northern |" << QVariant() << "";
        QTest::newRow("empty") << "" << QVariant() << "";
    }

    void idFromText() {
        QFETCH(QString, text);
        QFETCH(QVariant, kept);
        QFETCH(QString, id);
        QCOMPARE(SupplierEntries::supplierIdOf(text, kept), id);
    }

    void sortedAsTheListShowsThem() {
        // Letter case counts only between otherwise equal texts; accented letters fold too.
        QList<SupplierListEntry> entries{{"beta | 2", "2"},  {"Alpha | 3", "3"},   {"émile | 4", "4"},
                                         {"alpha | 1", "1"}, {"CUTbeta | 2", "2"}, {"Alpha | 3", "0"},
                                         {"Émile | 5", "5"}, {" | 9", "9"},        {"ÉMILE | 5", "6"}};
        // Sorts the list in place.
        SupplierEntries::sortEntries(entries);
        // " | 9" leads, and "alpha | 1" comes before "Alpha | 3" by its digit; the two equal
        // "Alpha | 3" texts are ordered by their IDs, "0" first; "ÉMILE | 5" comes before "Émile |
        // 5" though its ID is 6, so letter case, capitals first, decides between otherwise equal
        // texts before the ID does.
        const QList<SupplierListEntry> expected{{" | 9", "9"},      {"alpha | 1", "1"}, {"Alpha | 3", "0"},
                                                {"Alpha | 3", "3"}, {"beta | 2", "2"},  {"CUTbeta | 2", "2"},
                                                {"émile | 4", "4"}, {"ÉMILE | 5", "6"}, {"Émile | 5", "5"}};
        QCOMPARE(entries, expected);
    }
};

QTEST_GUILESS_MAIN(TestSupplierListEntry)
#include "TestSupplierListEntry.moc"
