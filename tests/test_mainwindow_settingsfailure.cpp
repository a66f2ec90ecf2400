// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "MainWindowFixture.h"
#include "MessageBoxAnswerer.h"
#include "TestFiles.h"
#include "storage/ProgramNames.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

namespace {

// The warnings printed while a test runs, kept to be checked instead of printed.
QStringList g_warnings;

void keepWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        g_warnings << message;
}

class KeptWarnings
{
public:
    KeptWarnings() : m_previous(qInstallMessageHandler(keepWarnings)) { g_warnings.clear(); }
    ~KeptWarnings() { qInstallMessageHandler(m_previous); }
    // The warnings that name the file.
    QStringList naming(const QString& file) const { return g_warnings.filter(file); }

private:
    QtMessageHandler m_previous;
};

// Puts something that cannot be written in place of the settings file.
bool blockSettings(const QString& path, const QString& blocker)
{
    if (blocker == QLatin1String("directory"))
        return QDir().mkpath(path);
    return TestFiles::write(path, "[Settings]\nAutoReset=0\nAskFirst=0\n") &&
           QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                           QFileDevice::ReadOther);
}

} // namespace

// Options that cannot be saved are said once a run, as a failed save of the timers is: in a
// box while the window is there, on stderr when the window closes without one.
class TestMainWindowSettingsFailure : public QObject
{
    Q_OBJECT

private slots:
    void saidOnceInABox_data();
    void saidOnceInABox();
    void saidOnStderrWhenTheWindowCloses_data();
    void saidOnStderrWhenTheWindowCloses();
    void nothingSaidWhenTheyAreSaved();
};

static void blockers()
{
    QTest::addColumn<QString>("blocker");
    QTest::newRow("a directory in place of the file") << "directory";
    QTest::newRow("a read-only file") << "read-only";
}

void TestMainWindowSettingsFailure::saidOnceInABox_data()
{
    blockers();
}

void TestMainWindowSettingsFailure::saidOnceInABox()
{
    QFETCH(QString, blocker);
    MainWindowFixture w;
    QVERIFY(w.isValid());
    const QString file = w.settings().path();
    QVERIFY(blockSettings(file, blocker));
    w.start();
    KeptWarnings warnings;
    MessageBoxAnswerer answerer(QMessageBox::Ok);

    // Save Timers twice, Hide, then Close: every one saves the options, one box says it.
    auto* save = w.find<QPushButton>(Layout::Main::saveButton);
    QVERIFY(save);
    QTest::mouseClick(save, Qt::LeftButton);
    answerer.answerOpenBoxes();
    QTest::mouseClick(save, Qt::LeftButton);
    w.window().hideCommand();
    w.window().closeCommand();
    QTRY_VERIFY(w.day().hasEnded());

    QCOMPARE(answerer.boxes().size(), 1);
    const MessageBoxAnswerer::Box& box = answerer.boxes().first();
    QCOMPARE(box.title, ProgramNames::programName());
    QCOMPARE(box.icon, QMessageBox::Warning);
    QVERIFY2(box.text.contains(file), qPrintable(box.text));
    QVERIFY2(box.text.contains(w.settings().store().errorString()), qPrintable(box.text));
    QVERIFY(!w.settings().store().errorString().isEmpty());
    QVERIFY(warnings.naming(file).isEmpty());
    // The timers were saved all the same, and the blocker is left as it was.
    QVERIFY(QFile::exists(w.timersPath()));
    QCOMPARE(QFileInfo(file).isDir(), blocker == QLatin1String("directory"));
}

void TestMainWindowSettingsFailure::saidOnStderrWhenTheWindowCloses_data()
{
    blockers();
}

// A close from the window frame, or a session end, saves the options last, as the window
// goes: nobody may be there to answer a box.
void TestMainWindowSettingsFailure::saidOnStderrWhenTheWindowCloses()
{
    QFETCH(QString, blocker);
    MainWindowFixture w;
    QVERIFY(w.isValid());
    const QString file = w.settings().path();
    QVERIFY(blockSettings(file, blocker));
    w.start();
    KeptWarnings warnings;
    MessageBoxAnswerer answerer(QMessageBox::Ok);

    QVERIFY(w.day().closeWithoutAsking().isEmpty());
    QVERIFY(w.day().hasEnded());
    QVERIFY(answerer.boxes().isEmpty());
    const QStringList said = warnings.naming(file);
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.first().contains(ProgramNames::programName()), qPrintable(said.first()));
    QVERIFY2(said.first().contains(w.settings().store().errorString()), qPrintable(said.first()));
}

void TestMainWindowSettingsFailure::nothingSaidWhenTheyAreSaved()
{
    MainWindowFixture w;
    QVERIFY(w.isValid());
    w.start();
    KeptWarnings warnings;
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    w.window().saveCommand();
    w.window().close();
    QVERIFY(w.day().hasEnded());
    QVERIFY(answerer.boxes().isEmpty());
    QVERIFY(warnings.naming(w.settings().path()).isEmpty());
    QCOMPARE(w.settings().value(QStringLiteral("AutoReset")).toString(), QStringLiteral("0"));
}

QTEST_MAIN(TestMainWindowSettingsFailure)
#include "test_mainwindow_settingsfailure.moc"
