#include <QTest>
class TestHeadingAndPath : public QObject { Q_OBJECT };
QTEST_MAIN(TestHeadingAndPath)
#include "TestHeadingAndPath.moc"
