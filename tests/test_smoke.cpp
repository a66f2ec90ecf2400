/*
 * Adds one timer to a new board, expects slot 0, and prints the current moment through the three
 * locale text functions.
 */
#include "board/TimerBoard.h"
#include "board/LocaleTexts.h"
#include <QTest>
class TestSmoke : public QObject
{
    Q_OBJECT
private slots:
    void add() { TimerBoard b; QCOMPARE(b.addTimer("x"), 0); qDebug() << timeOfDayText(QDateTime::currentDateTime()) << shortDateText(QDateTime::currentDateTime()) << longDateText(QDateTime::currentDateTime()); }
};
QTEST_GUILESS_MAIN(TestSmoke)
#include "test_smoke.moc"
