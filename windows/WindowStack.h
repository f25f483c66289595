#pragma once
#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// The application's windows in front-to-back order. Qt keeps no such list, so the order is
// the order of activation: a window moves to the front whenever it is activated. Windows
// never activated (or shown without activation) follow them.
class WindowStack : public QObject
{
    Q_OBJECT
public:
    // The shared instance; it watches every window's activation from its creation on.
    static WindowStack* instance();

    // Visible windows, frontmost first (menus, tool tips and pop-ups are not windows here).
    QList<QWidget*> windows() const;
    // windows()[0], or nullptr when none is visible.
    QWidget* frontmost() const;
    // The frontmost window that does not float above the others, or nullptr.
    QWidget* frontNonFloating() const;

    // Moves w to the front of the order (done on every activation).
    void activated(QWidget* w);
    // Whether w counts as a window of the list / floats above the others.
    static bool isListedWindow(const QWidget* w);
    static bool isFloating(const QWidget* w);
    // The visible windows other than w and its own dialogs (the mini window among them once
    // it is shown).
    QList<QWidget*> othersThan(const QWidget* w) const;

signals:
    // A window hid and no window of the list is visible any more (checked once the event that
    // hid it is over, so a window that replaces another does not count as a gap).
    void lastWindowClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowStack();
    void checkForLastWindow();

    QList<QPointer<QWidget>> m_order;   // most recently activated first
    bool m_checkQueued = false;
};
