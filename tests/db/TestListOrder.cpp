#include "db/ListOrder.h"
#include "db/TextList.h"

#include <QTest>

#include <algorithm>
#include <random>

using namespace Marrowick;

class TestListOrder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sortsWithoutLetterCase_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("lower case among upper case")
            << QStringList{"ZTOOL", "atool", "Btool"} << QStringList{"atool", "Btool", "ZTOOL"};
        QTest::newRow("only letter case differs")
            << QStringList{"drill 1", "DRILL 1", "Drill 1"} << QStringList{"DRILL 1", "Drill 1", "drill 1"};
        QTest::newRow("shorter first, trailing space counts")
            << QStringList{"TAP M6 ", "tap m6", "TAP"} << QStringList{"TAP", "tap m6", "TAP M6 "};
        QTest::newRow("spaces and digits before letters")
            << QStringList{"a", "1", " b", ""} << QStringList{"", " b", "1", "a"};
        // Letters fold to lower case, so the signs between the upper and the lower case letters stand
        // before every letter, whichever its case.
        QTest::newRow("signs between the cases")
            << QStringList{"B", "_x", "a", "[y"} << QStringList{"[y", "_x", "a", "B"};
        QTest::newRow("accented letters fold too") << QStringList{"émile", "Zeta", "ÉMILE", "emile", "Émile"}
                                                   << QStringList{"emile", "Zeta", "ÉMILE", "Émile", "émile"};
        QTest::newRow("tool IDs") << QStringList{"TAP M6 HSS", "drill 10.00", "DRILL 06.00 HSS", "Drill 12.50"}
                                  << QStringList{"DRILL 06.00 HSS", "drill 10.00", "Drill 12.50", "TAP M6 HSS"};
    }
    void sortsWithoutLetterCase() {
        QFETCH(QStringList, texts);
        QFETCH(QStringList, expected);
        QStringList sorted = texts;
        ListOrder::sort(sorted);
        QCOMPARE(sorted, expected);
        // The comparison of two texts, which places a single new entry, agrees with the sort.
        for (qsizetype i = 0; i + 1 < expected.size(); ++i) {
            QVERIFY2(ListOrder::compare(expected.at(i), expected.at(i + 1)) < 0, qPrintable(expected.at(i)));
            QVERIFY(ListOrder::compare(expected.at(i + 1), expected.at(i)) > 0);
            QVERIFY(!ListOrder::before(expected.at(i + 1), expected.at(i)));
        }
        for (const QString& text : expected)
            QCOMPARE(ListOrder::compare(text, text), 0);
    }

    void equalTextsGoByTheTieBreakThenByPosition() {
        const QStringList texts{"b", "A", "b", "a", "b"};
        const QList<int> ids{3, 9, 1, 9, 1};
        const std::vector<qsizetype> byId = ListOrder::sortedPositions(
            texts.size(), [&](qsizetype position) -> const QString& { return texts.at(position); },
            [&](qsizetype a, qsizetype b) { return ids.at(a) < ids.at(b); });
        QCOMPARE(byId, (std::vector<qsizetype>{1, 3, 2, 4, 0}));
        const std::vector<qsizetype> byPosition = ListOrder::sortedPositions(
            texts.size(), [&](qsizetype position) -> const QString& { return texts.at(position); });
        QCOMPARE(byPosition, (std::vector<qsizetype>{1, 3, 0, 2, 4}));
    }

    void sortAgreesWithCompareOnManyTexts() {
        // Mixed case, accents and signs, shuffled: the fast sort and the pairwise rule give one order.
        QStringList texts;
        const QStringList parts{"a", "A", "z", "Z", "_", " ", "é", "É", "1", "ß", "ẞ", "[", "ǅ", "ǆ", "Ǆ"};
        std::mt19937 random(16);
        for (int i = 0; i < 2000; ++i) {
            QString text;
            for (int length = int(random() % 5); length > 0; --length)
                text += parts.at(qsizetype(random() % parts.size()));
            texts.append(text);
        }
        QStringList sorted = texts;
        ListOrder::sort(sorted);
        QStringList expected = texts;
        std::stable_sort(expected.begin(), expected.end(), ListOrder::before);
        QCOMPARE(sorted, expected);
    }

    void textsHeldAsUtf8GoInTheSameOrder() {
        // The UTF-8 comparison, the UTF-8 sort and the compact list's sort give the order of the texts
        // themselves, whether the list comes shuffled or in the order of a case-blind index (ASCII letters
        // folded, bytes compared), which is nearly in list order but for case twins and letters beyond ASCII.
        const QStringList texts = mixedTexts(3000, 23);
        for (qsizetype i = 0; i + 1 < texts.size(); ++i) {
            const QByteArray a = texts.at(i).toUtf8();
            const QByteArray b = texts.at(i + 1).toUtf8();
            const int expected = ListOrder::compare(texts.at(i), texts.at(i + 1));
            const int got = ListOrder::compareUtf8(std::string_view(a.constData(), size_t(a.size())),
                                                   std::string_view(b.constData(), size_t(b.size())));
            QVERIFY2((got < 0) == (expected < 0) && (got > 0) == (expected > 0),
                     qPrintable(QString(texts.at(i) + QStringLiteral(" / ") + texts.at(i + 1))));
        }
        QStringList expected = texts;
        std::stable_sort(expected.begin(), expected.end(), ListOrder::before);

        QStringList asIndexed = texts;
        std::stable_sort(asIndexed.begin(), asIndexed.end(), [](const QString& a, const QString& b) {
            return asciiFolded(a) < asciiFolded(b);
        });
        for (const QStringList& given : {texts, asIndexed}) {
            TextList list(given);
            list.sort();
            QCOMPARE(list.texts(), expected);
            QVERIFY(list.isSorted());
        }
        // A list that is in order already stays as it is.
        TextList sorted(expected);
        QVERIFY(sorted.isSorted());
        sorted.sort();
        QCOMPARE(sorted.texts(), expected);
    }

    void compactListTakesAndGivesUpEntriesInPlace() {
        TextList list(QStringList{"DRILL 1", "drill 1", "TAP", "Émile"});
        QVERIFY(list.isSorted());
        QCOMPARE(list.insertionRow(QStringLiteral("Drill 1")), 1); // after DRILL 1, before drill 1
        QCOMPARE(list.insertionRow(QStringLiteral("DRILL 1")), 1); // after the same text
        QCOMPARE(list.insertionRow(QStringLiteral("émile")), 4);
        QCOMPARE(list.insertionRow(QString()), 0);
        QCOMPARE(list.insertionRow(QStringLiteral("zz")), 3); // "é" folds beyond every ASCII letter
        list.insert(1, QStringLiteral("Drill 1"));
        list.insert(4, QStringLiteral("zz"));
        list.insert(0, QString());
        QCOMPARE(list.texts(), (QStringList{"", "DRILL 1", "Drill 1", "drill 1", "TAP", "zz", "Émile"}));
        QVERIFY(list.isSorted());
        QCOMPARE(list.indexOf(QStringLiteral("drill 1")), 3);
        QCOMPARE(list.indexOf(QStringLiteral("DRILL 1 ")), -1);
        list.remove(3);
        list.remove(0);
        list.remove(3);
        QCOMPARE(list.texts(), (QStringList{"DRILL 1", "Drill 1", "TAP", "Émile"}));
        QCOMPARE(list.text(3), QStringLiteral("Émile"));
    }

private:
    // Texts of mixed case, accents, signs and letters beyond the first plane, in random order.
    static QStringList mixedTexts(int count, unsigned seed) {
        const QStringList parts{"a", "A", "z", "Z", "_", " ", "é", "É", "1", "ß", "ẞ", "[", "ǅ",
                                "ǆ", "Ǆ", "\u212A", "k", "\U0001F600", "\uFF21", "DRILL 06.00 ", "drill 06.00"};
        QStringList texts;
        std::mt19937 random(seed);
        for (int i = 0; i < count; ++i) {
            QString text;
            for (int length = int(random() % 6); length > 0; --length)
                text += parts.at(qsizetype(random() % parts.size()));
            texts.append(text);
        }
        return texts;
    }
    // A text as a case-blind index of the engine orders it: ASCII letters folded, bytes compared.
    static QByteArray asciiFolded(const QString& text) {
        QByteArray bytes = text.toUtf8();
        for (char& c : bytes)
            c = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
        return bytes;
    }
};

QTEST_GUILESS_MAIN(TestListOrder)
#include "TestListOrder.moc"
