#pragma once
#include "suggestions/windows/SuggestionFields.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SuggestionWindows;

// "Suggest New Entry": the dictionary, the word, its translation and further search keys of
// an entry the database lacks. Submit checks that word and translation are filled, looks up
// the recipient and mails the suggestion; the window then closes. It opens with the example
// window beside it. Reached through SuggestionWindows::newEntryWindow().
class NewEntryWD : public QWidget, public SuggestionFields::EntryControls
{
    Q_OBJECT
public:
    explicit NewEntryWD(SuggestionWindows* windows);
    ~NewEntryWD() override;

    // Opening: fonts, stored position, shown, example window filled, Example disabled; the
    // window active with the word field focused.
    void Event_Open();
    void PopulatePopupMenu();
    // Shown, not minimised, in front and active.
    void bringToFront();
    void PopulateExample();
    // The dictionary shown in the popup.
    QString dictionaryName() const;

    void SubmitButton_Action();
    void CancelButton_Action();
    void OtherActionButton_Action();
    void ExampleBTN_Action();

    QComboBox* PopupDictionary = nullptr;
    QPushButton* ExampleBTN = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Controls widened and grown to their texts and fonts, the window with them.
    void fitContents();

    SuggestionWindows* m_windows;
    bool m_closing = false;
};
