#include "TimeBox.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStaticText>

namespace {

// QLineEdit's own margins around its text, which it does not publish.
constexpr int HorizontalMargin = 2;
constexpr int VerticalMargin = 1;
// More texts than a box shows in a day start the copies over.
constexpr qsizetype MostLaidOut = 128;

// The design font has every Latin-1 character; another may come from a fallback font, whose
// line metrics QLineEdit places in its own way.
bool inDesignFont(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xff)
            return false;
    }
    return true;
}

// The texts as laid out in one font, for every box of the program.
const QStaticText& laidOut(const QString& text, const QFont& font)
{
    static QFont laidOutFont;
    static QHash<QString, QStaticText> laidOutTexts;
    if (font != laidOutFont || laidOutTexts.size() >= MostLaidOut) {
        laidOutFont = font;
        laidOutTexts.clear();
    }
    auto found = laidOutTexts.find(text);
    if (found == laidOutTexts.end()) {
        QStaticText staticText(text);
        staticText.setTextFormat(Qt::PlainText);
        found = laidOutTexts.insert(text, staticText);
    }
    return *found;
}

} // namespace

TimeBox::TimeBox(QWidget* parent) : QLineEdit(parent) {}

void TimeBox::paintEvent(QPaintEvent* event)
{
    if (hasFocus() || hasSelectedText() || hasFrame() ||
        alignment() != (Qt::AlignLeft | Qt::AlignVCenter) || echoMode() != Normal ||
        isRightToLeft() || !inDesignFont(text())) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.brush(QPalette::Base));
    const QRect contents = contentsRect().marginsRemoved(textMargins());
    const QRect lineRect =
        contents.adjusted(HorizontalMargin, VerticalMargin, -HorizontalMargin, -VerticalMargin);
    const QFontMetrics metrics = fontMetrics();
    const int top = lineRect.y() + (lineRect.height() - metrics.height() + 1) / 2;
    painter.setClipRect(contents);
    painter.setPen(colours.color(QPalette::Text));
    painter.drawStaticText(lineRect.x(), top, laidOut(text(), font()));
}
