#pragma once
#include <QLineEdit>

// A single-line text field whose Select All always selects the whole text, from the menu
// (Edit > Select All while it has the focus) or when called by other code. It enables
// Edit > Select All exactly while its selection does not cover the whole text.
// The field binds its handler and enabler for "EditSelectAll" in the shared menu bar itself.
class SelectAllEditField : public QLineEdit
{
    Q_OBJECT
public:
    explicit SelectAllEditField(QWidget* parent = nullptr);
    ~SelectAllEditField() override;

    // Caret to 0, then the selection over the whole text.
    virtual void selectAll();
    // Enabling rule of Edit > Select All.
    void Event_EnableMenuItems();
    // Menu handler of "EditSelectAll": selects all; answers false.
    bool _EditSelectAll_Action();

    // True when Select All would change the selection (selection length != text length).
    static bool selectAllEnabled(int selectionLength, int textLength) { return selectionLength != textLength; }

protected:
    bool event(QEvent* e) override;
};
