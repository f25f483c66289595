#include "platform/widgets/WidgetAlertSink.h"
#include "platform/Alerts.h"

#include <QApplication>
#include <QDebug>
#include <QGridLayout>
#include <QSpacerItem>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {

QMessageBox::Icon iconFor(int type)
{
    switch (type) {
    case 0: return QMessageBox::Critical;
    case 1: return QMessageBox::Information;
    case 2: return QMessageBox::Warning;
    case Alerts::kQuestion: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

int WidgetAlertSink::titleWidth(const QString& title, const QFont& font)
{
    // The window manager's title font is not known: a bold face of the interface font with room
    // for the title bar's buttons on either side of the text.
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics fm(bold);
    return fm.horizontalAdvance(title) + 4 * (fm.height() + 8) + 24;
}

void WidgetAlertSink::widenForTitle(QMessageBox& box)
{
    // The box takes the width of its texts; a row as wide as the title widens it.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    grid->addItem(new QSpacerItem(titleWidth(box.windowTitle(), box.font()), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

WidgetAlertSink::WidgetAlertSink(std::function<void()> systemBeep, std::function<QWidget*()> bellWindow)
    : m_systemBeep(systemBeep ? std::move(systemBeep) : std::function<void()>(&QApplication::beep))
    , m_bellWindow(bellWindow ? std::move(bellWindow) : std::function<QWidget*()>(&QApplication::activeWindow))
{
}

void WidgetAlertSink::messageBox(const QString& heading, const QString& explanation, int alertType, const QString& caption)
{
    if (m_ended) {
        qWarning().noquote() << Alerts::displayText(heading) << Alerts::displayText(explanation);
        return;
    }
    // The box belongs to a window on the screen only: a window just closed stays the active
    // one for a moment (the splash, its deletion queued, when start-up's next step says
    // something). A parent deleted while the box waits takes the box with it (a box is never a
    // stack object under a parent that can go); its wait ends then.
    QWidget* parent = QApplication::activeWindow();
    if (parent && !parent->isVisible())
        parent = nullptr;
    const QPointer<QMessageBox> box = new QMessageBox(parent);
    box->setWindowTitle(QGuiApplication::applicationDisplayName());
    box->setIcon(iconFor(alertType));
    box->setText(Alerts::displayText(heading));
    box->setInformativeText(Alerts::displayText(explanation));
    if (caption.isEmpty())
        box->setDefaultButton(box->addButton(QMessageBox::Ok));
    else
        box->setDefaultButton(box->addButton(caption, QMessageBox::AcceptRole));
    box->setWindowModality(Qt::ApplicationModal);
    m_open.append(box.data());
    widenForTitle(*box);
    box->exec();
    m_open.removeIf([](const QPointer<QDialog>& open) { return open.isNull(); });
    if (box) {
        m_open.removeAll(box.data());
        delete box.data();
    }
}

void WidgetAlertSink::endWaits()
{
    m_ended = true;
    const QList<QPointer<QDialog>> open = m_open;
    for (const QPointer<QDialog>& box : open)
        if (box)
            box->done(QDialog::Rejected);
}

void WidgetAlertSink::messageDialog(int icon, const QString& message, const QString& buttonCaption)
{
    messageBox(message, QString(), icon, buttonCaption);
}

void WidgetAlertSink::beep()
{
    m_systemBeep();
    m_bell.flash(m_bellWindow());
}
