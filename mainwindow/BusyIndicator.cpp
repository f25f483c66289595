/*
 * Spins a 270-degree arc: while the widget is shown, the timer moves the angle on and repaints,
 * and hiding the widget stops the timer.
 */
#include "mainwindow/BusyIndicator.h"

#include <QPainter>
#include <QTimer>

BusyIndicator::BusyIndicator(QWidget* parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // The arc moves 30 degrees every 80 ms, which is twelve steps and one full turn in 960 ms,
        // wrapping at 360.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    QPen pen(palette().color(QPalette::WindowText));
    pen.setWidthF(2.0);
    p.setPen(pen);
    // Qt angles are in sixteenths of a degree; the negative start makes the arc turn clockwise as
    // m_angle grows.
    p.drawArc(r, -m_angle * 16, 270 * 16);
}

void BusyIndicator::showEvent(QShowEvent* event)
{
    m_timer->start();
    QWidget::showEvent(event);
}

void BusyIndicator::hideEvent(QHideEvent* event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}
