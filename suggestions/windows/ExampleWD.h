#pragma once
#include <QWidget>

class QPlainTextEdit;
class SuggestionWindows;

// The floating window beside the new-entry window that shows a finished sample entry of the
// chosen dictionary. While it is open Globals::ExampleVisible is true and the new-entry
// window's Example button is disabled. Reached through SuggestionWindows::exampleWindow().
class ExampleWD : public QWidget
{
    Q_OBJECT
public:
    // Design width, and the gap between the new-entry window and this one on its right.
    static constexpr int kWidth = 300;
    static constexpr int kGap = 4;

    explicit ExampleWD(SuggestionWindows* windows);

    // Placement (stored, else beside the new-entry window) and the visibility flag.
    void Event_Open();
    // Fills the three fields with the example of the dictionary (empty fields for none).
    void showExample(const QString& dictionaryName);

    QPlainTextEdit* WordtoTranslate = nullptr;
    QPlainTextEdit* WordTranslate = nullptr;
    QPlainTextEdit* Keys = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    SuggestionWindows* m_windows;
    bool m_closed = false;
};
