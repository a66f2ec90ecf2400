// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

// The main window as every test builds it: on a data directory and settings of the test's
// own, with a clock that moves only when the test says. Also the controls of one of its
// rows, found by their names.

#include "IsolatedSettings.h"
#include "TimersLines.h"
#include "day/WorkingDay.h"
#include "windows/Layout.h"
#include "windows/MainWindow.h"

#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

inline QString rowName(const QString& name, int slot)
{
    return name + u'_' + QString::number(slot);
}

struct Row
{
    Row(QWidget* window, int slot)
        : panel(window->findChild<QWidget*>(rowName(QStringLiteral("timerRow"), slot))),
          title(find<QPlainTextEdit>(window, Layout::Row::titleBox, slot)),
          hours(find<QLineEdit>(window, Layout::Row::hoursBox, slot)),
          minutes(find<QLineEdit>(window, Layout::Row::minutesBox, slot)),
          seconds(find<QLineEdit>(window, Layout::Row::secondsBox, slot)),
          startTime(find<QLineEdit>(window, Layout::Row::startTimeBox, slot)),
          stopTime(find<QLineEdit>(window, Layout::Row::stopTimeBox, slot)),
          status(find<QLabel>(window, Layout::Row::statusLabel, slot)),
          date(find<QLabel>(window, Layout::Row::dateLabel, slot)),
          run(find<QPushButton>(window, Layout::Row::startStopButton, slot)),
          reset(find<QPushButton>(window, Layout::Row::resetButton, slot)),
          remove(find<QPushButton>(window, Layout::Row::deleteButton, slot)),
          note(find<QPushButton>(window, Layout::Row::noteButton, slot))
    {
    }

    template <class T> static T* find(QWidget* window, const Layout::Control& control, int slot)
    {
        return window->findChild<T*>(rowName(QString::fromLatin1(control.name), slot));
    }

    bool complete() const
    {
        return panel && title && hours && minutes && seconds && startTime && stopTime && status &&
               date && run && reset && remove && note;
    }

    QWidget* panel;
    QPlainTextEdit* title;
    QLineEdit* hours;
    QLineEdit* minutes;
    QLineEdit* seconds;
    QLineEdit* startTime;
    QLineEdit* stopTime;
    QLabel* status;
    QLabel* date;
    QPushButton* run;
    QPushButton* reset;
    QPushButton* remove;
    QPushButton* note;
};

class MainWindowFixture
{
public:
    // The data directory is a temporary one of its own unless the test brings one (a
    // small disk, say) that outlives the fixture.
    MainWindowFixture() = default;
    explicit MainWindowFixture(const QString& dataDir) : m_givenDir(dataDir) {}

    bool isValid() const { return m_dataDir.isValid() && m_settings.isValid(); }
    QString dir() const { return m_givenDir.isEmpty() ? m_dataDir.path() : m_givenDir; }
    QString timersPath() const { return QDir(dir()).filePath(QStringLiteral("Tallywick.txt")); }
    QString notePath(int slot) const
    {
        return QDir(dir()).filePath(QString::number(slot) + QStringLiteral(".txt"));
    }
    IsolatedSettings& settings() { return m_settings; }

    // Writes the timers file the next start reads, each line ended by CR LF.
    bool writeTimers(const QStringList& lines) const
    {
        return TestFiles::write(timersPath(), TimersLines::withLineEnds(lines));
    }

    void setTime(const QTime& time) { m_now = QDateTime(QDate(2011, 3, 14), time); }
    QDateTime now() const { return m_now; }

    // Starts a main window, replacing one started before, as the program starts at login.
    MainWindow& start()
    {
        m_window.reset();
        m_day.reset();
        m_day = std::make_unique<WorkingDay>(dir(), m_settings.store());
        m_day->board().setClock([this] { return m_now; });
        m_window = std::make_unique<MainWindow>(*m_day);
        m_window->startUp();
        return *m_window;
    }
    MainWindow& window() const { return *m_window; }
    WorkingDay& day() const { return *m_day; }
    void destroyWindow() { m_window.reset(); }

    Row row(int slot) const { return Row(m_window.get(), slot); }
    QTimer* tickTimer(int slot) const
    {
        return m_day->board().findChild<QTimer*>(rowName(QStringLiteral("tickTimer"), slot));
    }
    template <class T> T* find(const QString& name) const { return m_window->findChild<T*>(name); }
    template <class T> T* find(const Layout::Control& control) const
    {
        return find<T>(QString::fromLatin1(control.name));
    }

    // Types the title into the title box and presses Add Timer.
    void addByButton(const QString& title)
    {
        QTest::keyClicks(find<QLineEdit>(Layout::Main::titleBox), title);
        QTest::mouseClick(find<QPushButton>(Layout::Main::addTimerButton), Qt::LeftButton);
    }

private:
    QTemporaryDir m_dataDir;
    QString m_givenDir;
    IsolatedSettings m_settings;
    QDateTime m_now = QDateTime(QDate(2011, 3, 14), QTime(9, 0, 0));
    // Declared after the directories and settings, so the day and its window go before
    // they do, the window first.
    std::unique_ptr<WorkingDay> m_day;
    std::unique_ptr<MainWindow> m_window;
};
