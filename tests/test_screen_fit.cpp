// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "MainWindowFixture.h"
#include "TimersLines.h"
#include "Waits.h"

#include <QApplication>
#include <QFrame>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTextStream>

#include <cstdio>

// The main window on screens of several sizes at several scale factors: it lies inside the
// screen's available area and every control lies inside it, also where the design is larger
// than the screen. Each case runs a copy of this program as the window's process, on an Xvfb
// screen of the case's size of its own and with the case's QT_SCALE_FACTOR, and reads what it
// measured.
class TestScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void windowFitsScreen_data();
    void windowFitsScreen();
};

namespace {

const char* const MeasureOption = "--measure";

QRect rectFrom(const QStringList& fields)
{
    return {fields.value(0).toInt(), fields.value(1).toInt(), fields.value(2).toInt(),
            fields.value(3).toInt()};
}

void print(QTextStream& out, const QString& what, const QRect& r)
{
    out << what << ' ' << r.x() << ' ' << r.y() << ' ' << r.width() << ' ' << r.height() << '\n';
}

// The window's process: the board with ten timers, then one line per measure; a screenshot of
// the screen when a path is given.
int measure(int argc, char* argv[])
{
    QApplication app(argc, argv);
    MainWindowFixture fixture;
    if (!fixture.isValid())
        return 2;
    QStringList lines;
    for (int i = 0; i < 10; ++i)
        lines << TimersLines::timerLine(QStringLiteral("Timer %1").arg(i + 1));
    if (!fixture.writeTimers(TimersLines::tenLines(lines)))
        return 2;
    MainWindow& window = fixture.start();
    if (!QTest::qWaitForWindowExposed(&window))
        return 3;
    QTest::qWait(200); // the X server's answer to the window's place
    QTextStream out(stdout);
    print(out, QStringLiteral("available"), window.screen()->availableGeometry());
    print(out, QStringLiteral("window"), window.frameGeometry());
    print(out, QStringLiteral("client"), QRect(window.mapToGlobal(QPoint()), window.size()));
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        if (!control->isVisible() || control->objectName().isEmpty() ||
            control->objectName().startsWith(QLatin1String("qt_")))
            continue;
        // The lines under the headings run past the window's edge by design: not controls.
        if (const auto* line = qobject_cast<const QFrame*>(control);
            line && line->frameShape() == QFrame::HLine)
            continue;
        print(out, QStringLiteral("control ") + control->objectName(),
              QRect(control->mapToGlobal(QPoint()), control->size()));
    }
    out.flush();
    if (argc > 2)
        window.screen()->grabWindow(0).save(QString::fromLocal8Bit(argv[2]));
    return 0;
}

} // namespace

void TestScreenFit::windowFitsScreen_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("scale");
    QTest::addColumn<bool>("screenshot");
    QTest::newRow("1280x800 at scale 1") << "1280x800"
                                         << "1" << false;
    QTest::newRow("1280x800 at scale 1.5") << "1280x800"
                                           << "1.5" << false;
    QTest::newRow("1280x800 at scale 2") << "1280x800"
                                         << "2" << true;
    QTest::newRow("1024x768 at scale 2") << "1024x768"
                                         << "2" << false;
}

void TestScreenFit::windowFitsScreen()
{
    QFETCH(QString, screen);
    QFETCH(QString, scale);
    QFETCH(bool, screenshot);

    // 1. A screen of this size of the test's own; Xvfb says its number on the standard output.
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), screen + QStringLiteral("x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp")});
    if (!xvfb.waitForStarted(Waits::OutcomeMs))
        QSKIP("Xvfb is not installed (scripts/install-deps.sh build installs it)");
    QTRY_VERIFY_WITH_TIMEOUT(xvfb.canReadLine(), Waits::OutcomeMs);
    const QString display = u':' + QString::fromLatin1(xvfb.readLine()).trimmed();

    // 2. The window measured there, at the scale factor of the case.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    const QString shot = QCoreApplication::applicationDirPath() +
                         QStringLiteral("/screen-fit-%1-at-%2.png").arg(screen, scale);
    QStringList arguments{QLatin1String(MeasureOption)};
    if (screenshot)
        arguments << shot;
    QProcess window;
    window.setProcessEnvironment(environment);
    window.start(QCoreApplication::applicationFilePath(), arguments);
    QVERIFY(window.waitForFinished(30000));
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    QCOMPARE(window.exitCode(), 0);

    // 3. The window inside the screen, every control inside the window.
    QRect available;
    QRect frame;
    QRect client;
    QStringList outside;
    QStringList measured;
    const QStringList lines = QString::fromLocal8Bit(window.readAllStandardOutput()).split(u'\n');
    for (const QString& line : lines) {
        QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
        if (fields.isEmpty())
            continue;
        const QString what = fields.takeFirst();
        if (what == QLatin1String("available")) {
            available = rectFrom(fields);
        } else if (what == QLatin1String("window")) {
            frame = rectFrom(fields);
        } else if (what == QLatin1String("client")) {
            client = rectFrom(fields);
        } else if (what == QLatin1String("control")) {
            const QString name = fields.takeFirst();
            measured << name;
            if (!client.contains(rectFrom(fields)))
                outside << name;
        }
    }
    QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("the window at %1,%2 %3x%4")
                                                       .arg(frame.x())
                                                       .arg(frame.y())
                                                       .arg(frame.width())
                                                       .arg(frame.height())));
    // The corners of the window: the title entry, the last row, the command bar.
    for (const char* name : {"titleBox", "noteButton_9", "autoResetBox", "closeButton"})
        QVERIFY2(measured.contains(QLatin1String(name)), name);
    QCOMPARE(outside, QStringList());
    if (screenshot)
        qInfo("The screen is in %s", qPrintable(shot));
}

int main(int argc, char* argv[])
{
    if (argc >= 2 && qstrcmp(argv[1], MeasureOption) == 0)
        return measure(argc, argv);
    QCoreApplication app(argc, argv);
    TestScreenFit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_screen_fit.moc"
