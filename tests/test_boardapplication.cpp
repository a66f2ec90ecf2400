// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "support/Waits.h"
#include "windows/BoardApplication.h"
#include "windows/WrappingTextBox.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

// The board's application delivers a QTimer's expiries on a shorter way than QApplication's:
// they must still reach the timer and every event filter on the way, and the events of
// widgets (their own timers among them) must still take QApplication's way, without which a
// widget hears nothing.
class TestBoardApplication : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void timerExpiriesPassTheFilters_data();
    void timerExpiriesPassTheFilters();
    void widgetsHearTheirEvents();

private:
    // As in the program: a title box exists, and with it Qt's gesture manager.
    std::unique_ptr<WrappingTextBox> m_titleBox;
};

namespace {

// Counts the timer events to one object it sees, and eats them when told to.
class TimerEventFilter : public QObject
{
public:
    TimerEventFilter(const QObject* watched, bool eats) : m_watched(watched), m_eats(eats) {}

    int seen = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (object != m_watched || event->type() != QEvent::Timer)
            return false;
        ++seen;
        return m_eats;
    }

private:
    const QObject* m_watched;
    bool m_eats;
};

class TimedWidget : public QWidget
{
public:
    int expiries = 0;

protected:
    void timerEvent(QTimerEvent*) override { ++expiries; }
};

} // namespace

void TestBoardApplication::initTestCase()
{
    m_titleBox = std::make_unique<WrappingTextBox>(nullptr);
    const QObjectList children = QCoreApplication::instance()->children();
    QVERIFY(std::any_of(children.begin(), children.end(), [](const QObject* child) {
        return qstrcmp(child->metaObject()->className(), "QGestureManager") == 0;
    }));
}

void TestBoardApplication::timerExpiriesPassTheFilters_data()
{
    QTest::addColumn<bool>("onApplication");
    QTest::addColumn<bool>("eats");

    QTest::newRow("an application filter watching") << true << false;
    QTest::newRow("an application filter eating them") << true << true;
    QTest::newRow("the timer's own filter watching") << false << false;
    QTest::newRow("the timer's own filter eating them") << false << true;
}

void TestBoardApplication::timerExpiriesPassTheFilters()
{
    QFETCH(bool, onApplication);
    QFETCH(bool, eats);

    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QSignalSpy timeouts(&timer, &QTimer::timeout);
    TimerEventFilter filter(&timer, eats);
    QObject* filtered = onApplication ? static_cast<QObject*>(QCoreApplication::instance())
                                      : static_cast<QObject*>(&timer);
    filtered->installEventFilter(&filter);
    timer.start(5);
    QTRY_VERIFY_WITH_TIMEOUT(filter.seen >= 3, Waits::OutcomeMs);
    timer.stop();
    filtered->removeEventFilter(&filter);
    // The spy counts before the next expiry could be filtered: each seen was a timeout or not.
    QCOMPARE(timeouts.count(), eats ? 0 : filter.seen);
}

void TestBoardApplication::widgetsHearTheirEvents()
{
    QTest::keyClicks(m_titleBox.get(), QStringLiteral("Report"));
    QCOMPARE(m_titleBox->toPlainText(), QStringLiteral("Report"));

    TimedWidget widget;
    const int id = widget.startTimer(5, Qt::PreciseTimer);
    QTRY_VERIFY_WITH_TIMEOUT(widget.expiries >= 3, Waits::OutcomeMs);
    widget.killTimer(id);
}

int main(int argc, char* argv[])
{
    BoardApplication app(argc, argv);
    TestBoardApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_boardapplication.moc"
