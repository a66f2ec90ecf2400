// The floor for start-up and memory: a bare Qt Widgets program that shows one empty window of
// the main window's client size and does nothing else.
//
// Diagnostic variants show where a real window's cost goes: with the argument "text" the
// window holds one label, so the font database loads as it must for any window with text;
// with "tray" it also shows a tray icon; with "timers" it starts ten 1000 ms precise timers
// that do nothing, 50 ms apart as clicks would, and then hides the window. bench_floor_linked
// is the same program linked to every Qt library the program links.

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Floor"));
    window.setFixedSize(668, 444);

    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.contains(QStringLiteral("text"))) {
        auto* label = new QLabel(QStringLiteral("Timer Title"), &window);
        label->adjustSize();
    }
    if (arguments.contains(QStringLiteral("tray"))) {
        QPixmap picture(32, 32);
        picture.fill(Qt::red);
        auto* tray = new QSystemTrayIcon(QIcon(picture), &app);
        tray->show();
    }

    if (arguments.contains(QStringLiteral("timers"))) {
        for (int i = 0; i < 10; ++i) {
            auto* timer = new QTimer(&app);
            timer->setInterval(1000);
            timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(timer, &QTimer::timeout, &app, [] {});
            QTimer::singleShot(500 + 50 * i, Qt::PreciseTimer, timer, qOverload<>(&QTimer::start));
        }
        QTimer::singleShot(1500, &window, &QWidget::hide);
    }

    window.show();
    return app.exec();
}
