#pragma once
#include "windows/SingleInstanceWindow.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;

// Who made the program, role by role, with an OK button (Return presses it; Escape nothing).
// The Japanese-English edition's text lacks one block, so its window is 50 pixels shorter.
class CreditsWindow : public QDialog, public SingleInstanceWindow<CreditsWindow>
{
    Q_OBJECT
public:
    static constexpr int kWidth = 398;
    static constexpr int kDesignHeight = 363;


    QLabel* CreditsTEXT = nullptr;
    QPushButton* PushButton1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class SingleInstanceWindow<CreditsWindow>;
    // Made and shown by instance().
    static CreditsWindow* makeInstance();
    CreditsWindow();
    void CreditsTEXT_Open();
};
