/*
 * Covers a window's content with a translucent child widget in the highlight colour, paints it at
 * once, and has a timer delete it after kFlashMs. The overlay is a child of the flashed area, so
 * deleting the window deletes it too.
 */
#include "platform/widgets/VisualBell.h"

#include <QMainWindow>
#include <QPalette>
#include <QTimer>
#include <QWidget>

QWidget* VisualBell::flash(QWidget* window)
{
    if (!window)
        return nullptr;
    window = window->window();
    QWidget* area = window;
    if (auto* main = qobject_cast<QMainWindow*>(window); main && main->centralWidget())
        area = main->centralWidget();

    auto* overlay = new QWidget(area);
    overlay->setObjectName(QStringLiteral("visualBell"));
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay->setFocusPolicy(Qt::NoFocus);
    QColor colour = area->palette().color(QPalette::Highlight);
    // An alpha of 90 out of 255 keeps the content readable under the flash.
    colour.setAlpha(90);
    QPalette p = overlay->palette();
    p.setColor(QPalette::Window, colour);
    overlay->setPalette(p);
    overlay->setAutoFillBackground(true);
    overlay->setGeometry(area->rect());
    overlay->raise();
    overlay->show();
    overlay->repaint();
    QTimer::singleShot(kFlashMs, overlay, &QObject::deleteLater);
    ++m_flashes;
    return overlay;
}
