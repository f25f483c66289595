#pragma once

#include "dictionary/PageHistory.h"

#include <QKeySequence>
#include <QList>
#include <QObject>

class QAction;
class QMainWindow;
class QToolBar;
class QWidget;

// The lookup window's toolbar and the page history its Back/Forward items walk:
// Back, Forward | Speak | Find Clipboard | Mini window, Iconize. The arrows follow the history
// after every change, and answer the platform's Back and Forward keys (Alt+Left and Alt+Right
// on Linux). Its buttons are Tab stops; Space or Return presses the one with the keyboard.
class HistoryToolbar : public QObject
{
    Q_OBJECT
public:
    enum class Arrow { Back = 0, Forward = 1 };

    // Adds the toolbar at the top of window.
    explicit HistoryToolbar(QMainWindow* window);

    const PageHistory& history() const { return m_history; }
    // Appends a page and makes it current.
    void append(PageRecord page);
    void clear();
    // Back / Forward one page; false when there is none.
    bool back();
    bool forward();

    // The toolbar item by name ("RecentSx", "RecentDx", "SpeakBTN", ...), or nullptr.
    QAction* toolbarItem(const QString& name) const;
    // Rebuilds the Back/Forward items where they disagree with the history.
    void updateArrows();
    // The platform's standard keys of Back or Forward, but any key a text field takes for its
    // own (one without Alt, Ctrl or Meta, such as Backspace where it means Back).
    static QList<QKeySequence> arrowKeys(Arrow arrow);
    // Shows an arrow item available (its picture, enabled) or not; the item and its button stay.
    void setArrowItem(Arrow arrow, bool available);
    // The toolbar's buttons in their order: its Tab stops.
    QList<QWidget*> keyboardStops() const;

    QToolBar* ToolbarDict = nullptr;

signals:
    void itemTriggered(QAction* item);

private:
    void ToolbarDict_Open();

    PageHistory m_history;
};
