#pragma once

#include <QWidget>

// Design frame of a control in the lookup window's content area and its horizontal anchoring.
struct DesignFrame
{
    int left, top, width, height;
    bool lockRight;   // with lockLeft: stretches; alone: keeps its distance from the right
    bool lockLeft = true;

    void place(QWidget* w) const { w->setGeometry(left, top, width, height); }

    // Horizontal position after a width change of dw.
    void anchorHorizontally(QWidget* w, int dw) const
    {
        int l = left;
        int wd = width;
        if (lockRight && lockLeft)
            wd += dw;
        else if (lockRight)
            l += dw;
        w->setGeometry(l, w->y(), wd, w->height());
    }
};
