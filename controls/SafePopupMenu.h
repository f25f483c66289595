#pragma once
#include <QComboBox>

// A popup menu that reports the user's choice also when the chosen row is the one already
// selected: Change is emitted once for every row the user chooses (mouse or keyboard), and
// never for a selection made by code (setCurrentIndex, addItem ...).
class SafePopupMenu : public QComboBox
{
    Q_OBJECT
public:
    explicit SafePopupMenu(QWidget* parent = nullptr);

    // A Change has been emitted since the last time the user opened the popup.
    bool ChangeDone = false;

signals:
    void Change();
    // The user pressed the mouse on the control (before the popup opens).
    void MouseDown(int x, int y);

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    void onActivated(int index);
};
