#pragma once
#include "suggestions/windows/SuggestionFields.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SuggestionWindows;

// The modify-entry sheet: one entry of the result page in three editable fields, its values
// as found kept beside them; Submit mails old and new values. Shown window-modal on the main
// window by a result page's modify-entry link (SuggestionWindows::openModifySheet).
class ModifyEntryWD : public QDialog, public SuggestionFields::EntryControls
{
    Q_OBJECT
public:
    ModifyEntryWD(SuggestionWindows* windows, QWidget* parent);
    ~ModifyEntryWD() override;

    // Writes the entry into the fields and keeps it as found (translation lines separated by CR).
    void setEntry(const QString& headword, const QString& translation, const QString& keys, const QString& dictionary);
    // Shows the sheet on its parent, the keyboard in the word field.
    void open() override;

    void SubmitButton_Action();
    void OtherActionButton_Action();


    // The entry as found and its dictionary.
    QString OldWord, OldTranslate, OldKeys, SelectedDictionaryLabel;

protected:
    // Closing ends a sending under way.
    void closeEvent(QCloseEvent* e) override;

private:
    SuggestionWindows* m_windows;
};
