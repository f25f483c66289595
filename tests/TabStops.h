#pragma once
// The keyboard's way through a window (active, offscreen): the stops the Tab key visits in
// order, and whether a stop shows that it has the keyboard.

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <string>

namespace TabStops {

// The widgets Tab visits from `from`, the stop after it first, up to and with `from` again (at
// most limit presses).
inline QList<QWidget*> cycle(QWidget* from, int limit = 30)
{
    from->setFocus(Qt::TabFocusReason);
    QList<QWidget*> stops;
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        stops.append(QApplication::focusWidget());
        if (stops.last() == from)
            break;
    }
    return stops;
}

// Whether the stop looks otherwise with the keyboard (reached by Tab) than when `other` has it.
inline bool showsFocus(QWidget* stop, QWidget* other)
{
    stop->setFocus(Qt::TabFocusReason);
    const QImage focused = stop->grab().toImage();
    other->setFocus(Qt::TabFocusReason);
    const QImage unfocused = stop->grab().toImage();
    return focused != unfocused;
}

// Whether the stop's frame (the outer `ring` pixels of its edge) looks otherwise with the
// keyboard (reached by Tab) than when `other` has it: a sign of the focus apart from a text
// cursor.
inline bool frameShowsFocus(QWidget* stop, QWidget* other, int ring = 2)
{
    stop->setFocus(Qt::TabFocusReason);
    const QImage focused = stop->grab().toImage();
    other->setFocus(Qt::TabFocusReason);
    const QImage unfocused = stop->grab().toImage();
    if (focused.size() != unfocused.size())
        return true;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x) {
            const bool edge = x < ring || y < ring || x >= focused.width() - ring || y >= focused.height() - ring;
            if (edge && focused.pixel(x, y) != unfocused.pixel(x, y))
                return true;
        }
    return false;
}

// A widget as a failure message names it: its object name, else its caption, else its class.
inline QString nameOf(const QWidget* w)
{
    if (!w)
        return QStringLiteral("(none)");
    if (!w->objectName().isEmpty())
        return w->objectName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    return QString::fromLatin1(w->metaObject()->className());
}

inline std::string names(const QList<QWidget*>& widgets)
{
    QStringList out;
    for (const QWidget* w : widgets)
        out.append(nameOf(w));
    return out.join(QStringLiteral(", ")).toStdString();
}

// The stops of the cycle that do not show the focus ("" when every one does).
inline std::string unseen(const QList<QWidget*>& stops)
{
    QList<QWidget*> out;
    for (QWidget* stop : stops) {
        QWidget* other = stops.first() == stop ? stops.last() : stops.first();
        if (other != stop && !showsFocus(stop, other))
            out.append(stop);
    }
    return names(out);
}

} // namespace TabStops
