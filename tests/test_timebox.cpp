// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "windows/Controls.h"
#include "windows/TimeBox.h"

#include <QImage>
#include <QLineEdit>
#include <QTest>

// A row's time box paints its text itself while the user is not in it: it must look exactly
// as the line edit it is.
class TestTimeBox : public QObject
{
    Q_OBJECT

private slots:
    void looksLikeALineEdit_data();
    void looksLikeALineEdit();
    void everyTickTextLooksLikeALineEdit();
};

namespace {

// As a row sets up its boxes: no frame, no margins, the button face behind the text.
template <class Box> QImage paintedBox(const QString& text, bool enabled)
{
    QWidget window;
    Controls::useDesignFont(&window);
    auto* box = new Box(&window);
    box->setGeometry(0, 0, 25, 13);
    box->setFrame(false);
    box->setTextMargins(0, 0, 0, 0);
    box->setAutoFillBackground(true);
    box->setBackgroundRole(QPalette::Button);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    box->setPalette(palette);
    box->setText(text);
    box->setCursorPosition(0);
    box->setEnabled(enabled);
    window.resize(40, 20);
    return box->grab().toImage();
}

} // namespace

void TestTimeBox::looksLikeALineEdit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("one digit") << "7" << true;
    QTest::newRow("two digits") << "59" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("time of day wider than the box") << "12:34:56" << true;
    QTest::newRow("non-ASCII digits") << "۱۲" << true;
    QTest::newRow("disabled") << "05" << false;
}

void TestTimeBox::looksLikeALineEdit()
{
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    const QImage lineEdit = paintedBox<QLineEdit>(text, enabled);
    const QImage timeBox = paintedBox<TimeBox>(text, enabled);
    QCOMPARE(timeBox.size(), lineEdit.size());
    if (timeBox != lineEdit) {
        lineEdit.save(QStringLiteral("lineedit.png"));
        timeBox.save(QStringLiteral("timebox.png"));
    }
    QVERIFY(timeBox == lineEdit);
}

// Every text a tick writes, pairs of digits and their kerning included ("11" is kerned in the
// design font): a box laid out in another way than QLineEdit's shows up here.
void TestTimeBox::everyTickTextLooksLikeALineEdit()
{
    for (int n = 0; n < 60; ++n) {
        const QString plain = QString::number(n);
        for (const QString& text : {plain, plain.rightJustified(2, u'0')}) {
            const QImage timeBox = paintedBox<TimeBox>(text, true);
            if (timeBox != paintedBox<QLineEdit>(text, true))
                QFAIL(qPrintable(QStringLiteral("\"%1\" paints differently").arg(text)));
        }
    }
}

QTEST_MAIN(TestTimeBox)
#include "test_timebox.moc"
