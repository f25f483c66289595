#pragma once
#include "windows/SingleInstanceWindow.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

// The mini window: the edition's application picture in a small window floating above all
// others, standing in for the hidden main window. A click, or Return or Space (it has the
// keyboard once opened), brings the program to the front, shows the main window and closes
// the mini window. Its place is kept under ICONtop and
// ICONleft; without a stored top (0 or less) it stands at the bottom right of the main screen.
class IconizeWindow : public QWidget, public SingleInstanceWindow<IconizeWindow>
{
    Q_OBJECT
public:
    // Shows the mini window and hides the main window (the toolbar's and the Window menu's Iconize).
    static void iconize();

    // Where the window opens: the stored place when storedTop > 0, else 150 pixels above the
    // bottom and 5 pixels inside the right edge of the available area.
    static QPoint openingPosition(qint32 storedTop, qint32 storedLeft, const QSize& size, const QRect& available);
    // The edition's backdrop picture with its mask drawn in; nullptr when missing.
    static QPixmap* backdrop(const QString& editionCode);

    QPixmap picture() const { return m_picture; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class SingleInstanceWindow<IconizeWindow>;
    // Made and shown by instance().
    static IconizeWindow* makeInstance();
    IconizeWindow();
    void Event_Open();
    bool Event_MouseDown();
    void Event_Close();

    QPixmap m_picture;
    bool m_closed = false;
};
