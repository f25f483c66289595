#pragma once

class QWidget;

// The beep made visible, for desktops where the system beep is silent: a short flash over the
// content of a window (its central widget, or the window itself), gone after kFlashMs.
class VisualBell
{
public:
    static constexpr int kFlashMs = 150;

    // Flashes window's content; nothing without a window. Returns the overlay shown (it
    // removes itself).
    QWidget* flash(QWidget* window);
    // Flashes shown so far.
    int flashes() const { return m_flashes; }

private:
    int m_flashes = 0;
};
