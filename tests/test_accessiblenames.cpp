#include <QTest>
class TestAccessibleNames : public QObject
{
    Q_OBJECT
};
QTEST_MAIN(TestAccessibleNames)
#include "test_accessiblenames.moc"
