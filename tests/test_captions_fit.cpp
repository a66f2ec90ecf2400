// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "MainWindowFixture.h"
#include "Screenshots.h"
#include "windows/Translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <memory>

// Every caption of every window fits the place the layout gives it, in English and in
// German, at the scale the test runs under (ctest runs it at 100 % and at 150 %): a
// button's or option's text within the part of the control its style draws text in, a
// label whole and clear of its neighbours.
class TestCaptionsFit : public QObject
{
    Q_OBJECT

private slots:
    void captionsFit_data();
    void captionsFit();
};

namespace {

QString withoutMnemonic(QString text)
{
    return text.remove(u'&');
}

// The room for a button's or a check box's text: the contents rectangle of its style.
QRect textRoom(const QAbstractButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.rect = button->rect();
    option.text = button->text();
    if (qobject_cast<const QCheckBox*>(button))
        return button->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, button);
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
}

bool isLine(const QWidget* widget)
{
    const auto* frame = qobject_cast<const QFrame*>(widget);
    return frame && frame->frameShape() == QFrame::HLine;
}

// What does not fit in the window, one line per caption; empty when all fit.
QStringList misfits(const QWidget* window)
{
    QStringList found;
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(window) || widget->objectName().isEmpty())
            continue;
        const QFontMetrics metrics(widget->font());
        const QString name = widget->objectName();
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            const QString text = withoutMnemonic(button->text());
            const QRect room = textRoom(button);
            const int width = metrics.horizontalAdvance(text);
            if (width > room.width() || metrics.height() > room.height()) {
                found << QStringLiteral("%1 \"%2\": %3x%4 in %5x%6")
                             .arg(name, text)
                             .arg(width)
                             .arg(metrics.height())
                             .arg(room.width())
                             .arg(room.height());
            }
            continue;
        }
        const auto* label = qobject_cast<const QLabel*>(widget);
        if (!label || label->text().isEmpty())
            continue;
        const QRect place = label->geometry();
        if (place.width() < label->sizeHint().width() ||
            place.height() < label->sizeHint().height())
            found << QStringLiteral("%1 \"%2\" is cut").arg(name, label->text());
        if (!label->parentWidget()->rect().contains(place))
            found << QStringLiteral("%1 \"%2\" leaves its window").arg(name, label->text());
        for (const QObject* object : label->parentWidget()->children()) {
            const auto* sibling = qobject_cast<const QWidget*>(object);
            if (!sibling || sibling == label || !sibling->isVisibleTo(window) || isLine(sibling))
                continue;
            if (sibling->geometry().intersects(place)) {
                found << QStringLiteral("%1 \"%2\" runs into %3")
                             .arg(name, label->text(), sibling->objectName());
            }
        }
    }
    return found;
}

QWidget* topLevel(const QString& name)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name && widget->isVisible())
            return widget;
    }
    return nullptr;
}

} // namespace

void TestCaptionsFit::captionsFit_data()
{
    QTest::addColumn<QStringList>("uiLanguages");
    QTest::addColumn<QString>("window");

    for (const char* window : {"mainWindow", "notesWindow", "saveAsWindow"}) {
        QTest::addRow("English %s", window) << QStringList{QStringLiteral("en-US")} << window;
        QTest::addRow("German %s", window) << QStringList{QStringLiteral("de-DE")} << window;
    }
}

void TestCaptionsFit::captionsFit()
{
    QFETCH(QStringList, uiLanguages);
    QFETCH(QString, window);

    const Translations translations(uiLanguages);
    MainWindowFixture w;
    QVERIFY(w.isValid());
    w.setTime(QTime(23, 58, 59));
    MainWindow& main = w.start();
    // Both status words and both run captions, and the widest digits in the time boxes.
    main.board().addTimer(QStringLiteral("Report"));
    main.board().addTimer(QStringLiteral("Review"));
    main.board().toggleRun(0);
    main.board().toggleRun(1);
    main.board().toggleRun(1);
    if (window == QLatin1String("notesWindow"))
        QTest::mouseClick(w.row(0).note, Qt::LeftButton);
    if (window == QLatin1String("saveAsWindow"))
        QTest::mouseClick(w.find<QPushButton>(Layout::Main::saveAsButton), Qt::LeftButton);
    QWidget* shown = window == QLatin1String("mainWindow") ? &main : topLevel(window);
    QVERIFY(shown);

    Screenshots::save(shown->grab(), Screenshots::currentName() + QStringLiteral(" at ") +
                                         QString::number(shown->devicePixelRatioF()));
    const QStringList found = misfits(shown);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("; "))));
    if (shown != &main)
        shown->close();
}

QTEST_MAIN(TestCaptionsFit)
#include "test_captions_fit.moc"
