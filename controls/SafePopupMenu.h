#pragma once
#include <QComboBox>

// A popup menu that reports a choice also when the chosen row is the one already selected.
// Change is emitted once for every change of the selected row, by the user or by code
// (setCurrentIndex, the first addItem ...), and once when the user chooses the row already
// selected; each sets ChangeDone. Owners that must not act on their own changes guard them.
class SafePopupMenu : public QComboBox
{
    Q_OBJECT
public:
    explicit SafePopupMenu(QWidget* parent = nullptr);

    // A Change has been emitted since the last mouse press on the control.
    bool ChangeDone = false;

    // True while the Change being handled comes from stepping through the rows of the closed
    // control (arrow keys, Home/End, the wheel) rather than from a row chosen in the open list.
    bool changeIsStep() const { return m_stepping; }

signals:
    void Change();
    // The user pressed the mouse on the control (before the popup opens).
    void MouseDown(int x, int y);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void showPopup() override;
    void hidePopup() override;

private:
    void raiseChange();
    void onIndexChanged(int index);
    void onActivated(int index);

    // The user's last change of row has been reported: the activation Qt sends after it is
    // no second choice.
    bool m_userChangeReported = false;
    bool m_stepping = false;
    bool m_popupOpen = false;
};
