#pragma once
#include <QPushButton>

// A push button that draws a focus mark (a dotted frame inside its edge) while it has the
// keyboard focus. Styles that draw a default button and a focused one alike (Fusion) would
// otherwise give a default button no sign of the focus.
class FocusMarkButton : public QPushButton
{
    Q_OBJECT
public:
    explicit FocusMarkButton(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;
};
