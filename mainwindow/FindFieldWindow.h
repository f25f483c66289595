#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>

class Menu;
class QPushButton;
class SelectAllEditField;

// The Find in Field dialog: a small modal dialog taking the text to find in the result view.
// At most one exists; Find, Cancel, Escape and the close box end it, and the next use makes a
// new one. The dialog only collects the text: Find hands it to the find handler.
class FindFieldWindow : public QDialog
{
    Q_OBJECT
public:
    using FindHandler = std::function<void(const QString&)>;

    // Shows the dialog over parent, made when none exists; a new dialog's field starts with
    // searchWord. Find hands the field's text, exactly as typed, to find.
    static FindFieldWindow* open(QWidget* parent, Menu* menu, const QString& searchWord, FindHandler find);
    // The dialog when it exists, else nullptr.
    static FindFieldWindow* existing() { return s_current.data(); }

    // Find is enabled while the field holds text.
    void FindFLD_TextChange();
    void CancelBTN_Action();
    void FindBTN_Action();

    SelectAllEditField* FindFLD = nullptr;
    QPushButton* CancelBTN = nullptr;
    QPushButton* FindBTN = nullptr;

    // Every way out (Find, Cancel, Escape, the close box) ends here.
    void done(int result) override;

private:
    FindFieldWindow(QWidget* parent, Menu* menu);
    void Event_Open(const QString& searchWord);

    FindHandler m_find;
    static inline QPointer<FindFieldWindow> s_current;
};
