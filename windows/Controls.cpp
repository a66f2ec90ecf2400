// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "Controls.h"

#include "LineEditAccessible.h"
#include "storage/ProgramNames.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

namespace {

// Qt's accessibility, which the platform switches on and off while the program runs (Orca
// started or quit), and says so to its observers.
struct ScreenReaderWatch : QAccessible::ActivationObserver
{
    ScreenReaderWatch() { QAccessible::installActivationObserver(this); }
    ~ScreenReaderWatch() override { QAccessible::removeActivationObserver(this); }
    void accessibilityActiveChanged(bool active) override { on = active; }
    bool on = false;
} screenReaderWatch;

// Whether a window-modal box holds window: its own window and those that one is kept with.
bool holds(const QWindow* box, const QWindow* window)
{
    for (const QWindow* held = box->transientParent(); held; held = held->transientParent()) {
        if (held == window)
            return true;
    }
    return false;
}

const char* const WindowRoleProperty = "tallywickWindowRole";
const char* const NamedComboBoxProperty = "tallywickNamedComboBox";

// A combo box as Qt's own interface shows it (its list as its one child, the action that
// opens the list, its text as its value), but named by its accessible name.
class NamedComboBox : public QAccessibleWidget
{
public:
    explicit NamedComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    // The cast holds because the constructor accepts nothing but a QComboBox.
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }

    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child->object() == box()->view() ? 0 : -1;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box()->currentText();
        // The name comes from here too, and so from the accessible name instead of the current
        // text.
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = box()->view()->isVisible();
        s.collapsed = !s.expanded;
        return s;
    }
    QStringList actionNames() const override
    {
        // The action that opens the list comes first; doAction handles it itself and passes the
        // others to the base class.
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        if (action == showMenuAction())
            box()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* ownInterface(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (auto* box = qobject_cast<QComboBox*>(widget);
        box && box->property(NamedComboBoxProperty).toBool() && !box->isEditable())
        return new NamedComboBox(box);
    if (auto* edit = qobject_cast<QLineEdit*>(widget);
        edit && LineEditAccessible::readsItself(edit))
        return new LineEditAccessible(edit);
    if (!widget->isWindow())
        return nullptr;
    const QVariant role = widget->property(WindowRoleProperty);
    if (!role.isValid())
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Role(role.toInt()));
}

void installOwnInterfaces()
{
    // The static's initializer runs once, so repeated calls do not add the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(ownInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

namespace Controls {

QPushButton* button(QWidget* parent, const Layout::Control& control, const QString& caption,
                    const QString& name)
{
    auto* button = create<QPushButton>(parent, control, name);
    button->setText(caption);
    button->setAccessibleName(caption);
    // In a dialog, push buttons are auto-default unless told otherwise, and Enter could press the
    // one with the focus.
    button->setAutoDefault(false);
    return button;
}

QPushButton* button(QWidget* parent, const Layout::Control& control, const QString& caption)
{
    return button(parent, control, caption, QLatin1String(control.name));
}

QLabel* label(QWidget* parent, const Layout::Control& control, const QString& caption)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(control.name));
    // Only the corner of the layout's place is used; the caption decides the size.
    label->move(control.place.pixels().topLeft());
    label->adjustSize();
    return label;
}

bool screenReaderOn()
{
    return screenReaderWatch.on || QAccessible::isActive();
}

QString spokenTitle(const QString& title)
{
    constexpr int SpokenLength = 60;
    // The cut comes before the whitespace is collapsed, so the name has at most 60 characters plus
    // the ellipsis. "Report\nDraft" becomes "Report Draft".
    QString name = title.left(SpokenLength).simplified();
    if (title.size() > SpokenLength)
        name += u'\u2026';
    return name;
}

void useDesignFont(QWidget* window)
{
    QFont font = window->font();
    font.setFamilies({QStringLiteral("Liberation Sans"), font.family()});
    // At a scale of 1.5 the size is 16.5, rounded to 17 pixels; very small scales stop at 6.
    font.setPixelSize(qMax(6, qRound(11 * Twips::scale())));
    window->setFont(font);
}

void setWindowRole(QWidget* window, QAccessible::Role role)
{
    installOwnInterfaces();
    window->setProperty(WindowRoleProperty, int(role));
}

void nameComboBoxByItsName(QComboBox* box)
{
    installOwnInterfaces();
    box->setProperty(NamedComboBoxProperty, true);
}

QMessageBox* openMessage(QWidget* window, QMessageBox::Icon icon, const QString& text,
                         const QString& informativeText)
{
    auto* box = new QMessageBox(icon, ProgramNames::programName(), text, QMessageBox::Ok, window);
    box->setInformativeText(informativeText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    // Qt passes no key to the windows the box holds (its own and those that window is kept
    // with), and where no window manager hands the keyboard on to the box, a click on one of
    // them leaves it there: the box takes it back, as Qt does for a box of the whole program.
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, box, [box](QWindow* focused) {
        if (focused && box->isVisible() && holds(box->windowHandle(), focused))
            box->activateWindow();
    });
    return box;
}

} // namespace Controls
