#include "links/LinkLabel.h"

#include "links/LinkPages.h"
#include "platform/Browser.h"

#include <QMouseEvent>

LinkLabel::LinkLabel(int index, QWidget* parent) : QLabel(parent), m_index(index)
{
    setTextFormat(Qt::PlainText);
    setObjectName(QStringLiteral("AbbreviationsTEXT"));
    setProperty("controlIndex", index);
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
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

void LinkLabel::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    event->ignore();   // the press is not claimed
    if (!holdsLink())
        return;
    if (const std::optional<QUrl> url = LinkPages::openableAddress(m_text))
        Browser::openUrl(*url);
}
