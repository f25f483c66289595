/*
 * Shows one member of the links panel. A link label opens its address through
 * LinkPages::openableAddress on a press, or on Return, Enter or Space while it has Tab focus.
 * paintEvent draws the focus mark around the caption.
 */
#include "links/LinkLabel.h"

#include "links/LinkPages.h"
#include "platform/Browser.h"

#include "controls/KeyboardStop.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

LinkLabel::LinkLabel(int index, QWidget* parent) : QLabel(parent), m_index(index)
{
    setTextFormat(Qt::PlainText);
    setObjectName(QStringLiteral("AbbreviationsTEXT"));
    setProperty("controlIndex", index);
    setFocusPolicy(Qt::NoFocus);
}

void LinkLabel::setLinkText(const QString& text)
{
    m_text = text;
    // One line high: the caption is what shows.
    setText(m_index == 0 ? text : text.section(QLatin1Char('\r'), 0, 0));
    if (holdsLink())
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    // Reached by Tab only: a click opens the link and leaves the keyboard where it was.
    setFocusPolicy(holdsLink() ? Qt::TabFocus : Qt::NoFocus);
    update();
}

void LinkLabel::setHelpTag(const QString& tooltip)
{
    m_helpTag = tooltip;
    setToolTip(plainToolTip(tooltip));
}

QString LinkLabel::plainToolTip(const QString& text)
{
    if (text.isEmpty())
        return QString();
    // Starting with a tag makes Qt take the tooltip as rich text. The escaped text then shows
    // literally, and white-space:pre keeps its line breaks without wrapping.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

void LinkLabel::mousePressEvent(QMouseEvent* event)
{
    // The base handler runs first; ignoring the event afterwards lets the press travel on to the
    // parent widget as well.
    QLabel::mousePressEvent(event);
    event->ignore();   // the press is not claimed
    openLink();
}

void LinkLabel::openLink() const
{
    if (!holdsLink())
        return;
    if (const std::optional<QUrl> url = LinkPages::openableAddress(m_text))
        Browser::openUrl(*url);
}

void LinkLabel::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is masked off so that the keypad's Enter counts as a plain Enter.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (holdsLink() && mods == Qt::NoModifier && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        event->accept();
        openLink();
        return;
    }
    QLabel::keyPressEvent(event);
}

void LinkLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // Around the caption as it is drawn (left-aligned, vertically centred).
    const QRect inside = contentsRect();
    // Caption width plus 3 pixels, never wider than the contents rectangle minus 1, so the mark
    // stays inside the label.
    const int width = qMin(fontMetrics().horizontalAdvance(text()) + 3, inside.width() - 1);
    QPainter painter(this);
    KeyboardStop::paintMark(this, painter, QRect(inside.left(), inside.top(), width, inside.height() - 1));
}
